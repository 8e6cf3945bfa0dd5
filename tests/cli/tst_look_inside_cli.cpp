// brevane-cli show, diff, inspect-ir and inspect-nam as a user runs them: the
// built program against the library stand-in, each run a new process.
#include "source_tree.h"
#include "test_main.h"

#include "cli_run.h"
#include "wav_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

namespace tst_look_inside_cli {

using namespace Qt::StringLiterals;

namespace {

// Yields an object only when the run printed exactly one line, so output spread over several
// lines, or none, gives an empty object and any comparison against an expected object fails.
QJsonObject jsonOf(const CliRun &run)
{
    return run.lines.size() == 1 ? QJsonDocument::fromJson(run.lines.first().toUtf8()).object()
                                 : QJsonObject();
}

// True only if the file opens and every byte is written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// No device at all: the stand-in presents none.
const char *noDevice = "";

} // namespace

// Each test runs the built program as a new process against a state folder and a files folder of
// its own, so nothing a test changes reaches the next.
class TestLookInsideCli : public QObject
{
    Q_OBJECT

private:
    // The state folder handed to every run; it is replaced in init before each test.
    std::unique_ptr<QTemporaryDir> _state;
    // Exported presets, WAV files and plots go here, and the plot tests list this folder to see
    // what a run left behind.
    std::unique_ptr<QTemporaryDir> _files;

    // With devices left at nullptr the run sees the default device, as exported() relies on;
    // passing noDevice gives it none.
    CliRun cli(const QStringList &arguments, const char *devices = nullptr)
    {
        return CliRun::run(_state->path(), arguments, devices);
    }

    QString dir() const { return _files->path(); }

    // P03 of the default device as a .prst file.
    QString exported()
    {
        // The export's first output line is the written file's path; a failed export gives an
        // empty string, which callers check for.
        const CliRun run = cli({u"export"_s, u"P03"_s, u"--to"_s, dir()});
        return run.exitCode == 0 ? run.lines.value(0) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole suite once with a clear reason, instead of every test failing on its
        // exit code.
        QVERIFY2(QFileInfo(CliRun::program()).isExecutable(), "brevane-cli is not built");
    }

    // Runs before each test function and each data row, so every row starts with a fresh device
    // state and an empty files folder.
    void init()
    {
        _state = std::make_unique<QTemporaryDir>();
        _files = std::make_unique<QTemporaryDir>();
        QVERIFY(_state->isValid() && _files->isValid());
    }

    void showDeviceAndFileAlike()
    {
        const CliRun device = cli({u"show"_s, u"P03"_s, u"--json"_s});
        QCOMPARE(device.exitCode, 0);
        const QJsonObject chain = jsonOf(device);
        QCOMPARE(chain.value(u"model"_s).toString(), u"Cinder Deck"_s);
        QCOMPARE(chain.value(u"name"_s).toString(), u"My Lead"_s);
        const QJsonArray slots = chain.value(u"slots"_s).toArray();
        QVERIFY(!slots.isEmpty());
        // At least one slot must name a catalogued module, and every slot that names one must also
        // give its category.
        int named = 0;
        for (const QJsonValue &slot : slots) {
            if (slot.toObject().value(u"module"_s).isString()) {
                ++named;
                QVERIFY(slot.toObject().value(u"category"_s).isString());
            }
        }
        QVERIFY2(named > 0, "no slot's module is in the catalogue");

        // The same preset from its file, with no device around.
        const QString file = exported();
        QVERIFY(!file.isEmpty());
        const CliRun offline = cli({u"show"_s, file, u"--json"_s}, noDevice);
        QCOMPARE(offline.exitCode, 0);
        // The whole object must match, so reading the preset from its file with no device must
        // report exactly what the device reports.
        QCOMPARE(jsonOf(offline), chain);

        const CliRun text = cli({u"show"_s, file}, noDevice);
        QCOMPARE(text.exitCode, 0);
        // One line per slot plus two more: with 10 slots the text has 12 lines.
        QCOMPARE(text.lines.size(), slots.size() + 2);
        QVERIFY2(text.lines.first().startsWith(u"My Lead (Cinder Deck"_s),
                 qPrintable(text.lines.first()));
        // The device's name and its version's "V" once each.
        QVERIFY2(!text.lines.first().contains(u"Cinder Deck, Cinder Deck"_s)
                     && !text.lines.first().contains(u"VV"_s),
                 qPrintable(text.lines.first()));
    }

