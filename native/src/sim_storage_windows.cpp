// The stand-in's state files on Windows: stamps, whole writes, setting a damaged
// file aside and the lock between processes (sim_storage_posix.cpp elsewhere).
// Paths arrive as UTF-8 and go to the wide-character entries.
#include "sim_storage.h"

#include <windows.h>

#include <io.h>

#include <fcntl.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <random>

namespace sim {

namespace {

std::wstring widePath(const std::string &path)
{
    if (path.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), size);
    return wide;
}

int64_t nanoseconds(FILETIME time)
{
    // 100-nanosecond steps.
    return int64_t((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 100;
}

// A reader that has the file open without sharing its deletion makes a rename
// over it fail for that moment: try again a few times before giving up.
bool moveWithRetry(const std::wstring &from, const std::wstring &to, DWORD flags)
{
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags))
            return true;
        const DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt == 50)
            return false;
        Sleep(2);
    }
}

} // namespace

std::optional<FileStamp> fileStamp(const std::string &path)
{
    // Opened for no access at all: only its identity and times are read.
    HANDLE file = CreateFileW(widePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modified = nanoseconds(info.ftLastWriteTime);
    // Windows keeps no status-change time; a file renamed into place has a new index.
    stamp.changed = nanoseconds(info.ftCreationTime);
    return stamp;
}

bool writeStateText(const std::string &path, const std::string &text)
{
    namespace fs = std::filesystem;
    const std::wstring target = widePath(path);
    std::error_code error;
    const fs::path targetPath(target);
    if (targetPath.has_parent_path())
        fs::create_directories(targetPath.parent_path(), error);
    // A name no other writer holds: CREATE_NEW refuses a taken one.
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L".tmp-" + std::to_wstring(random() % 1000000000);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        DWORD n = 0;
        const DWORD chunk = DWORD(std::min<size_t>(text.size() - written, 1 << 20));
        if (!WriteFile(file, text.data() + written, chunk, &n, nullptr) || n == 0)
            break;
        written += n;
    }
    bool whole = written == text.size();
    if (!CloseHandle(file))
        whole = false;
    if (!whole || !moveWithRetry(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

std::string setAsideDamaged(const std::string &path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_s(&local, &now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    for (int copy = 1; copy < 1000; ++copy) {
        const std::string candidate = copy == 1 ? base : base + "-" + std::to_string(copy);
        // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name, so no
        // earlier copy is ever replaced.
        if (moveWithRetry(widePath(path), widePath(candidate), 0))
            return candidate;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            return {};
    }
    return {};
}

StateLock::StateLock(const std::string &statePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(widePath(statePath));
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    const std::wstring lockPath = widePath(statePath + ".lock");
    if (_wsopen_s(&_fd, lockPath.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE)
        != 0) {
        _fd = -1;
        return;
    }
    // Waits for the lock: the whole range, as flock() locks the whole file.
    OVERLAPPED from {};
    if (!LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fd)), LOCKFILE_EXCLUSIVE_LOCK, 0,
                    MAXDWORD, MAXDWORD, &from)) {
        _close(_fd);
        _fd = -1;
    }
}

StateLock::~StateLock()
{
    if (_fd >= 0)
        _close(_fd); // closing the file releases the lock
}

} // namespace sim
