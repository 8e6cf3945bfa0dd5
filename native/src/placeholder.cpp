// Replaced by the simulated device family.
