#pragma once

#include "history/history_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QSqlQuery;

// The history database: SQLite through Qt SQL's QSQLITE driver, in write-ahead
// mode with a busy time-out, so that the window and brevane-cli (two processes,
// or two threads) write it at once and lose nothing. A store is one connection
// and is used on the thread that made it (Qt SQL connections belong to their
// thread); the program makes one per job on its history worker.
//
// A file that is no database or is damaged is kept aside under a new name
// (notices() says so) and a new history is started; a file that cannot be opened
// for another reason, or a history of a newer schema than this program knows, is
// left alone and nothing is recorded (error() says why).
class HistoryStore
{
public:
    struct Limits
    {
        int maxOperations = 2000;
        qint64 maxBytes = 200LL * 1024 * 1024;
    };

    // The history of the user's data folder, by the window's names (the CLI
    // shares it).
    static QString defaultPath();
    // The limits from the preferences ("history_max_operations",
    // "history_max_megabytes"), the defaults where none or nonsense is stored.
    static Limits limitsFromPreferences();

    // Whether SQLite's result code (the driver's native error code) says the file
    // is no database or is damaged, the only failures that move a file aside.
    static bool isDamage(const QString &nativeCode);

    static constexpr int schemaVersion = 2;
    // A source file larger than this is recorded by its path only.
    static constexpr qint64 maxSourceBytes = 16 * 1024 * 1024;

    // busyTimeoutMs: how long a write waits for another program's write.
    explicit HistoryStore(QString path, int busyTimeoutMs = 10000);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    bool isOpen() const { return _open; }
    // What happened on the way (a damaged file kept aside), translated.
    const QStringList &notices() const { return _notices; }
    // Why the last call failed; empty when it did not.
    const QString &error() const { return _error; }
    // Why the history could not be opened, for the user: its path and the reason
    // (translated); empty when it is open.
    QString openProblem() const;
    // The reason for the user (translated) why the last write failed.
    QString writeProblem() const;

    // Writes the operation with its entries in one transaction, then drops the
    // oldest operations past the limits (never the one just written). Contents
    // marked lookUpBefore are looked up first. The new id; 0 on failure.
    qint64 write(HistoryOperation operation, const Limits &limits);

    // An operation recorded before it sends (operation.finished false, its entries
    // not done) is completed here: markDone marks the entries at the indexes (in
    // the order written) as held by the device; finish keeps the entries at the
    // indexes (marked done; kept[k] gives the content and name after of the entry
    // at entryIndexes[k] where its content after is known now), drops the others,
    // gives the operation its new text and marks it finished, or removes it when
    // no entry is left. False on failure.
    bool markDone(qint64 id, const QList<int> &entryIndexes);
    bool finish(qint64 id, const QList<int> &entryIndexes, const QList<HistoryEntry> &kept,
                const QString &what);

    // Newest first, without entries; at most limit (all for limit <= 0).
    QList<HistoryOperation> list(int limit = 0, const QString &port = {});
    // Whether entries come with their contents (before, after and the source
    // file's bytes, up to 16 MiB each) or with their texts and flags alone.
    enum class Contents { included, left };
    // The operation with its entries, or none.
    std::optional<HistoryOperation> load(qint64 id, Contents contents = Contents::included);

    // The content the history holds for a slot that shows currentName now: the
    // last content this program put there, when nothing it does not know of has
    // renamed the slot since. The entry that put it there (its after, source
    // file and bytes) or none.
    std::optional<HistoryEntry> slotContent(const QString &port, ItemKind item, int position,
                                            const QString &currentName);

private:
    bool _openFile();
    bool _prepare();
    bool _migrate();
    void _keepAside(const QString &why);
    bool _damaged() const;
    void _close();
    qint64 _insert(const HistoryOperation &operation);
    void _prune(qint64 keep, const Limits &limits);

    // Starts a write transaction on the open history; false (and why) when it cannot.
    bool _beginWrite(QSqlQuery &query);
    QList<qint64> _entryIds(qint64 id);
    bool _failed(QSqlQuery &query);

    QString _path;
    int _busyTimeoutMs = 10000;
    QString _connection;
    bool _open = false;
    QStringList _notices;
    QString _error;
    QString _nativeCode;
};
