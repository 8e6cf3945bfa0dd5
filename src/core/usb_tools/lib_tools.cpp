/*
 * Looks up the maker's library entries by name and caches each result. A null result for an entry
 * the library lacks is cached too, so each name reaches the library at most once.
 */
#include "lib_tools.h"

#include "runtime/debug_log.h"

#include <QLibrary>

using namespace Qt::StringLiterals;

ZkLibTools::ZkLibTools(QLibrary *library)
    : _library(library)
{ }

bool ZkLibTools::isLoaded() const
{
    return _library && _library->isLoaded();
}

QFunctionPointer ZkLibTools::_resolve(const char *name)
{
    const QByteArray key(name);
    auto it = _entries.constFind(key);
    if (it != _entries.constEnd())
        return *it;
    QFunctionPointer entry = nullptr;
    // A lookup made while the library is not loaded also caches null, so that name keeps returning
    // null afterwards.
    if (isLoaded()) {
        entry = _library->resolve(name);
        if (!entry)
            debugErrorLog(u"USB library %1 has no entry %2"_s.arg(_library->fileName(),
                                                                  QString::fromLatin1(key)));
    }
    _entries.insert(key, entry); // a missing entry is reported once, not on every pump tick
    return entry;
}
