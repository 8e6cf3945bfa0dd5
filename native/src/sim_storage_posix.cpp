// The stand-in's state files on POSIX systems: stamps, whole writes, setting a
// damaged file aside and the lock between processes (sim_storage_windows.cpp for
// Windows).
#include "sim_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

namespace sim {

// Packs the stat identity (device and inode), the size, and the modification and status-change
// times in nanoseconds. Callers compare two stamps to notice that a file was edited or replaced. A
// path that is missing or cannot be stat'ed gives no stamp. Example: an st_mtim of 5 s and 7 ns
// gives 5000000007.
std::optional<FileStamp> fileStamp(const std::string &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Writes a sibling file with a unique name made by mkstemp, then renames it over the target. A
// reader therefore sees either the old file or the whole new one. Errors from creating the folder
// are ignored here; a missing folder then shows up as mkstemp failing.
bool writeStateText(const std::string &path, const std::string &text)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code error;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    size_t written = 0;
    // write() may store fewer bytes than asked, so this loops. EINTR retries, while any other
    // error or a zero-byte write stops the loop and leaves written short.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    bool whole = written == text.size();
    // A failing close can report a write that was lost, so it also marks the file as incomplete.
    if (::close(fd) != 0)
        whole = false;
    // On any failure the temporary file is unlinked and the target keeps its earlier contents.
    if (!whole || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Renames the file to a name built from the local time, such as path.damaged-YYYYmmdd-HHMMSS,
// adding -2, -3 and so on up to -999 when that name is taken, and returns the new name. An empty
// result means the file stays where it was.
std::string setAsideDamaged(const std::string &path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    for (int copy = 1; copy < 1000; ++copy) {
        const std::string candidate = copy == 1 ? base : base + "-" + std::to_string(copy);
        // A hard link fails on an existing name, so no earlier copy is ever replaced.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            return candidate;
        }
        // Any error other than a taken name ends the search at once, because trying more names
        // would fail the same way.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Takes an exclusive flock on a .lock file beside the state file and waits for any other process
// that holds it. When the lock file cannot be opened or locked, _fd stays -1 and the object holds
// no lock. Errors from creating the folder are ignored here and show up as the open failing.
StateLock::StateLock(const std::string &statePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(statePath);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    const std::string lockPath = statePath + ".lock";
    _fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (_fd < 0)
        return;
    // A signal can interrupt flock(), so EINTR retries the wait, and any other error gives up.
    while (::flock(_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(_fd);
            _fd = -1;
            return;
        }
    }
}

StateLock::~StateLock()
{
    if (_fd >= 0)
        ::close(_fd); // closing the last descriptor releases the lock
}

} // namespace sim
