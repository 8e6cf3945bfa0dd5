// Ctrl+C and Ctrl+Break on the Windows console (cli_interrupt_posix.cpp elsewhere).
#include "cli_interrupt.h"

#include <atomic>

#include <windows.h>

namespace {

// The flag the handler sets; the handler runs on a thread the system makes.
std::atomic<std::atomic_bool *> target {nullptr};
std::atomic_bool used {false};

BOOL WINAPI onConsoleEvent(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    // Used once: the next Ctrl+C goes on to the default handler, which ends the program.
    if (used.exchange(true))
        return FALSE;
    std::atomic_bool *flag = target.load();
    if (!flag)
        return FALSE;
    flag->store(true);
    return TRUE;
}

} // namespace

InterruptCancels::InterruptCancels(DeviceBackup::CancelFlag flag)
    : _flag(flag ? std::move(flag) : std::make_shared<std::atomic_bool>(false))
{
    target.store(_flag.get());
    used.store(false);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptCancels::~InterruptCancels()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    target.store(nullptr);
}
