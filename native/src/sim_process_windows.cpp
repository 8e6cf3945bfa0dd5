// Windows: the library learns that the process ends in DllMain, which MinGW's
// start-up code calls before it runs the library's static destructors.
#include "sim_process.h"

#include <atomic>

#include <windows.h>

namespace {

std::atomic_bool ending {false};

} // namespace

namespace sim {

bool processIsEnding()
{
    return ending.load();
}

} // namespace sim

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // A non-null `reserved` on detach: the process ends (not a FreeLibrary).
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr)
        ending.store(true);
    return TRUE;
}
