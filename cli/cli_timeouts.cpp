#include "cli_timeouts.h"

#include "runtime/durations.h"

#include <QtGlobal>

CliTimeouts::Table CliTimeouts::setUp()
{
    Table table;
    if (qEnvironmentVariableIntValue("BREVANE_FAST_TIMERS") != 1)
        return table;
    auto &durations = Durations::current();
    durations.scanTick = ms(20);
    durations.inputConnectDelay = ms(20);
    durations.softStateDelay = ms(20);
    durations.waitTick = ms(20);
    durations.firmwareGate = ms(100);
    // Long enough for several programs writing at once on a loaded machine.
    durations.historyBusy = ms(1000);
    table.connect = ms(1500);
    table.answer = ms(2000);
    return table;
}
