#pragma once

#include "history/history_record.h"
#include "history/history_store.h"

#include <QObject>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The UI thread's side of the history: every write and read runs on one worker
// thread of its own (writes stay in the order they were made), each job on its
// own connection; the UI thread only copies the operation. Damage found on the
// way is shown as a warning toast and reported by notice().
class HistoryRecorder final : public QObject
{
    Q_OBJECT
public:
    static HistoryRecorder &instance();

    // The database file; tests point it elsewhere (empty: the default again).
    QString path() const;
    void setPath(const QString &path);

    // Writes the operation on the worker (nothing for one without entries). The
    // outcome arrives as recorded() or notice().
    void record(HistoryOperation operation);
    // The same, awaited: the new id, 0 when nothing was written. A write that
    // fails is said (a warning toast, notice()) with the history's path and the
    // reason, and the change is noted among the unrecorded ones.
    QCoro::Task<qint64> write(HistoryOperation operation);

    // A batch that changes the device is recorded before its first request:
    // begin writes the operation unfinished, its entries not done (0 when it
    // could not be written; nothing is said then, finish says it), markDone
    // marks entries (indexes in the order given) as held by the device, and
    // finish keeps the entries at the indexes, with their contents after as the
    // operation now holds them, and drops the rest (the whole operation when
    // none is left). finish records the whole operation at once when begin could
    // not; it answers the operation's id, 0 when nothing is recorded.
    QCoro::Task<qint64> begin(HistoryOperation operation);
    void markDone(qint64 id, QList<int> entryIndexes);
    QCoro::Task<qint64> finish(qint64 id, HistoryOperation operation, QList<int> entryIndexes);

    // Why the history cannot be opened (its path and the reason, translated);
    // empty when it can.
    QCoro::Task<QString> openProblem();

    // Changes made on the port since the time that the history could not record,
    // one line each ("12:04:31 preset-rename P09: Alpha → Mine"), oldest first.
    QStringList unrecordedSince(const QString &port, const QDateTime &time) const;

    // Newest first, without entries.
    QCoro::Task<QList<HistoryOperation>> list(int limit = 0, QString port = {});
    QCoro::Task<std::optional<HistoryOperation>>
    load(qint64 id, HistoryStore::Contents contents = HistoryStore::Contents::included);
    // Several operations in one job, those still in the history, in the order asked.
    QCoro::Task<QList<HistoryOperation>>
    loadAll(QList<qint64> ids, HistoryStore::Contents contents = HistoryStore::Contents::left);
    // The content the history holds for a slot (HistoryStore::slotContent).
    QCoro::Task<std::optional<HistoryEntry>> slotContent(QString port, ItemKind item, int position,
                                                         QString currentName);

    // Blocks until every write started so far is done, at most timeoutMs; for a
    // program about to exit (brevane-cli) and for tests. False on time-out.
    bool waitForWrites(int timeoutMs = 30000);

Q_SIGNALS:
    void recorded(qint64 id, const QString &kind);
    void notice(const QString &message);

private:
    HistoryRecorder();
    void _report(const QStringList &notices);
    void _noteUnrecorded(const HistoryOperation &operation, const QString &problem);
    // Runs the query on a store of its own on the worker, then reports its notices.
    template<class T> QCoro::Task<T> _read(std::function<T(HistoryStore &)> query);

    QThreadPool _worker;
    QString _path;
};
