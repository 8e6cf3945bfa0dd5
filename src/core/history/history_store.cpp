#include "history_store.h"

#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "utils/sp_utils.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// SQLite's result codes for a file that is not a database or is damaged, and
// those that say why a write could not be made.
constexpr int sqliteBusy = 5;
// Primary codes only; primaryCode strips the extended part before any comparison.
constexpr int sqliteLocked = 6;
constexpr int sqliteReadOnly = 8;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

// Each step takes the schema one version further; step i leads to version i + 1.
const QList<QStringList> migrations {
    {
        u"CREATE TABLE operations (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL,"
        u" model TEXT NOT NULL, port TEXT NOT NULL, firmware TEXT NOT NULL, kind TEXT NOT NULL,"
        u" what TEXT NOT NULL, undo_of INTEGER NOT NULL DEFAULT 0,"
        u" entry_count INTEGER NOT NULL, size INTEGER NOT NULL)"_s,
        u"CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        u" operation INTEGER NOT NULL REFERENCES operations(id) ON DELETE CASCADE,"
        u" item TEXT NOT NULL, position INTEGER NOT NULL, fxid INTEGER NOT NULL,"
        u" label TEXT NOT NULL, name_before TEXT NOT NULL, name_after TEXT NOT NULL,"
        u" content_changed INTEGER NOT NULL, before BLOB, after BLOB,"
        u" before_known INTEGER NOT NULL, after_known INTEGER NOT NULL,"
        u" source_file TEXT NOT NULL, source_bytes BLOB)"_s,
        u"CREATE INDEX entries_by_operation ON entries(operation)"_s,
        u"CREATE INDEX entries_by_slot ON entries(item, position)"_s,
    },
    {
        // Operations recorded before they send, and what the device took of them.
        u"ALTER TABLE operations ADD COLUMN finished INTEGER NOT NULL DEFAULT 1"_s,
        u"ALTER TABLE entries ADD COLUMN done INTEGER NOT NULL DEFAULT 1"_s,
    },
};

// Qt SQL connection names must be unique in the process. The atomic counter gives each call its
// own number, starting at 1, even across threads.
QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return u"brevane-history-"_s + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

// Qt SQL binds a null text as NULL: the columns hold "" instead.
QString text(const QString &value)
{
    return value.isNull() ? u""_s : value;
}

// Estimated bytes: blobs as they are, text at two bytes a character, plus 64. Example: before and
// after of 1000 bytes each, no source bytes, and 13 characters of label and names give 2000 + 26 +
// 64 = 2090.
qint64 entrySize(const HistoryEntry &entry)
{
    return entry.before.size() + entry.after.size() + entry.sourceBytes.size()
        + 2
        * (entry.label.size() + entry.nameBefore.size() + entry.nameAfter.size()
           + entry.sourceFile.size())
        + 64;
}

// Column indexes must follow entryColumns, entryTextColumns and the column list of slotContent's
// query.
HistoryEntry readEntry(const QSqlQuery &query)
{
    HistoryEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.item = historyItemFromText(query.value(1).toString());
    entry.position = query.value(2).toInt();
    entry.fxid = query.value(3).toInt();
    entry.label = query.value(4).toString();
    entry.nameBefore = query.value(5).toString();
    entry.nameAfter = query.value(6).toString();
    entry.contentChanged = query.value(7).toBool();
    entry.before = query.value(8).toByteArray();
    entry.after = query.value(9).toByteArray();
    entry.beforeKnown = query.value(10).toBool();
    entry.afterKnown = query.value(11).toBool();
    entry.sourceFile = query.value(12).toString();
    entry.sourceBytes = query.value(13).toByteArray();
    entry.done = query.value(14).toBool();
    return entry;
}

const QString entryColumns =
    u"id, item, position, fxid, label, name_before, name_after, content_changed, before, after,"
    u" before_known, after_known, source_file, source_bytes, done"_s;
// The same columns with the contents read as NULL, so nothing large is copied.
const QString entryTextColumns =
    u"id, item, position, fxid, label, name_before, name_after, content_changed, NULL, NULL,"
    u" before_known, after_known, source_file, NULL, done"_s;

