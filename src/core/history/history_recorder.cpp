/*
 * Runs every history read and write off the UI thread. Each job goes onto a one-thread pool and
 * opens its own HistoryStore on path(), and the UI thread resumes with the outcome through a QCoro
 * await. Notices the store gathers are shown as warning toasts and emitted by notice(). A failed
 * plain write is appended to a capped list in the preferences, which unrecordedSince reads back. A
 * batch that changes the device calls begin, then markDone any number of times, then finish with
 * the same id. With one worker thread these jobs run in the order they were queued.
 */
#include "history_recorder.h"

#include "extension/ex_string.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/user_path.h"
#include "utils/sp_utils.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace {

// Carries a write job's result from the worker back to the UI thread; id 0 means nothing was
// written.
struct WriteOutcome
{
    qint64 id = 0;
    QStringList notices;
    QString error;
    QString problem; // for the user: why it was not written
};

// The changes the history could not record, kept in the preferences (a place
// apart from the history's own folder) so that a later undo, in this program or
// the other, can say it passes over them. The newest few are kept.
const QString unrecordedKey = u"history_unrecorded"_s;
// The list is trimmed from the front, so adding a 21st line drops the oldest one.
constexpr int unrecordedKept = 20;

// The source files' bytes are read here, off the UI thread, as the import read
// them (a regular file within its kind's cap); one larger than the history keeps,
// gone or unreadable is kept by its path only.
void readSources(HistoryOperation &operation)
{
    for (HistoryEntry &entry : operation.entries) {
        // Only non-preset entries whose content changed, that name a source file and hold no bytes
        // yet, are read.
        if (entry.sourceFile.isEmpty() || !entry.sourceBytes.isEmpty() || !entry.contentChanged
            || entry.item == ItemKind::preset)
            continue;
        // The size is checked before reading so a file over the cap is never loaded. The read's
        // length is checked again because the file may change in between.
        if (QFileInfo(entry.sourceFile).size() > HistoryStore::maxSourceBytes)
            continue;
        // IR entries are read as IR WAV files; every other non-preset kind is read as a tone
        // model.
        const UserPath::UserPathRead read = UserPath::readFile(
            entry.sourceFile,
            entry.item == ItemKind::ir ? UserPath::Kind::irWav : UserPath::Kind::toneModel);
        // A failed or too-large read leaves sourceBytes empty, so only the path is recorded.
        if (read.result.ok && read.bytes.size() <= HistoryStore::maxSourceBytes)
            entry.sourceBytes = read.bytes;
    }
}

// Runs on the worker. The operation arrives by value, so readSources fills the worker's own copy.
// The store lives only for this job and closes its connection when the job returns. The
// user-facing problem is worked out only when nothing was written.
WriteOutcome writeJob(const QString &path, int busyMs, HistoryOperation operation,
                      const HistoryStore::Limits &limits)
{
    readSources(operation);
    HistoryStore store(path, busyMs);
    WriteOutcome outcome;
    outcome.id = store.write(operation, limits);
    outcome.notices = store.notices();
    outcome.error = store.error();
    if (outcome.id == 0)
        outcome.problem = store.writeProblem();
    return outcome;
}

// Read on the calling thread each time a job is queued, so a changed duration applies to the next
// job.
int busyTimeoutMs()
{
    return int(Durations::current().historyBusy.count());
}

// Carries a read job's value and the store's notices back to the UI thread.
template<class T> struct ReadOutcome
{
    T value {};
    QStringList notices;
};

} // namespace

HistoryRecorder &HistoryRecorder::instance()
{
    // Function-local static: built on the first call and kept until the program exits.
    static HistoryRecorder recorder;
    return recorder;
}

HistoryRecorder::HistoryRecorder()
{
    // One thread makes jobs run one at a time, in queue order. begin, markDone and finish on one
    // id depend on that order.
    _worker.setMaxThreadCount(1);
    // The worker leaves soon after its last job, as the global pool's do.
    _worker.setExpiryTimeout(1000);
}

QString HistoryRecorder::path() const
{
    // An empty _path falls back to the default, so setPath with an empty string restores it.
    return _path.isEmpty() ? HistoryStore::defaultPath() : _path;
}

void HistoryRecorder::setPath(const QString &path)
{
    _path = path;
}

void HistoryRecorder::_report(const QStringList &notices)
{
    // Each notice is shown as a toast and also emitted, in the order the store gave them.
    for (const QString &message : notices) {
        ExString::showWarningToast(message);
        Q_EMIT notice(message);
    }
}

