// POSIX systems run the library's static destructors at exit with its threads
// still alive: they are stopped and joined as usual.
#include "sim_process.h"

namespace sim {

bool processIsEnding()
{
    return false;
}

} // namespace sim