HistoryOperation readOperation(const QSqlQuery &query)
{
    HistoryOperation operation;
    operation.id = query.value(0).toLongLong();
    // Times are stored as UTC ISO text with milliseconds, as _insert writes them.
    operation.time = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
    operation.model = query.value(2).toString();
    operation.port = query.value(3).toString();
    operation.firmware = query.value(4).toString();
    operation.kind = query.value(5).toString();
    operation.what = query.value(6).toString();
    operation.undoOf = query.value(7).toLongLong();
    operation.entryCount = query.value(8).toInt();
    operation.size = query.value(9).toLongLong();
    operation.finished = query.value(10).toBool();
    return operation;
}

const QString operationColumns =
    u"id, time, model, port, firmware, kind, what, undo_of, entry_count, size, finished"_s;

// Empty or non-numeric codes give -1, which matches no code. Example: 779 & 0xff = 11, the corrupt
// code.
int primaryCode(const QString &nativeCode)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    // The driver turns on SQLite's extended codes: the low byte is the primary one.
    return ok ? code & 0xff : -1;
}

} // namespace

QString HistoryStore::defaultPath()
{
    return windowDataPath() + u"/history.sqlite"_s;
}

HistoryStore::Limits HistoryStore::limitsFromPreferences()
{
    Limits limits;
    QSettings &store = PreferenceUtils::store();
    bool ok = false;
    // An unset, non-numeric or non-positive preference keeps the default limit.
    const int operations = store.value(u"history_max_operations"_s).toInt(&ok);
    if (ok && operations > 0)
        limits.maxOperations = operations;
    const qint64 megabytes = store.value(u"history_max_megabytes"_s).toLongLong(&ok);
    // 50 gives 52428800 bytes; values of 1024 * 1024 or more are ignored.
    if (ok && megabytes > 0 && megabytes < 1024 * 1024)
        limits.maxBytes = megabytes * 1024 * 1024;
    return limits;
}

HistoryStore::HistoryStore(QString path, int busyTimeoutMs)
    : _path(std::move(path))
    , _busyTimeoutMs(busyTimeoutMs)
{
    // A store that opens on the first try returns here.
    if (_openFile() && _prepare())
        return;
    // A failure that is not damage leaves the store closed, with _error kept for openProblem and
    // write.
    if (!_damaged()) {
        _close();
        return;
    }
    // The damaged file is moved aside and one more attempt is made on a new file at the same path;
    // a second failure leaves the store closed.
    _keepAside(_error);
    if (!(_openFile() && _prepare()))
        _close();
}

HistoryStore::~HistoryStore()
{
    _close();
}

bool HistoryStore::_openFile()
{
    // Cleared so a retry after _keepAside does not carry the first attempt's error.
    _error.clear();
    _nativeCode.clear();
    if (!QDir().mkpath(QFileInfo(_path).absolutePath())) {
        _error = u"cannot make the folder of "_s + _path;
        return false;
    }
    // Each attempt takes a new connection name. It is set before adding the database so _close
    // removes it even when opening fails.
    _connection = nextConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connection);
    if (!db.isValid()) {
        _error = u"the SQLite driver of Qt SQL is missing"_s;
        return false;
    }
    db.setDatabaseName(_path);
    // A locked file is waited on for up to the busy timeout before a statement fails with the busy
    // code.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(_busyTimeoutMs));
    if (!db.open()) {
        _error = db.lastError().text();
        _nativeCode = db.lastError().nativeErrorCode();
        return false;
    }
    _open = true;
    return true;
}

bool HistoryStore::_prepare()
{
    // Passing false fetches the connection without opening it again.
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery query(db);
    // Reading the schema is the first thing that finds a file that is no database.
    for (const QString &statement :
         {u"SELECT count(*) FROM sqlite_master"_s, u"PRAGMA journal_mode=WAL"_s,
          u"PRAGMA synchronous=NORMAL"_s, u"PRAGMA foreign_keys=ON"_s}) {
        // The first failing statement stops the list; its native code lets the constructor decide
        // whether the file is damaged.
        if (!query.exec(statement)) {
            _error = query.lastError().text();
            _nativeCode = query.lastError().nativeErrorCode();
            return false;
        }
    }
    return _migrate();
}

