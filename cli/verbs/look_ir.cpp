// brevane-cli inspect-ir FILE.wav [--json] [--plot FILE.png]: what an IR file
// holds and what its import would send, without a device.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "ir_plot.h"
#include "look_inside/look_sources.h"
#include "runtime/working_files.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Width and height in pixels of the PNG that --plot writes, handed to IrPlot::render as the
// picture size.
constexpr QSize plotSize(900, 560);

// Command that reads one IR WAV file and reports what it holds, as text or as one JSON object,
// after first writing a plot when --plot named a file. Its needs() asks for nothing, so it runs
// with no device connected.
class IrLookCommand final : public CliCommand
{
public:
    IrLookCommand(QString path, bool json, QString plot)
        : _path(std::move(path))
        , _json(json)
        , _plot(std::move(plot))
    { }

    Needs needs() const override { return Needs::nothing; }

    QStringList words() const override
    {
        // Rebuilds the command line as verb, path, then the options, e.g. "inspect-ir Cab.wav
        // --json --plot out.png". --plot appears only when a plot name was given.
        return QStringList {u"inspect-ir"_s, _path}
        + (_json ? QStringList {u"--json"_s} : QStringList())
            + (_plot.isEmpty() ? QStringList() : QStringList {u"--plot"_s, _plot});
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        const LookSources::IrPreview preview = LookSources::irPreview(_path);
        // A file that cannot be previewed ends the command with the device-failure code and the
        // preview's error after the "inspect-ir: " prefix.
        if (!preview.ok())
            co_return session->fail(CliSession::deviceFailure, u"inspect-ir: "_s + preview.error);
        // The picture is written before anything is printed, so a failed plot stops the command
        // with nothing on out.
        if (!_plot.isEmpty()) {
            if (const QString problem = writePlot(preview); !problem.isEmpty())
                co_return session->fail(CliSession::deviceFailure, u"inspect-ir: "_s + problem);
        }
        const IrFacts &facts = preview.facts;
        if (_json) {
            QJsonArray response;
            // Each response point becomes a two-element array [x, y], so the "response" key holds
            // a list of pairs.
            for (const QPointF &point : preview.response)
                response.append(QJsonArray {point.x(), point.y()});
            const QJsonObject object {
                {u"format"_s, IrLook::formatName(facts.format)},
                {u"converted"_s, preview.converted},
                {u"sampleRate"_s, facts.sampleRate},
                {u"channels"_s, facts.channels},
                {u"bits"_s, facts.bits},
                {u"frames"_s, facts.frames},
                {u"normalise"_s, facts.normalise},
                {u"reason"_s, facts.reasons.join(u"; "_s)},
                {u"peakDb"_s, preview.peakDb},
                {u"response"_s, response},
            };
            session->printJson(object);
            co_return CliSession::done;
        }
        QTextStream &out = session->out();
        // In the text form the channel word is singular only when there is exactly one channel,
        // e.g. "1 channel" but "2 channels".
        out << u"file: "_s << preview.fileName << Qt::endl
            << u"format: "_s << IrLook::formatName(facts.format) << u", "_s << facts.sampleRate
            << u" Hz, "_s << facts.channels
            << (facts.channels == 1 ? u" channel, "_s : u" channels, "_s) << facts.bits
            << u"-bit, "_s << facts.frames << u" frames"_s << Qt::endl
            << u"normalise: "_s
            << (facts.normalise ? u"yes ("_s + facts.reasons.join(u"; "_s) + u')' : u"no"_s)
            << Qt::endl
            << u"samples: "_s << preview.samples.size()
            << (preview.converted ? u" of the library's 24-bit mono copy"_s
                                  : u" as the reader takes them from the file"_s)
            << Qt::endl
            << u"peak: "_s << QString::number(preview.peakDb, 'f', 1) << u" dBFS"_s << Qt::endl;
        co_return CliSession::done;
    }

private:
    // Written whole under a temporary name, then given its name by a rename
    // that refuses a name taken meanwhile: the picture never replaces a file.
    QString writePlot(const LookSources::IrPreview &preview) const
    {
        // The picture is drawn with QImage, so the running application must be a QGuiApplication.
        // A plain QCoreApplication fails the cast, and the error is returned without any drawing.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return u"pictures need the graphics library, which did not start"_s;
        const QImage image = IrPlot::render(preview.samples, preview.response, plotSize);
        QByteArray png;
        QBuffer buffer(&png);
        // The PNG is encoded into memory first, so a failed encoding leaves no file behind.
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return u"cannot draw the picture"_s;
        QString error;
        // Any outcome other than Rename::done returns the text that writeNewFile put into error.
        if (WorkingFiles::writeNewFile(_plot, png, &error) != WorkingFiles::Rename::done)
            return u"cannot write the picture: "_s + error;
        // An empty string tells run() that the picture was written.
        return {};
    }

    QString _path;
    bool _json = false;
    QString _plot;
};

} // namespace

// Accepts one operand plus --json and "--plot VALUE". Each problem returns a usage result instead
// of a command, so run() never sees a bad path or plot name.
CliParseResult parseIrLook(const CliVerbWords &words)
{
    const CliLookWords taken = takeLookWords(words, {u"--plot"_s});
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    if (taken.operands.size() != 1)
        return CliParseResult::usage(
            u"inspect-ir: give one WAV file, as in: inspect-ir MyCab.wav"_s);
    const QString path = taken.operands.first();
    // The WAV path is checked here, at parse time, against the IR kind of user path.
    if (const QString problem = cliFileProblem(words.verb, path, UserPath::Kind::irWav);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    const QString plot = taken.values.value(u"--plot"_s);
    // The check runs only when --plot was given, because value() also gives an empty string when
    // the option is absent.
    if (taken.values.contains(u"--plot"_s)) {
        if (const QString problem = UserPath::newFileProblem(plot); !problem.isEmpty())
            return CliParseResult::usage(words.verb + u": --plot \""_s + plot + u"\": "_s
                                         + problem);
    }
    return CliParseResult::of(std::make_unique<IrLookCommand>(path, taken.json, plot));
}