    void showRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");

        QTest::newRow("no such file") << QStringList({u"show"_s, u"missing.prst"_s})
                                      << QByteArray("") << 2 << u"cannot read"_s;
        QTest::newRow("two presets") << QStringList({u"show"_s, u"P01"_s, u"P02"_s}) << QByteArray()
                                     << 2 << u"give one preset"_s;
        QTest::newRow("unknown option")
            << QStringList({u"show"_s, u"P01"_s, u"--xml"_s}) << QByteArray() << 2 << u"--xml"_s;
        QTest::newRow("a label without a device")
            << QStringList({u"show"_s, u"P01"_s}) << QByteArray("") << 1 << QString();
        QTest::newRow("a label past the presets")
            << QStringList({u"show"_s, u"P99"_s}) << QByteArray() << 1 << u"no preset P99"_s;
    }

    void showRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, devices);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        // QByteArray("") is empty but not null, so its constData() reaches the run as the empty
        // noDevice string, while a default-built QByteArray is null and gives nullptr.
        const CliRun run = cli(arguments, devices.isNull() ? nullptr : devices.constData());
        QCOMPARE(run.exitCode, exitCode);
        // A refusal writes nothing to standard output, only to the error stream.
        QVERIFY(run.lines.isEmpty());
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
    }

    void showBrokenFile()
    {
        const QString file = exported();
        QVERIFY(!file.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // XOR with 0x11 always changes the byte, so the third byte from the end is certain to
        // differ while the file keeps its length.
        bytes[bytes.size() - 3] = char(bytes.at(bytes.size() - 3) ^ 0x11);
        // readAll left the position at the end; without the seek the altered bytes would be
        // appended instead of written over the old ones.
        f.seek(0);
        f.write(bytes);
        f.close();
        const CliRun run = cli({u"show"_s, file}, noDevice);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"checksum"_s), qPrintable(run.errors));
    }

    void diff()
    {
        const QString file = exported();
        QVERIFY(!file.isEmpty());
        const CliRun same = cli({u"diff"_s, u"P03"_s, file, u"--json"_s});
        QCOMPARE(same.exitCode, 0);
        // Identical presets give exit code 0, "same" true and an empty changes array; the text
        // form then prints nothing at all.
        QCOMPARE(jsonOf(same), QJsonObject({{u"same"_s, true}, {u"changes"_s, QJsonArray()}}));
        const CliRun sameText = cli({u"diff"_s, file, file}, noDevice);
        QCOMPARE(sameText.exitCode, 0);
        QVERIFY(sameText.lines.isEmpty());

        const CliRun differ = cli({u"diff"_s, u"P01"_s, u"P03"_s, u"--json"_s});
        // Differing presets give exit code 1, which diffTrouble requires never to mean trouble.
        QCOMPARE(differ.exitCode, 1);
        const QJsonObject json = jsonOf(differ);
        QCOMPARE(json.value(u"same"_s).toBool(true), false);
        const QJsonArray changes = json.value(u"changes"_s).toArray();
        QVERIFY(!changes.isEmpty());
        const CliRun differText = cli({u"diff"_s, u"P01"_s, u"P03"_s});
        QCOMPARE(differText.exitCode, 1);
        // Text and JSON list the same changes in the same order, so line i can be checked against
        // change i below.
        QCOMPARE(differText.lines.size(), changes.size());
        // Every field one type; slots counted from 1 as the text counts them.
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const QJsonObject change = changes.at(i).toObject();
            const bool module = change.value(u"what"_s).toString() == u"module"_s;
            // keys() comes back sorted, so this fixes the exact field set: a module change carries
            // aModule and bModule besides a, b, slot and what.
            QCOMPARE(change.keys(),
                     module ? QStringList(
                         {u"a"_s, u"aModule"_s, u"b"_s, u"bModule"_s, u"slot"_s, u"what"_s})
                            : QStringList({u"a"_s, u"b"_s, u"slot"_s, u"what"_s}));
            for (const QString &side : {u"a"_s, u"b"_s})
                QVERIFY(change.value(side).isDouble() || change.value(side).isNull());
            for (const QString &name : {u"aModule"_s, u"bModule"_s})
                QVERIFY(!module || change.value(name).isString() || change.value(name).isNull());
            const QJsonValue slot = change.value(u"slot"_s);
            QVERIFY(slot.isNull() || slot.isDouble());
            // A null slot is a change outside any slot and is not matched to its text line; slot 3
            // must print as "slot 03".
            if (slot.isDouble())
                QVERIFY2(differText.lines.at(i).startsWith(
                             u"slot "_s + QString::number(slot.toInt()).rightJustified(2, u'0')),
                         qPrintable(differText.lines.at(i)));
        }
    }

    void diffTrouble_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("devices");

        QTest::newRow("one operand") << QStringList({u"diff"_s, u"P01"_s}) << QByteArray();
        QTest::newRow("no such file")
            << QStringList({u"diff"_s, u"P01"_s, u"nothing.prst"_s}) << QByteArray();
        QTest::newRow("no device for a label")
            << QStringList({u"diff"_s, u"P01"_s, u"P02"_s}) << QByteArray("");
        QTest::newRow("no such preset")
            << QStringList({u"diff"_s, u"P01"_s, u"P99"_s}) << QByteArray();
    }

    // Trouble is 2, never the 1 that says the presets differ.
    void diffTrouble()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, devices);
        const CliRun run = cli(arguments, devices.isNull() ? nullptr : devices.constData());
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.lines.isEmpty());
        QVERIFY(!run.errors.isEmpty());
    }

    void irLook_data()
    {
        // Each row gives the WAV bytes, whether the normaliser is expected, the reason it reports,
        // and the frame count.
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<bool>("normalise");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("frames");

        using namespace WavBuilder;
        QList<int> impulse(600, 0);
        // 8388607 is the largest positive 24-bit sample, so this single sample is a full-scale
        // impulse over 600 mono frames.
        impulse[0] = 8388607;
        QTest::newRow("24-bit mono impulse")
            << file(formatPcm, 1, 44100, 24, pcm24(impulse)) << false << QString() << 600;
        QList<int> stereo(800, 0);
        // Samples are interleaved, so indexes 0 and 1 are the left and right of the first frame,
        // and 800 samples make 400 frames.
        stereo[0] = stereo[1] = 16000;
        QTest::newRow("16-bit stereo at 48 kHz")
            << file(formatPcm, 2, 48000, 16, pcm16(stereo)) << true
            << u"16-bit samples, the device takes 24-bit; 48000 Hz, the device takes 44100 Hz; "
               u"2 channels, mixed down to mono"_s
            << 400;
    }

    void irLook()
    {
        QFETCH(QByteArray, wav);
        QFETCH(bool, normalise);
        QFETCH(QString, reason);
        QFETCH(int, frames);
        const QString path = dir() + u"/ir.wav"_s;
        QVERIFY(writeFile(path, wav));
        const CliRun run = cli({u"inspect-ir"_s, path, u"--json"_s});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = jsonOf(run);
        // Sorted keys again: the object must hold exactly these ten fields, no more and no fewer.
        QCOMPARE(json.keys(),
                 QStringList({u"bits"_s, u"channels"_s, u"converted"_s, u"format"_s, u"frames"_s,
                              u"normalise"_s, u"peakDb"_s, u"reason"_s, u"response"_s,
                              u"sampleRate"_s}));
        QCOMPARE(json.value(u"format"_s).toString(), u"integer PCM"_s);
        QCOMPARE(json.value(u"normalise"_s).toBool(), normalise);
        // The stand-in library converts what needs the normaliser.
        QCOMPARE(json.value(u"converted"_s).toBool(), normalise);
        QCOMPARE(json.value(u"reason"_s).toString(), reason);
        QCOMPARE(json.value(u"frames"_s).toInt(), frames);
        const QJsonArray response = json.value(u"response"_s).toArray();
        QCOMPARE(response.size(), 1856); // bins 2 (21.5 Hz) .. 1857 (19994 Hz) of 4096 at 44.1 kHz
        // Each response point is a [frequency, dB] pair, and the first and last must lie inside 20
        // Hz to 20 kHz.
        QVERIFY(response.first().toArray().at(0).toDouble() >= 20.0);
        QVERIFY(response.last().toArray().at(0).toDouble() <= 20000.0);
        // A full-scale impulse is flat at 0 dB; the converted one has its own shape.
        if (!normalise) {
            // Both the peak and every response point must be within 0.01 dB of zero for the
            // unconverted impulse.
            QVERIFY(std::abs(json.value(u"peakDb"_s).toDouble()) < 0.01);
            for (const QJsonValue &point : response)
                QVERIFY(std::abs(point.toArray().at(1).toDouble()) < 0.01);
        } else {
            QVERIFY(json.value(u"peakDb"_s).toDouble() < 0.0);
        }

        const QString png = dir() + u"/ir.png"_s;
        const CliRun plotted = cli({u"inspect-ir"_s, path, u"--plot"_s, png});
        QCOMPARE(plotted.exitCode, 0);
        // The plain text says "normalise: yes (reason)" or "normalise: no", with the same reason
        // as the JSON.
        QVERIFY2(plotted.lines.contains(u"normalise: "_s
                                        + (normalise ? u"yes ("_s + reason + u')' : u"no"_s)),
                 qPrintable(plotted.lines.join(u'\n')));
        // A whole PNG: its signature, then the header chunk with width and height.
        QFile picture(png);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const QByteArray head = picture.read(24);
        // After the eight signature bytes come the chunk length and the "IHDR" tag, so width sits
        // at offset 16 and height at offset 20, both big-endian: 900 by 560.
        QVERIFY(head.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(qFromBigEndian<quint32>(head.constData() + 16), 900u);
        QCOMPARE(qFromBigEndian<quint32>(head.constData() + 20), 560u);
    }

    // --plot writes only a new file: whatever stands at its name stays as it was.
    void plotNeverReplaces_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("the inspected WAV") << u"wav"_s;
        QTest::newRow("a preset file") << u"prst"_s;
        QTest::newRow("a link to a file") << u"link"_s;
        QTest::newRow("a dangling link") << u"dangling"_s;
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a pipe") << u"fifo"_s;
        QTest::newRow("a device") << u"device"_s;
        QTest::newRow("in a missing folder") << u"nofolder"_s;
    }

    void plotNeverReplaces()
    {
        // Every row puts something at the plot path, or takes away its folder; out starts as a
        // path that does not yet exist.
        QFETCH(QString, what);
        const QString wav = dir() + u"/take.wav"_s;
        const QByteArray wavBytes = WavBuilder::file(WavBuilder::formatPcm, 1, 44100, 24,
                                                     WavBuilder::pcm24(WavBuilder::ramp(50, 999)));
        QVERIFY(writeFile(wav, wavBytes));
        const QString prst = dir() + u"/P01-Keep.prst"_s;
        QVERIFY(writeFile(prst, "a preset to keep"));
        QString out = dir() + u"/out.png"_s;
        // Plotting onto the WAV being inspected must be refused like any other existing file.
        if (what == u"wav"_s)
            out = wav;
        else if (what == u"prst"_s)
            out = prst;
        else if (what == u"link"_s)
            QVERIFY(QFile::link(prst, out));
        else if (what == u"dangling"_s)
            QVERIFY(QFile::link(dir() + u"/gone.png"_s, out));
        else if (what == u"folder"_s)
            QVERIFY(QDir(dir()).mkdir(u"out.png"_s));
        else if (what == u"fifo"_s) {
#if defined(Q_OS_UNIX)
            // mkfifo with mode 0600 makes a named pipe at out; opening a pipe for writing waits
            // for a reader, so the run has to refuse it without opening it.
            QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
#else
            QSKIP("Windows has no FIFO in its file system");
#endif
        } else if (what == u"device"_s) {
#if defined(Q_OS_WIN)
            // The system's null device exists on every machine, and the run has to refuse it
            // rather than write a picture into it.
            out = u"NUL"_s;
#else
            out = u"/dev/null"_s;
#endif
        }
        else
            out = dir() + u"/missing/out.png"_s;

        const CliRun run = cli({u"inspect-ir"_s, wav, u"--plot"_s, out}, noDevice);
        // Every row is refused with exit code 2, and the message quotes the option and its path as
        // given.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(u"--plot \""_s + out + u'"'), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(what == u"nofolder"_s ? u"folder does not exist"_s
                                                           : u"already exists"_s),
                 qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        QFile kept(wav);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The WAV and the preset file must still hold their bytes unchanged, whichever of them out
        // pointed at.
        QCOMPARE(kept.readAll(), wavBytes);
        QFile preset(prst);
        QVERIFY(preset.open(QIODevice::ReadOnly));
        QCOMPARE(preset.readAll(), QByteArray("a preset to keep"));
        const QFileInfo target(out);
        // What stood at out must still be of the same kind: the link still dangling, the pipe not
        // turned into a file, the folder still a folder.
        if (what == u"dangling"_s)
            QVERIFY(target.isSymLink() && !QFile::exists(dir() + u"/gone.png"_s));
        if (what == u"fifo"_s)
            QVERIFY(!target.isFile() && target.exists());
        if (what == u"folder"_s)
            QVERIFY(target.isDir());
        // No working file of the picture is left behind either.
        QCOMPARE(QDir(dir())
                     .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                     .filter(u".part"_s),
                 QStringList());
    }

    void irLookRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A null QByteArray writes nothing, which keeps none.wav missing; the --plot row writes
        // "x" so the input file exists and only the missing file name is refused.
        QTest::addColumn<QByteArray>("bytes"); // written to bad.wav first
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");

        QTest::newRow("not a WAV")
            << QStringList({u"inspect-ir"_s, u"bad.wav"_s})
            << QByteArray("not a wav file at all, really") << 1 << u"not a RIFF WAVE file"_s;
        QTest::newRow("missing") << QStringList({u"inspect-ir"_s, u"none.wav"_s}) << QByteArray()
                                 << 2 << u"cannot read"_s;
        QTest::newRow("--plot without a file")
            << QStringList({u"inspect-ir"_s, u"bad.wav"_s, u"--plot"_s}) << QByteArray("x") << 2
            << u"--plot needs a file name"_s;
        // "." is turned into the files folder itself, which inspect-nam has to refuse as
        // unreadable.
        QTest::newRow("a folder") << QStringList({u"inspect-nam"_s, u"."_s}) << QByteArray() << 2
                                  << u"cannot read"_s;
        // inspect-nam reads bad.wav as well: the name does not matter, only that the text is cut
        // off in the middle of an object.
        QTest::newRow("not JSON") << QStringList({u"inspect-nam"_s, u"bad.wav"_s})
                                  << QByteArray("{\"architecture\":") << 1 << u"not JSON"_s;
    }

    void irLookRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        if (!bytes.isNull())
            QVERIFY(writeFile(dir() + u"/bad.wav"_s, bytes));
        // Names ending in .wav, and ".", are rewritten to point into the files folder; the options
        // and command words stay as they are.
        for (QString &word : arguments) {
            if (word.endsWith(u".wav"_s) || word == u"."_s)
                word = dir() + u'/' + word;
        }
        // Nothing here needs a device, so every run has none.
        const CliRun run = cli(arguments, noDevice);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
    }

    void namLook()
    {
        // The model file is read from the source tree, not from the files folder.
        const QString path = SourceTree::root() + u"/examples/nam/tiny_linear.nam"_s;
        const CliRun run = cli({u"inspect-nam"_s, path, u"--json"_s}, noDevice);
        QCOMPARE(run.exitCode, 0);
        // The whole object must match, so any field added or missing fails; metadata keys keep the
        // file's own spellings such as modeled_by.
        QCOMPARE(jsonOf(run),
                 QJsonObject({{u"architecture"_s, u"Linear"_s},
                              {u"version"_s, u"0.5.4"_s},
                              {u"sampleRate"_s, 48000},
                              {u"weights"_s, 33},
                              {u"metadata"_s,
                               QJsonObject({{u"name"_s, u"Tiny Linear"_s},
                                            {u"modeled_by"_s, u"Brevane examples"_s},
                                            {u"gear_type"_s, u"pedal"_s},
                                            {u"loudness"_s, -20}})}}));
        const CliRun text = cli({u"inspect-nam"_s, path}, noDevice);
        QCOMPARE(text.exitCode, 0);
        // The text form uses "label: value" lines, with modeled_by written out as "modeled by".
        QVERIFY(text.lines.contains(u"modeled by: Brevane examples"_s));
        QVERIFY(text.lines.contains(u"weights: 33"_s));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestLookInsideCli)

} // namespace tst_look_inside_cli

#include "tst_look_inside_cli.moc"