bool HistoryStore::_migrate()
{
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery query(db);
    // Rolls back through a fresh query, since the failed one may still hold its statement.
    const auto failed = [this, &query] {
        _error = query.lastError().text();
        _nativeCode = query.lastError().nativeErrorCode();
        QSqlQuery(QSqlDatabase::database(_connection, false)).exec(u"ROLLBACK"_s);
        return false;
    };
    // The usual case, a history of this schema, needs no write transaction.
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next())
        return failed();
    if (query.value(0).toInt() == schemaVersion)
        return true;
    // Releases the read statement before the write transaction begins.
    query.finish();
    // Another process may migrate at the same moment: the version is read again
    // inside the write transaction.
    if (!query.exec(u"BEGIN IMMEDIATE"_s))
        return failed();
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next())
        return failed();
    const int version = query.value(0).toInt();
    // A newer schema sets no native code. The constructor therefore does not see damage, and the
    // file is left as it is.
    if (version > schemaVersion) {
        query.exec(u"ROLLBACK"_s);
        _error = ZkLocalizations::tr(
            u"The history of changes was written by a newer version of this program; "
            u"changes are not recorded");
        _notices << _error;
        return false;
    }
    // From version 0 every step runs in turn; from version 1 only migrations.at(1) runs.
    for (int step = version; step < schemaVersion; ++step) {
        for (const QString &statement : migrations.at(step)) {
            if (!query.exec(statement))
                return failed();
        }
    }
    // The version can equal schemaVersion here when another process finished migrating between the
    // two reads.
    if (version != schemaVersion
        && !query.exec(u"PRAGMA user_version = "_s + QString::number(schemaVersion)))
        return failed();
    if (!query.exec(u"COMMIT"_s))
        return failed();
    return true;
}

bool HistoryStore::isDamage(const QString &nativeCode)
{
    // Damage in an index comes as 779, SQLITE_CORRUPT_INDEX.
    const int primary = primaryCode(nativeCode);
    // Only a damaged file or a file that is no database count. Busy, locked or read-only files
    // never do.
    return primary == sqliteCorrupt || primary == sqliteNotADatabase;
}

QString HistoryStore::writeProblem() const
{
    using ZkLocalizations::tr;
    const QFileInfo file(_path);
    const QFileInfo folder(file.absolutePath());
    // Lock and read-only codes from SQLite come first. File-system checks follow, and the raw
    // error text is the last resort.
    switch (primaryCode(_nativeCode)) {
    case sqliteBusy:
    case sqliteLocked:
        return tr(u"another program holds it locked");
    case sqliteReadOnly:
        return tr(u"it can only be read");
    default:
        break;
    }
    if (file.isDir())
        return tr(u"a folder stands in its place");
    if (file.exists() && !file.isReadable())
        return tr(u"it may not be read (permission denied)");
    if (file.exists() && !file.isWritable())
        return tr(u"it can only be read");
    if (!folder.isDir() || !folder.isWritable())
        return tr(u"its folder cannot be written");
    return _error;
}

QString HistoryStore::openProblem() const
{
    if (_open)
        return {};
    // Combines the path with the same reason writeProblem gives.
    return ZkLocalizations::tr(u"The history of changes %1 cannot be opened: %2")
        .arg(_path, writeProblem());
}

bool HistoryStore::_damaged() const
{
    // A file that cannot be opened here (no permission, no file handles left in
    // this process, a locked file, a full disk) may be the live history another
    // process uses: only the file itself saying it is damaged moves it aside.
    return isDamage(_nativeCode);
}

