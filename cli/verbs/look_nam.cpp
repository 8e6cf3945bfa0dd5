// brevane-cli inspect-nam FILE.nam [--json]: a tone model's card, without a device.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "look_inside/look_sources.h"

using namespace Qt::StringLiterals;

namespace {

// Command that prints the card of one tone model file, as labelled text lines or as JSON. Like
// inspect-ir, it needs no device.
class NamLookCommand final : public CliCommand
{
public:
    NamLookCommand(QString path, bool json)
        : _path(std::move(path))
        , _json(json)
    { }

    Needs needs() const override { return Needs::nothing; }

    QStringList words() const override
    {
        return QStringList {u"inspect-nam"_s, _path}
        + (_json ? QStringList {u"--json"_s} : QStringList());
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        const NamCardResult result = LookSources::namCardOfFile(_path);
        // A result without a card ends the command with the device-failure code and the result's
        // error after the verb.
        if (!result.card)
            co_return session->fail(CliSession::deviceFailure, u"inspect-nam: "_s + result.error);
        const NamCard &card = *result.card;
        QTextStream &out = session->out();
        if (_json) {
            session->printJson(NamCardReader::toJson(card));
            co_return CliSession::done;
        }
        // Fields that may be missing print placeholders: an empty version shows "(none)", an unset
        // sample rate shows "(not stated)", and unset weights show "(none)".
        out << u"architecture: "_s << card.architecture << Qt::endl
            << u"version: "_s << (card.version.isEmpty() ? u"(none)"_s : card.version) << Qt::endl
            << u"sample rate: "_s
            << (card.sampleRate ? QString::number(*card.sampleRate) + u" Hz"_s : u"(not stated)"_s)
            << Qt::endl
            << u"weights: "_s << (card.weights ? QString::number(*card.weights) : u"(none)"_s)
            << Qt::endl;
        // Metadata fields follow in the card's own order, each with its label lower-cased, e.g.
        // "Gear" prints as "gear: ...".
        for (const NamMetaField &field : card.metadata)
            out << field.label.toLower() << u": "_s << field.value << Qt::endl;
        co_return CliSession::done;
    }

private:
    QString _path;
    bool _json = false;
};

} // namespace

CliParseResult parseNamLook(const CliVerbWords &words)
{
    // No extra valued options are passed, so only --json is accepted beyond the single operand.
    const CliLookWords taken = takeLookWords(words);
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    if (taken.operands.size() != 1)
        return CliParseResult::usage(
            u"inspect-nam: give one tone model file, as in: inspect-nam Plexi.nam"_s);
    const QString path = taken.operands.first();
    // The path must pass the tone-model file check before a command is built.
    if (const QString problem = cliFileProblem(words.verb, path, UserPath::Kind::toneModel);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(std::make_unique<NamLookCommand>(path, taken.json));
}
