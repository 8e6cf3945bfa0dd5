#pragma once

namespace sim {

// True once the process has begun to end with the library still loaded. On Windows
// the system has then stopped every other thread, and waiting for one under the
// loader's lock never returns: the stand-in's threads are let go instead.
bool processIsEnding();

} // namespace sim