void HistoryStore::_close()
{
    // A second call, or a call after a failed folder creation, does nothing.
    if (_connection.isEmpty())
        return;
    {
        // The handle lives in its own scope so it is gone before removeDatabase, which Qt wants
        // for a connection not in use.
        QSqlDatabase db = QSqlDatabase::database(_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(_connection);
    _connection.clear();
    _open = false;
}

void HistoryStore::_keepAside(const QString &why)
{
    // Closed first so the file is not held open while it is renamed.
    _close();
    const QFileInfo info(_path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    // The new name sits beside the file: its base name, ".damaged-", a UTC stamp down to
    // milliseconds, and ".sqlite".
    const QString aside = info.absolutePath() + u'/' + info.completeBaseName() + u".damaged-"_s
        + stamp + u".sqlite"_s;
    // When the rename fails, the constructor's next attempt opens the same damaged file again and
    // stays closed.
    if (!QFile::rename(_path, aside)) {
        debugErrorLog(u"history: cannot keep "_s + _path + u" aside"_s);
        _notices << ZkLocalizations::tr(u"The history of changes cannot be opened (%1)").arg(why);
        return;
    }
    // The log and index of the damaged file belong to it, not to the new one.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        if (QFileInfo::exists(_path + suffix))
            QFile::rename(_path + suffix, aside + suffix);
    }
    debugErrorLog(u"history: "_s + why + u"; kept aside as "_s + aside);
    _notices << ZkLocalizations::tr(
                    u"The history of changes was damaged and is kept aside as %1; a new history "
                    u"was started")
                    .arg(aside);
}

qint64 HistoryStore::write(HistoryOperation operation, const Limits &limits)
{
    if (!_open) {
        // A store that never opened answers with the reason it failed to open.
        _error = _error.isEmpty() ? u"the history is not open"_s : _error;
        return 0;
    }
    qint64 id = _insert(operation);
    // Only damage triggers the retry. A busy or read-only failure answers 0 with its code kept for
    // writeProblem.
    if (id == 0 && _damaged()) {
        // Damage found while writing: the operation goes into a new history.
        _keepAside(_error);
        if (!(_openFile() && _prepare())) {
            _close();
            return 0;
        }
        id = _insert(operation);
    }
    // Pruning only follows a successful insert and always spares the new id.
    if (id != 0)
        _prune(id, limits);
    return id;
}

bool HistoryStore::_failed(QSqlQuery &query)
{
    _error = query.lastError().text();
    _nativeCode = query.lastError().nativeErrorCode();
    // Rolls back through a separate query on the same connection.
    QSqlQuery(QSqlDatabase::database(_connection, false)).exec(u"ROLLBACK"_s);
    debugErrorLog(u"history: "_s + _error);
    return false;
}

bool HistoryStore::_beginWrite(QSqlQuery &query)
{
    if (!_open)
        return false;
    _error.clear();
    _nativeCode.clear();
    // BEGIN IMMEDIATE takes the write lock at once, waiting up to the busy timeout, instead of
    // failing partway through the changes.
    return query.exec(u"BEGIN IMMEDIATE"_s) || _failed(query);
}

QList<qint64> HistoryStore::_entryIds(qint64 id)
{
    QList<qint64> ids;
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    // Entry ids in insertion order, so index i means the i-th entry _insert wrote for the
    // operation.
    query.prepare(u"SELECT id FROM entries WHERE operation = ? ORDER BY id"_s);
    query.addBindValue(id);
    // A failed query gives an empty list, and every index then counts as out of range.
    if (!query.exec())
        return ids;
    while (query.next())
        ids << query.value(0).toLongLong();
    return ids;
}

bool HistoryStore::markDone(qint64 id, const QList<int> &entryIndexes)
{
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    if (!_beginWrite(query))
        return false;
    const QList<qint64> ids = _entryIds(id);
    // One prepared statement is reused; each exec binds the next entry id.
    query.prepare(u"UPDATE entries SET done = 1 WHERE id = ?"_s);
    for (const int index : entryIndexes) {
        // Indexes outside the stored entries are skipped; a repeated index updates the same row
        // again.
        if (index < 0 || index >= ids.size())
            continue;
        query.addBindValue(ids.at(index));
        if (!query.exec())
            return _failed(query);
    }
    if (!query.exec(u"COMMIT"_s))
        return _failed(query);
    return true;
}

bool HistoryStore::finish(qint64 id, const QList<int> &entryIndexes,
                          const QList<HistoryEntry> &kept, const QString &what)
{
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    if (!_beginWrite(query))
        return false;
    const QList<qint64> ids = _entryIds(id);
    int keptCount = 0;
    for (int i = 0; i < ids.size(); ++i) {
        // k is where stored index i appears in entryIndexes. kept was built in that same order, so
        // kept.value(k) is its entry, or a default one when k is -1.
        const qsizetype k = entryIndexes.indexOf(i);
        const HistoryEntry entry = kept.value(k);
        // Entries the device did not take are deleted. Kept entries whose after content is unknown
        // are only marked done.
        if (k < 0) {
            query.prepare(u"DELETE FROM entries WHERE id = ?"_s);
        } else if (!entry.afterKnown) {
            query.prepare(u"UPDATE entries SET done = 1 WHERE id = ?"_s);
        } else {
            query.prepare(u"UPDATE entries SET done = 1, after = ?, after_known = 1,"
                          u" name_after = ? WHERE id = ?"_s);
            query.addBindValue(entry.after);
            query.addBindValue(text(entry.nameAfter));
        }
        query.addBindValue(ids.at(i));
        if (!query.exec())
            return _failed(query);
        // Counts only stored entries named in entryIndexes, so indexes beyond the stored entries
        // add nothing.
        keptCount += k < 0 ? 0 : 1;
    }
    if (keptCount == 0) {
        // Nothing reached the device: nothing to undo, nothing to show.
        query.prepare(u"DELETE FROM operations WHERE id = ?"_s);
        query.addBindValue(id);
    } else {
        query.prepare(
            u"UPDATE operations SET finished = 1, what = ?, entry_count = ?,"
            u" size = (SELECT COALESCE(SUM(LENGTH(before) + LENGTH(after)"
            u" + COALESCE(LENGTH(source_bytes), 0) + 64), 0) FROM entries WHERE operation = ?)"
            u" + 128 WHERE id = ?"_s);
        query.addBindValue(text(what));
        query.addBindValue(keptCount);
        query.addBindValue(id);
        // The id is bound twice, once for the subquery and once for the WHERE.
        query.addBindValue(id);
    }
    if (!query.exec())
        return _failed(query);
    if (!query.exec(u"COMMIT"_s))
        return _failed(query);
    return true;
}

qint64 HistoryStore::_insert(const HistoryOperation &given)
{
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery query(db);
    const auto failed = [this, &query] {
        _error = query.lastError().text();
        _nativeCode = query.lastError().nativeErrorCode();
        QSqlQuery(QSqlDatabase::database(_connection, false)).exec(u"ROLLBACK"_s);
        debugErrorLog(u"history: "_s + _error);
        return qint64(0);
    };
    _error.clear();
    _nativeCode.clear();
    if (!query.exec(u"BEGIN IMMEDIATE"_s))
        return failed();

    // A copy, so the looked-up before and after contents and the size never change the caller's
    // operation.
    HistoryOperation operation = given;
    operation.size = 0;
    for (HistoryEntry &entry : operation.entries) {
        // The before content is taken from the slot's last done entry, read on this connection
        // inside this transaction. An empty nameBefore finds nothing, because slotContent needs a
        // name.
        if (entry.item != ItemKind::preset && entry.lookUpBefore) {
            if (const std::optional<HistoryEntry> known =
                    slotContent(operation.port, entry.item, entry.position, entry.nameBefore)) {
                entry.before = known->after;
                entry.beforeKnown = true;
                if (!entry.contentChanged) {
                    // A rename keeps the content, and with it where it came from.
                    entry.after = known->after;
                    entry.afterKnown = true;
                    entry.sourceFile = known->sourceFile;
                    entry.sourceBytes = known->sourceBytes;
                }
            }
        }
        // Size is added after any lookup, so borrowed contents are counted.
        operation.size += entrySize(entry);
    }
    // Example: what of 20 characters and kind of 10 add 60 + 128 = 188 bytes.
    operation.size += 2 * (operation.what.size() + operation.kind.size()) + 128;

    query.prepare(u"INSERT INTO operations (time, model, port, firmware, kind, what, undo_of,"
                  u" entry_count, size, finished) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    query.addBindValue(operation.time.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(text(operation.model));
    query.addBindValue(text(operation.port));
    query.addBindValue(text(operation.firmware));
    query.addBindValue(text(operation.kind));
    query.addBindValue(text(operation.what));
    query.addBindValue(operation.undoOf);
    // entry_count is the entries actually inserted below, not the operation's entryCount field.
    query.addBindValue(int(operation.entries.size()));
    query.addBindValue(operation.size);
    query.addBindValue(operation.finished);
    if (!query.exec())
        return failed();
    // The row id SQLite assigned; every entry below points at it.
    const qint64 id = query.lastInsertId().toLongLong();

    query.prepare(u"INSERT INTO entries (operation, item, position, fxid, label, name_before,"
                  u" name_after, content_changed, before, after, before_known, after_known,"
                  u" source_file, source_bytes, done)"
                  u" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (const HistoryEntry &entry : std::as_const(operation.entries)) {
        query.addBindValue(id);
        query.addBindValue(historyItemText(entry.item));
        query.addBindValue(entry.position);
        query.addBindValue(entry.fxid);
        query.addBindValue(text(entry.label));
        query.addBindValue(text(entry.nameBefore));
        query.addBindValue(text(entry.nameAfter));
        query.addBindValue(entry.contentChanged);
        query.addBindValue(entry.before);
        query.addBindValue(entry.after);
        query.addBindValue(entry.beforeKnown);
        query.addBindValue(entry.afterKnown);
        query.addBindValue(text(entry.sourceFile));
        query.addBindValue(entry.sourceBytes);
        query.addBindValue(entry.done);
        // A failed entry rolls back the operation row as well, so nothing is left half-written.
        if (!query.exec())
            return failed();
    }
    if (!query.exec(u"COMMIT"_s))
        return failed();
    return id;
}

void HistoryStore::_prune(qint64 keep, const Limits &limits)
{
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The newest operations that fit both limits stay; the first one that does
    // not fit marks where the oldest go from.
    if (!query.exec(u"SELECT id, size FROM operations ORDER BY id DESC"_s))
        return;
    qint64 total = 0;
    int count = 0;
    qint64 cut = 0;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        total += query.value(1).toLongLong();
        ++count;
        if (id != keep && (count > limits.maxOperations || total > limits.maxBytes)) {
            cut = id;
            break;
        }
    }
    // Releases the reading statement before the write transaction starts.
    query.finish();
    if (cut == 0)
        return;
    // Pruning failures are ignored; the new operation stays written either way.
    if (!query.exec(u"BEGIN IMMEDIATE"_s))
        return;
    // Entries are deleted explicitly before their operations, inside the same transaction.
    query.prepare(u"DELETE FROM entries WHERE operation <= ?"_s);
    query.addBindValue(cut);
    const bool entriesGone = query.exec();
    query.prepare(u"DELETE FROM operations WHERE id <= ?"_s);
    query.addBindValue(cut);
    if (entriesGone && query.exec())
        query.exec(u"COMMIT"_s);
    else
        query.exec(u"ROLLBACK"_s);
}

QList<HistoryOperation> HistoryStore::list(int limit, const QString &port)
{
    QList<HistoryOperation> operations;
    if (!_open)
        return operations;
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    QString statement = u"SELECT "_s + operationColumns + u" FROM operations"_s;
    if (!port.isEmpty())
        statement += u" WHERE port = ?"_s;
    statement += u" ORDER BY id DESC"_s;
    // A limit of 0 or less reads every operation; an empty port reads every port. Entries are
    // never loaded here.
    if (limit > 0)
        statement += u" LIMIT "_s + QString::number(limit);
    query.prepare(statement);
    if (!port.isEmpty())
        query.addBindValue(port);
    if (!query.exec()) {
        _error = query.lastError().text();
        return operations;
    }
    while (query.next())
        operations.append(readOperation(query));
    return operations;
}

std::optional<HistoryOperation> HistoryStore::load(qint64 id, Contents contents)
{
    if (!_open)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    query.prepare(u"SELECT "_s + operationColumns + u" FROM operations WHERE id = ?"_s);
    query.addBindValue(id);
    // A missing id and a failed query both answer nullopt.
    if (!query.exec() || !query.next())
        return std::nullopt;
    HistoryOperation operation = readOperation(query);
    query.finish();
    // With contents other than included, before, after and source bytes come back empty.
    query.prepare(u"SELECT "_s + (contents == Contents::included ? entryColumns : entryTextColumns)
                  + u" FROM entries WHERE operation = ? ORDER BY id"_s);
    query.addBindValue(id);
    if (!query.exec())
        return std::nullopt;
    while (query.next())
        operation.entries.append(readEntry(query));
    return operation;
}

std::optional<HistoryEntry> HistoryStore::slotContent(const QString &port, ItemKind item,
                                                      int position, const QString &currentName)
{
    if (!_open || currentName.isEmpty())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    // Takes the newest done entry for this port, kind and position across all operations, ordered
    // by entry id.
    query.prepare(u"SELECT e.id, e.item, e.position, e.fxid, e.label, e.name_before,"
                  u" e.name_after, e.content_changed, e.before, e.after, e.before_known,"
                  u" e.after_known, e.source_file, e.source_bytes, e.done"
                  u" FROM entries e JOIN operations o ON o.id = e.operation"
                  u" WHERE o.port = ? AND e.item = ? AND e.position = ? AND e.done = 1"
                  u" ORDER BY e.id DESC LIMIT 1"_s);
    query.addBindValue(port);
    query.addBindValue(historyItemText(item));
    query.addBindValue(position);
    if (!query.exec() || !query.next())
        return std::nullopt;
    // The last entry must have left the name the slot shows. A rename carries the
    // content it found (looked up when it was written), so the last entry alone
    // tells.
    const HistoryEntry last = readEntry(query);
    if (last.nameAfter != currentName || !last.afterKnown || last.after.isEmpty())
        return std::nullopt;
    return last;
}
