#pragma once

#include <QByteArray>
#include <QString>

// Every path a user names (picked in a dialog, typed in a field, given on the
// command line) goes through check() before anything opens it: opening a FIFO
// blocks until a writer comes, and a link to a device such as /dev/zero never
// ends. Only a regular file (links followed) that can be read and is no larger
// than the largest file of its kind is taken.
namespace UserPath {

enum class Kind { presetFile, irWav, toneModel, firmwareFile, backupManifest };

// The largest .nam file the library's converter reads: far beyond any real model.
inline constexpr qint64 maxToneModelBytes = 64 * 1024 * 1024;
// The largest firmware file the library's updater reads.
inline constexpr qint64 maxFirmwareBytes = 64 * 1024 * 1024;
// The library's normaliser reads at most 8 Mi samples of an IR, each of at most
// 8 bytes; the program itself reads the head and the first 2048 data bytes.
inline constexpr qint64 maxIrWavBytes = 64 * 1024 * 1024;

// The cap of a kind, in bytes, and as the messages write it ("1 MiB").
qint64 maxBytes(Kind kind);
QString capText(Kind kind);

enum class Problem { none, missing, folder, notRegular, unreadable, tooLarge, readFailed };

struct UserPathResult
{
    bool ok = false;
    Problem problem = Problem::none;
    QString reason; // translated, e.g. "not a regular file (a pipe, a device or a socket)"
    QString message; // translated: the file's name, a colon and the reason; empty when ok
};

UserPathResult check(const QString &path, Kind kind);

// Why a new file cannot be written at path, translated; empty when it can be
// tried. Nothing may stand at path (a file, a folder, a device, a link, even a
// dangling one: a file the program writes never replaces anything), and its
// folder must exist. The write itself still refuses a name taken meanwhile
// (WorkingFiles::writeNewFile).
QString newFileProblem(const QString &path);

// A file read whole after check(), never more than its kind's cap; any read
// failure (an I/O error, a file grown past the cap, memory that cannot be had)
// is a refusal with its reason.
struct UserPathRead
{
    UserPathResult result;
    QByteArray bytes; // when result.ok
};

UserPathRead readFile(const QString &path, Kind kind);

} // namespace UserPath
