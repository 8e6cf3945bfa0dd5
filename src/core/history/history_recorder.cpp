#include "history_recorder.h"

#include "extension/ex_string.h"
#include "runtime/debug_log.h"
#include "runtime/user_path.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace {

struct WriteOutcome
{
    qint64 id = 0;
    QStringList notices;
    QString error;
};

// The source files' bytes are read here, off the UI thread, as the import read
// them (a regular file within its kind's cap); one larger than the history keeps,
// gone or unreadable is kept by its path only.
void readSources(HistoryOperation &operation)
{
    for (HistoryEntry &entry : operation.entries) {
        if (entry.sourceFile.isEmpty() || !entry.sourceBytes.isEmpty() || !entry.contentChanged
            || entry.item == HistoryItem::preset)
            continue;
        if (QFileInfo(entry.sourceFile).size() > HistoryStore::maxSourceBytes)
            continue;
        const UserPath::UserPathRead read = UserPath::readFile(
            entry.sourceFile,
            entry.item == HistoryItem::ir ? UserPath::Kind::irWav : UserPath::Kind::toneModel);
        if (read.result.ok && read.bytes.size() <= HistoryStore::maxSourceBytes)
            entry.sourceBytes = read.bytes;
    }
}

WriteOutcome writeJob(const QString &path, HistoryOperation operation,
                      const HistoryStore::Limits &limits)
{
    readSources(operation);
    HistoryStore store(path);
    WriteOutcome outcome;
    outcome.id = store.write(operation, limits);
    outcome.notices = store.notices();
    outcome.error = store.error();
    return outcome;
}

template<class T> struct ReadOutcome
{
    T value {};
    QStringList notices;
};

} // namespace

HistoryRecorder &HistoryRecorder::instance()
{
    static HistoryRecorder recorder;
    return recorder;
}

HistoryRecorder::HistoryRecorder()
{
    _worker.setMaxThreadCount(1);
    // The worker leaves soon after its last job, as the global pool's do.
    _worker.setExpiryTimeout(1000);
}

QString HistoryRecorder::path() const
{
    return _path.isEmpty() ? HistoryStore::defaultPath() : _path;
}

void HistoryRecorder::setPath(const QString &path)
{
    _path = path;
}

void HistoryRecorder::_report(const QStringList &notices)
{
    for (const QString &message : notices) {
        ExString::showWarningToast(message);
        Q_EMIT notice(message);
    }
}

void HistoryRecorder::record(HistoryOperation operation)
{
    // Nobody waits: the outcome arrives as recorded() or notice().
    write(std::move(operation));
}

QCoro::Task<qint64> HistoryRecorder::write(HistoryOperation operation)
{
    if (operation.entries.isEmpty())
        co_return 0;
    const QString kind = operation.kind;
    const HistoryStore::Limits limits = HistoryStore::limitsFromPreferences();
    QFuture<WriteOutcome> writing =
        QtConcurrent::run(&_worker, writeJob, path(), std::move(operation), limits);
    const WriteOutcome outcome = co_await writing;
    _report(outcome.notices);
    if (outcome.id == 0) {
        debugErrorLog(u"history: not recorded: "_s + outcome.error);
        co_return 0;
    }
    Q_EMIT recorded(outcome.id, kind);
    co_return outcome.id;
}

template<class T> QCoro::Task<T> HistoryRecorder::_read(std::function<T(HistoryStore &)> query)
{
    const auto job = [](const QString &path, const std::function<T(HistoryStore &)> &query) {
        HistoryStore store(path);
        return ReadOutcome<T> {query(store), store.notices()};
    };
    QFuture<ReadOutcome<T>> reading = QtConcurrent::run(&_worker, job, path(), std::move(query));
    const ReadOutcome<T> outcome = co_await reading;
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
            if (std::optional<HistoryOperation> operation = store.load(id, contents))
                operations.append(std::move(*operation));
        }
        return operations;
    });
}

QCoro::Task<std::optional<HistoryEntry>>
HistoryRecorder::slotContent(QString port, HistoryItem item, int position, QString currentName)
{
    return _read<std::optional<HistoryEntry>>(
        [port, item, position, currentName](HistoryStore &store) {
            return store.slotContent(port, item, position, currentName);
        });
}

bool HistoryRecorder::waitForWrites(int timeoutMs)
{
    return _worker.waitForDone(timeoutMs);
}
