// brevane-cli undo [ID] [--force]: what an operation of the history changed, put back.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "history/history_recorder.h"
#include "history/history_undo.h"

using namespace Qt::StringLiterals;

namespace {

// Command that puts back what one history operation changed, using the latest operation on this
// device when no id was given. It then reports what was left alone, put back, emptied, changed
// since, or refused.
class UndoCommand final : public CliCommand
{
public:
    UndoCommand(qint64 id, bool force)
        : _id(id)
        , _force(force)
    { }

    QStringList words() const override
    {
        QStringList words {u"undo"_s};
        // An id of 0 stands for the latest operation and is left out of the rebuilt words.
        if (_id > 0)
            words << QString::number(_id);
        if (_force)
            words << u"--force"_s;
        return words;
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // All lists are fetched first, so the undo can compare against the device's current
        // presets and slots.
        QCoro::Task<bool> fetching = session->fetchAllLists();
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // A history that cannot be opened is no empty history.
        QCoro::Task<QString> checking = HistoryRecorder::instance().openProblem();
        const QString problem = co_await checking;
        if (!problem.isEmpty())
            co_return session->fail(CliSession::deviceFailure, u"undo: "_s + problem);
        qint64 id = _id;
        // HistoryUndo::latest returns 0 when the history holds no operation on this device, and
        // that case fails.
        if (id == 0) {
            QCoro::Task<qint64> finding = HistoryUndo::latest();
            id = co_await finding;
            if (id == 0)
                co_return session->fail(CliSession::deviceFailure,
                                        u"undo: the history holds no operation on this device"_s);
        }
        HistoryUndoOptions options;
        options.force = _force;
        QCoro::Task<HistoryUndoResult> undoing = HistoryUndo::undo(id, options);
        const HistoryUndoResult result = co_await undoing;
        QTextStream &out = session->out();
        QTextStream &err = session->err();
        // Labels, notes and items put back go to out. Emptied, changed and problem lines go to
        // err.
        if (!result.label.isEmpty())
            out << u"undo of "_s << result.label << Qt::endl;
        for (const QString &line : result.notes)
            out << u"left alone: "_s << line << Qt::endl;
        for (const QString &line : result.done)
            out << u"put back: "_s << line << Qt::endl;
        for (const QString &line : result.emptied)
            err << u"brevane-cli: undo: "_s << line << Qt::endl;
        for (const QString &line : result.changed)
            err << u"brevane-cli: undo: changed since: "_s << line << Qt::endl;
        for (const QString &line : result.problems)
            err << u"brevane-cli: undo: "_s << line << Qt::endl;
        // A nonzero operation is the id under which this undo was itself recorded in the history.
        if (result.operation != 0)
            out << u"recorded as operation "_s << result.operation << Qt::endl;
        if (!result.success) {
            // The --force hint appears only when something changed since or was emptied. Problems
            // alone give no hint.
            if (!result.changed.isEmpty() || !result.emptied.isEmpty())
                err << u"brevane-cli: undo: --force puts it back all the same"_s << Qt::endl;
            co_return CliSession::deviceFailure;
        }
        co_return CliSession::done;
    }

private:
    qint64 _id = 0;
    bool _force = false;
};

} // namespace

// Accepts --force and at most one positive integer id. "undo 0", "undo x" and "undo 5 6" all give
// the same usage message.
CliParseResult parseUndo(const CliVerbWords &words)
{
    qint64 id = 0;
    bool force = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (words.isOption(i)) {
            if (word != u"--force"_s)
                return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
            force = true;
            continue;
        }
        bool ok = false;
        const qint64 given = word.toLongLong(&ok);
        // id != 0 catches a second id, since any id already taken is positive.
        if (!ok || given <= 0 || id != 0)
            return CliParseResult::usage(
                u"undo: give one operation id (see brevane-cli history)"_s);
        id = given;
    }
    return CliParseResult::of(std::make_unique<UndoCommand>(id, force));
}
