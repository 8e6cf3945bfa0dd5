#!/usr/bin/env python3
"""Writes the example tone models in examples/nam/ for trying the clone import.

Two small models in the .nam layout (JSON): a tiny Linear model (an impulse
response of 32 taps with a bias) and a small LSTM (one layer, 12 hidden units).
Their weights are made up here from a fixed seed, so the files come out the
same on every run; they sound like nothing in particular. The LSTM is large
enough that the converter gives it the large record, so importing it also
exercises the program's shrinking to the small form.

Usage: scripts/make-example-nams.py [OUTPUT_FOLDER]   (default: examples/nam)
"""

import json
import math
import os
import random
import sys

VERSION = "0.5.4"
SAMPLE_RATE = 48000


def linear_model(rng):
    taps = 32
    # A decaying, slightly noisy impulse response: a soft low-pass.
    weights = [round(math.exp(-i / 6.0) * 0.25 + rng.uniform(-0.005, 0.005), 6)
               for i in range(taps)]
    weights.append(0.0)  # the bias
    return {
        "version": VERSION,
        "architecture": "Linear",
        "config": {"receptive_field": taps, "bias": True},
        "weights": weights,
        "sample_rate": SAMPLE_RATE,
        "metadata": {"name": "Tiny Linear", "modeled_by": "Brevane examples",
                     "gear_type": "pedal", "loudness": -20.0},
    }


def lstm_weight_count(layers, input_size, hidden):
    count = 0
    for layer in range(layers):
        width = input_size if layer == 0 else hidden
        count += 4 * hidden * (width + hidden) + 4 * hidden + 2 * hidden
    return count + hidden + 1


def lstm_model(rng):
    layers, input_size, hidden = 1, 1, 12
    count = lstm_weight_count(layers, input_size, hidden)
    scale = 1.0 / math.sqrt(hidden)
    weights = [round(rng.uniform(-scale, scale), 6) for _ in range(count)]
    return {
        "version": VERSION,
        "architecture": "LSTM",
        "config": {"num_layers": layers, "input_size": input_size, "hidden_size": hidden},
        "weights": weights,
        "sample_rate": SAMPLE_RATE,
        "metadata": {"name": "Small LSTM", "modeled_by": "Brevane examples",
                     "gear_type": "amp", "loudness": -18.0},
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "nam")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(7342)
    for name, model in (("tiny_linear.nam", linear_model(rng)),
                        ("small_lstm.nam", lstm_model(rng))):
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as out:
            json.dump(model, out, separators=(",", ":"))
            out.write("\n")
        print(f"{path}: {model['architecture']}, {len(model['weights'])} weights")


if __name__ == "__main__":
    main()