void HistoryRecorder::_noteUnrecorded(const HistoryOperation &operation, const QString &problem)
{
    // The message falls back to the operation's kind when its what is empty.
    const QString message =
        ZkLocalizations::tr(u"This change was made but is not in the history of changes (%1: %2), "
                            u"so it cannot be undone: %3")
            .arg(path(), problem, operation.what.isEmpty() ? operation.kind : operation.what);
    ExString::showWarningToast(message);
    Q_EMIT notice(message);
    QSettings &store = PreferenceUtils::store();
    QStringList noted = store.value(unrecordedKey).toStringList();
    // Each line holds four tab-joined fields: UTC time with milliseconds, port, kind and what.
    noted << QStringList {operation.time.toUTC().toString(Qt::ISODateWithMs), operation.port,
                          operation.kind, operation.what}
                 .join(u'\t');
    while (noted.size() > unrecordedKept)
        noted.removeFirst();
    store.setValue(unrecordedKey, noted);
    // Written out at once so the other program, or a later start, sees the line.
    store.sync();
}

QStringList HistoryRecorder::unrecordedSince(const QString &port, const QDateTime &time) const
{
    QStringList lines;
    const QStringList noted = PreferenceUtils::store().value(unrecordedKey).toStringList();
    for (const QString &line : noted) {
        const QStringList fields = line.split(u'\t');
        // Lines that do not split into exactly four fields, or belong to another port, are passed
        // over.
        if (fields.size() != 4 || fields.at(1) != port)
            continue;
        const QDateTime when = QDateTime::fromString(fields.at(0), Qt::ISODateWithMs);
        // Only changes strictly after the given time are kept, in the order they were appended.
        if (!when.isValid() || when <= time)
            continue;
        lines << when.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u' ' + fields.at(2) + u' '
                + fields.at(3);
    }
    return lines;
}

void HistoryRecorder::record(HistoryOperation operation)
{
    // Nobody waits: the outcome arrives as recorded() or notice().
    write(std::move(operation));
}

QCoro::Task<qint64> HistoryRecorder::write(HistoryOperation operation)
{
    // An operation without entries answers 0 without queuing a job or saying anything.
    if (operation.entries.isEmpty())
        co_return 0;
    const QString kind = operation.kind;
    const HistoryStore::Limits limits = HistoryStore::limitsFromPreferences();
    // The operation itself is moved into the job. This entry-less copy stays on the UI thread for
    // the unrecorded note, and kind is saved for recorded().
    HistoryOperation noted = operation;
    noted.entries.clear();
    QFuture<WriteOutcome> writing = QtConcurrent::run(&_worker, writeJob, path(), busyTimeoutMs(),
                                                      std::move(operation), limits);
    const WriteOutcome outcome = co_await writing;
    _report(outcome.notices);
    if (outcome.id == 0) {
        debugErrorLog(u"history: not recorded: "_s + outcome.error);
        // A newer history's notice has said it already.
        if (outcome.notices.isEmpty())
            _noteUnrecorded(noted, outcome.problem);
        co_return 0;
    }
    Q_EMIT recorded(outcome.id, kind);
    co_return outcome.id;
}

QCoro::Task<qint64> HistoryRecorder::begin(HistoryOperation operation)
{
    // Without entries or a port nothing is written and 0 is answered.
    if (operation.entries.isEmpty() || operation.port.isEmpty())
        co_return 0;
    // Written unfinished with no entry done. slotContent only trusts done entries, so none count
    // until markDone or finish marks them.
    operation.finished = false;
    for (HistoryEntry &entry : operation.entries)
        entry.done = false;
    const HistoryStore::Limits limits = HistoryStore::limitsFromPreferences();
    QFuture<WriteOutcome> writing = QtConcurrent::run(&_worker, writeJob, path(), busyTimeoutMs(),
                                                      std::move(operation), limits);
    const WriteOutcome outcome = co_await writing;
    _report(outcome.notices);
    // Only logged; finish reports the failure when it records the whole operation through write.
    if (outcome.id == 0)
        debugErrorLog(u"history: not recorded before sending: "_s + outcome.error);
    co_return outcome.id;
}

void HistoryRecorder::markDone(qint64 id, QList<int> entryIndexes)
{
    // Nothing is queued for id 0 or an empty index list.
    if (id == 0 || entryIndexes.isEmpty())
        return;
    const auto job = [](const QString &path, int busyMs, qint64 id, const QList<int> &indexes) {
        HistoryStore store(path, busyMs);
        // A failure is only logged; the caller learns nothing of it.
        if (!store.markDone(id, indexes))
            debugErrorLog(u"history: cannot mark what the device took: "_s + store.error());
    };
    // Nobody waits: later jobs on the worker run after it.
    const QFuture<void> marking =
        QtConcurrent::run(&_worker, job, path(), busyTimeoutMs(), id, std::move(entryIndexes));
    Q_UNUSED(marking);
}

