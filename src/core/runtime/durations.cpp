#include "durations.h"

// One table per process, built on first use with the defaults from durations.h.
Durations::Table &Durations::current()
{
    static Table table;
    return table;
}
