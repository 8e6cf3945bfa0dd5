// brevane-cli history [--limit N] [--json]: the changes made to devices, newest first.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "history/history_recorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Put in front of the what column in the plain output for an operation that did not finish. The
// JSON output carries the finished field instead.
const QString unfinishedMark = u"(stopped before it finished; undo puts back what it sent) "_s;

class HistoryCommand final : public CliCommand
{
public:
    HistoryCommand(int limit, bool json)
        : _limit(limit)
        , _json(json)
    { }

    // The history is read from the recorder alone, so this verb runs without a connected device.
    Needs needs() const override { return Needs::nothing; }

    QStringList words() const override
    {
        QStringList words {u"history"_s};
        // A limit of 0 means no --limit was given, the same default that parseHistory starts from,
        // so the replayed words leave it out.
        if (_limit > 0)
            words << u"--limit"_s << QString::number(_limit);
        if (_json)
            words << u"--json"_s;
        return words;
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // A history that cannot be opened is no empty history.
        QCoro::Task<QString> checking = HistoryRecorder::instance().openProblem();
        const QString problem = co_await checking;
        if (!problem.isEmpty())
            co_return session->fail(CliSession::deviceFailure, u"history: "_s + problem);
        // The limit is passed on as parsed: 0 when --limit was absent.
        QCoro::Task<QList<HistoryOperation>> listing = HistoryRecorder::instance().list(_limit);
        const QList<HistoryOperation> operations = co_await listing;
        QTextStream &out = session->out();
        if (_json) {
            QJsonArray array;
            for (const HistoryOperation &operation : operations) {
                QJsonObject object {
                    {u"id"_s, operation.id},
                    {u"time"_s, operation.time.toString(Qt::ISODateWithMs)},
                    {u"model"_s, operation.model},
                    {u"port"_s, operation.port},
                    {u"firmware"_s, operation.firmware},
                    {u"kind"_s, operation.kind},
                    {u"what"_s, operation.what},
                    {u"entries"_s, operation.entryCount},
                };
                // undoOf is added only when it is non-zero, so a missing key means the operation
                // undoes nothing.
                if (operation.undoOf != 0)
                    object.insert(u"undoOf"_s, operation.undoOf);
                object.insert(u"finished"_s, operation.finished);
                array.append(object);
            }
            // The whole array is written in one piece; with no operations the output is an empty
            // JSON array.
            out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
            co_return CliSession::done;
        }
        // One line each, tab-separated: id, time, model, kind, what; an operation
        // stopped before it finished says so before its what.
        for (const HistoryOperation &operation : operations) {
            // The plain form uses ISO time without milliseconds, while the JSON form keeps them.
            out << operation.id << u'\t' << operation.time.toString(Qt::ISODate) << u'\t'
                << operation.model << u'\t' << operation.kind << u'\t'
                << (operation.finished ? QString() : unfinishedMark) << operation.what << Qt::endl;
        }
        co_return CliSession::done;
    }

private:
    int _limit = 0;
    bool _json = false;
};

} // namespace

CliParseResult parseHistory(const CliVerbWords &words)
{
    int limit = 0;
    bool json = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        // History takes no operands, so any word that is not an option is refused.
        if (!words.isOption(i))
            return CliParseResult::usage(u"history: unexpected \""_s + word + u'"');
        if (word == u"--json"_s) {
            json = true;
        } else if (word == u"--limit"_s) {
            bool ok = false;
            // A missing next word leaves ok false, so "--limit" at the end is refused. "abc" fails
            // toInt, and "0" or "-3" fail the limit <= 0 test.
            limit = i + 1 < words.args.size() ? words.args.at(i + 1).toInt(&ok) : 0;
            if (!ok || limit <= 0)
                return CliParseResult::usage(u"history: --limit takes a number above 0"_s);
            // Skips the number so it is not read as a word of its own.
            ++i;
        } else {
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
        }
    }
    return CliParseResult::of(std::make_unique<HistoryCommand>(limit, json));
}