QCoro::Task<qint64> HistoryRecorder::finish(qint64 id, HistoryOperation operation,
                                            QList<int> entryIndexes)
{
    // Kept entries follow the order of entryIndexes. An index outside the operation's entries
    // yields a default HistoryEntry, from QList::value.
    QList<HistoryEntry> kept;
    for (const int index : std::as_const(entryIndexes)) {
        HistoryEntry entry = operation.entries.value(index);
        entry.done = true;
        kept << entry;
    }
    operation.entries = kept;
    operation.finished = true;
    const QString prefix =
        operation.undoOf != 0 ? u"#"_s + QString::number(operation.undoOf) + u": "_s : QString();
    operation.what = kept.isEmpty() ? QString() : prefix + historyWhat(kept);
    if (id == 0) {
        // Not recorded before: the whole operation now, its failure said.
        QCoro::Task<qint64> writing = write(std::move(operation));
        co_return co_await writing;
    }
    const auto job = [](const QString &path, int busyMs, qint64 id, const QList<int> &indexes,
                        const QList<HistoryEntry> &kept, const QString &what) {
        HistoryStore store(path, busyMs);
        WriteOutcome outcome;
        if (store.finish(id, indexes, kept, what))
            outcome.id = indexes.isEmpty() ? 0 : id;
        else
            outcome.problem = store.writeProblem();
        outcome.notices = store.notices();
        outcome.error = store.error();
        return outcome;
    };
    QFuture<WriteOutcome> finishing = QtConcurrent::run(&_worker, job, path(), busyTimeoutMs(), id,
                                                        entryIndexes, kept, operation.what);
    const WriteOutcome outcome = co_await finishing;
    _report(outcome.notices);
    if (!outcome.problem.isEmpty()) {
        // The operation stays recorded as unfinished: undo compares what it left.
        debugErrorLog(u"history: cannot finish #"_s + QString::number(id) + u": "_s
                      + outcome.error);
        // The id is answered even though finishing failed, since the operation is still in the
        // history.
        co_return id;
    }
    if (outcome.id != 0)
        Q_EMIT recorded(outcome.id, operation.kind);
    co_return outcome.id;
}

QCoro::Task<QString> HistoryRecorder::openProblem()
{
    // The store's own constructor is the test: its open problem is empty when opening succeeded.
    return _read<QString>([](HistoryStore &store) { return store.openProblem(); });
}

template<class T> QCoro::Task<T> HistoryRecorder::_read(std::function<T(HistoryStore &)> query)
{
    // Each read opens a store of its own on the worker, so it queues behind every write already
    // started.
    const auto job = [](const QString &path, int busyMs,
                        const std::function<T(HistoryStore &)> &query) {
        HistoryStore store(path, busyMs);
        return ReadOutcome<T> {query(store), store.notices()};
    };
    QFuture<ReadOutcome<T>> reading =
        QtConcurrent::run(&_worker, job, path(), busyTimeoutMs(), std::move(query));
    const ReadOutcome<T> outcome = co_await reading;
    // Notices are shown on the UI thread after the await, not from the worker.
    _report(outcome.notices);
    co_return outcome.value;
}

QCoro::Task<QList<HistoryOperation>> HistoryRecorder::list(int limit, QString port)
{
    return _read<QList<HistoryOperation>>(
        [limit, port](HistoryStore &store) { return store.list(limit, port); });
}

QCoro::Task<std::optional<HistoryOperation>> HistoryRecorder::load(qint64 id,
                                                                   HistoryStore::Contents contents)
{
    return _read<std::optional<HistoryOperation>>(
        [id, contents](HistoryStore &store) { return store.load(id, contents); });
}

QCoro::Task<QList<HistoryOperation>> HistoryRecorder::loadAll(QList<qint64> ids,
                                                              HistoryStore::Contents contents)
{
    return _read<QList<HistoryOperation>>([ids, contents](HistoryStore &store) {
        QList<HistoryOperation> operations;
        for (const qint64 id : ids) {
            // Ids no longer in the history are skipped, so the list can be shorter than ids.
            if (std::optional<HistoryOperation> operation = store.load(id, contents))
                operations.append(std::move(*operation));
        }
        return operations;
    });
}

QCoro::Task<std::optional<HistoryEntry>>
HistoryRecorder::slotContent(QString port, ItemKind item, int position, QString currentName)
{
    return _read<std::optional<HistoryEntry>>(
        [port, item, position, currentName](HistoryStore &store) {
            return store.slotContent(port, item, position, currentName);
        });
}

bool HistoryRecorder::waitForWrites(int timeoutMs)
{
    // Waits for every queued job, reads included; false when the time runs out first.
    return _worker.waitForDone(timeoutMs);
}
