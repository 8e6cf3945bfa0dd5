// Ctrl+C and SIGTERM on POSIX systems (cli_interrupt_windows.cpp for Windows).
#include "cli_interrupt.h"

#include <atomic>
#include <csignal>

namespace {

// The flag the handler sets: a lock-free atomic, which a signal handler may store to.
std::atomic<std::atomic_bool *> target {nullptr};
struct sigaction previousInt
{
};
struct sigaction previousTerm
{
};

void onSignal(int)
{
    if (std::atomic_bool *flag = target.load())
        flag->store(true);
    // Used once, for either signal: the next Ctrl+C or SIGTERM ends the program.
    // (SA_RESETHAND resets only the signal that came; sigaction may be called here.)
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGINT, &fallback, nullptr);
    sigaction(SIGTERM, &fallback, nullptr);
}

} // namespace

InterruptCancels::InterruptCancels(DeviceBackup::CancelFlag flag)
    : _flag(flag ? std::move(flag) : std::make_shared<std::atomic_bool>(false))
{
    static_assert(std::atomic<std::atomic_bool *>::is_always_lock_free);
    target.store(_flag.get());
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler is used once; a second signal finds the default and ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptCancels::~InterruptCancels()
{
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    target.store(nullptr);
}

