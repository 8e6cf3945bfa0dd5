#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class QFileDevice;

// Files written under a name of their own before they become what they are for:
// a temporary file is given its final name only when whole, and names that
// another program may use at the same moment are never shared.
namespace WorkingFiles {

// How giving a file its final name went.
enum class Rename {
    done, // the file carries the new name; the old one is gone
    taken, // something (a file, a folder, a link) already has the new name: nothing changed
    failed, // anything else: nothing changed
};

// Gives the file at from the name to, atomically, and only when nothing has that
// name: an existing file is never replaced. error: why, on failure.
Rename renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Writes what the file holds through to the disk, so that a name given to it
// afterwards never shows a file that a power cut leaves empty.
bool syncToDisk(QFileDevice &file);

// How writing a new file went.
enum class Written {
    done, // the file is whole and synced under its name
    taken, // something already has the name: nothing was written
    failed, // the file could not be made or written whole: it is gone again
};

// Writes bytes whole and synced into a new file at path, never opening what
// already stands there (NewOnly). This is the one writer of whole files: the
// others name its result. error: the file's error text, unless done.
Written writeWhole(const QString &path, const QByteArray &bytes, QString *error);

// A name part of `length` letters and digits, from the system's random source.
QString randomPart(int length = 6);

// Writes bytes whole (and synced) into a new hidden file of folder,
// ".<finalName>.<6 random letters or digits>.part", made with NewOnly, and
// returns its path; empty (error: why, nothing left behind) when that fails.
QString writeTemporary(const QString &folder, const QString &finalName, const QByteArray &bytes,
                       QString *error);

// Writes bytes as a new file at path: whole under a temporary name beside it,
// then renamed by renameNoReplace, so a file, a link, a device or anything else
// already at path is never replaced. error: why, on failure (the temporary file
// is removed).
Rename writeNewFile(const QString &path, const QByteArray &bytes, QString *error);

// Removes the regular files and folders (with what they hold) of folder that match
// a name filter (wildcards, hidden names included) and were last changed more than
// age ago: working files and folders that a stopped program left behind. A program still at work
// touches its working files within seconds, so a file that old belongs to none. Returns how many
// were removed.
int removeStale(const QString &folder, const QStringList &nameFilters,
                std::chrono::milliseconds age);

// Gives the file or folder at from the first name of nameAt(0), nameAt(1), ...,
// nameAt(count - 1) that nothing has, never replacing anything; returns that
// path. Empty when a rename fails (error: why) or every name is taken (error
// empty); from is then left where it was.
template<class NameAt>
QString renameToFreeName(const QString &from, const NameAt &nameAt, int count, QString *error)
{
    for (int i = 0; i < count; ++i) {
        const QString path = nameAt(i);
        QString problem;
        switch (renameNoReplace(from, path, &problem)) {
        case Rename::done:
            return path;
        case Rename::taken:
            continue;
        case Rename::failed:
            *error = path + QStringLiteral(": ") + problem;
            return {};
        }
    }
    error->clear();
    return {};
}

} // namespace WorkingFiles
