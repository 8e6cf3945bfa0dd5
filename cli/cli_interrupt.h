#pragma once

#include "backup/device_backup.h"

// While one lives, the first Ctrl+C (SIGINT; on Windows Ctrl+C or Ctrl+Break on
// the console) or SIGTERM sets the run's cancel
// flag instead of ending the program: a backup stops at its next step and removes
// what it wrote, a restore sends no further preset. A second signal ends the
// program as usual. The earlier handlers come back when it goes.
class InterruptCancels
{
public:
    explicit InterruptCancels(DeviceBackup::CancelFlag flag);
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels &) = delete;
    InterruptCancels &operator=(const InterruptCancels &) = delete;

    const DeviceBackup::CancelFlag &flag() const { return _flag; }

private:
    DeviceBackup::CancelFlag _flag;
};
