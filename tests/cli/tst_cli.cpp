// brevane-cli as a user runs it: the built program against the library
// stand-in, with its own simulated device memory in a temporary folder.
#include "source_tree.h"
#include "test_main.h"

#include "cli_run.h"
#include "odd_files.h"
#include "runtime/user_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace tst_cli {

using namespace Qt::StringLiterals;

using Run = CliRun;

namespace {

// A Linear tone model whose first weight tells it apart.
QByteArray linearModel(double firstWeight)
{
    // Builds the text of a JSON array of 33 numbers: firstWeight, then 0.01 once for each i from 1
    // to 32. With firstWeight 0.5 this gives "[0.5,0.01,…,0.01" and leaves the array open for the
    // closing text below.
    QByteArray weights = '[' + QByteArray::number(firstWeight);
    for (int i = 1; i < 33; ++i)
        weights += ",0.01";
    // The raw strings hold the fixed header. "]}" closes both the weights array and the object.
    // Two calls that differ only in firstWeight therefore give files that differ only in their
    // first number, which parallelCloneImportsKeepTheirModels needs so that it can tell the two
    // stored records apart.
    return R"({"version":"0.5.2","architecture":"Linear",)"
           R"("config":{"receptive_field":32,"bias":true},"weights":)"
        + weights + "]}";
}

// The folder argument ends in a slash and name is appended as it is, so name must be a bare file
// name inside examples/firmware of the source tree.
QString firmwareExample(const QString &name)
{
    return SourceTree::path(QStringLiteral("examples/firmware/")) + name;
}

// Returns tests/data/broken/good.<extension>. The "copy:" rows of pathsNamedByTheUser read this
// known-good sample and write its bytes under another name, so only the name or the path decides
// the outcome.
QString goodFile(const QString &extension)
{
    return SourceTree::path(QStringLiteral("tests/data/broken/good.")) + extension;
}

// Builds an OddFiles kind "large:N", where N is one byte over UserPath::maxBytes for kind. That is
// the smallest size the program must refuse. If the cap were 65536 bytes, N would be 65537.
QString large(UserPath::Kind kind)
{
    return u"large:"_s + QString::number(UserPath::maxBytes(kind) + 1);
}

// A limit far above any of these runs, well below the test's own.
constexpr int pathRunLimitMs = 20000;

} // namespace

// Each test slot starts the built program as a separate process through CliRun. It then checks the
// exit code, the lines on standard output and the text on standard error. QTest calls init before
// every test function and every data row, so each one starts from a new, empty state folder. Exit
// code 2 marks errors found in the words alone. Exit code 1 marks refusals by the device, its
// lists, the library or the system.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // Path of the built brevane-cli, set once in initTestCase. findsTheLibraryRelativeToItself
    // copies this file into other trees.
    QString _program;
    // Folder whose path every run gets as the simulated device state. init replaces it, and the
    // old QTemporaryDir removes its folder when the unique_ptr destroys it.
    std::unique_ptr<QTemporaryDir> _state;

    // Runs brevane-cli; devices: the simulated models (null: the default one).
    CliRun cli(const QStringList &arguments, const char *devices = nullptr)
    {
        // Every call in one test passes the same state folder. Changes made by one process, such
        // as a rename, are therefore seen by the next process, such as a list.
        return CliRun::run(_state->path(), arguments, devices);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If initTestCase fails, QTest runs none of the other functions. A missing program then
        // shows up as one clear message instead of a failed exit code in every test.
        _program = CliRun::program();
        QVERIFY2(QFileInfo(_program).isExecutable(), qPrintable(_program + u" is not built"_s));
    }

    void init()
    {
        // Replacing the pointer destroys the previous folder. A rename or reset made in one test
        // or row therefore never shows up in another.
        _state = std::make_unique<QTemporaryDir>();
        QVERIFY(_state->isValid());
    }

    // The default device lists 100 lines. The first 50 are user presets P01 to P50, and the last
    // 50 are factory presets F01 to F50, in that order.
    void listPresetsOfTheDefaultDevice()
    {
        const CliRun run = cli({u"list"_s, u"presets"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 100);
        for (int i = 0; i < 50; ++i) {
            const QString number = QString::number(i + 1).rightJustified(2, u'0');
            QVERIFY2(run.lines[i].startsWith(u'P' + number + u' '), qPrintable(run.lines[i]));
            QVERIFY2(run.lines[50 + i].startsWith(u'F' + number + u' '),
                     qPrintable(run.lines[50 + i]));
        }
    }

    void renameIsStored()
    {
        // The label is given in lower case. The confirmation and the list both show the upper-case
        // form P03, so the label is normalised before it is used.
        const CliRun rename = cli({u"rename"_s, u"p03"_s, u"Clean Tone"_s});
        QCOMPARE(rename.exitCode, 0);
        QCOMPARE(rename.lines, QStringList {u"P03 renamed to \"Clean Tone\""_s});
        const CliRun list = cli({u"list"_s, u"presets"_s});
        QCOMPARE(list.exitCode, 0);
        // Line index 2 is P03 because the list starts at P01. The list comes from a new process,
        // so the name must have been written into the state folder.
        QCOMPARE(list.lines.value(2), u"P03 Clean Tone"_s);
    }

    void reefOtterLabels()
    {
        // The Reef Otter uses letter labels. A01 first, B01 at index 3 and E03 last fit five
        // letters with three presets each, which makes 15 lines.
        const CliRun run = cli({u"list"_s, u"presets"_s}, "Reef Otter");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 15);
        QVERIFY(run.lines.first().startsWith(u"A01 "_s));
        QVERIFY(run.lines[3].startsWith(u"B01 "_s));
        QVERIFY(run.lines.last().startsWith(u"E03 "_s));
    }

    // One row per simulated model. The Ember Scout row checks that a firmware without file
    // management is reported as "no", not as an error.
    void status_data()
    {
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("fileManage");

        QTest::newRow("Cinder Deck") << QByteArray("Cinder Deck") << u"model: KTR7 (Cinder Deck)"_s
                                     << u"file management: yes"_s;
        QTest::newRow("Ember Scout, old firmware")
            << QByteArray("Ember Scout") << u"model: KTR3 (Ember Scout)"_s
            << u"file management: no"_s;
    }

    void status()
    {
        QFETCH(QByteArray, devices);
        QFETCH(QString, model);
        QFETCH(QString, fileManage);
        // The devices column is never null here, so each row names its model explicitly.
        const CliRun run = cli({u"status"_s}, devices.constData());
        QCOMPARE(run.exitCode, 0);
        // Status prints exactly three lines. Only the prefix of the firmware line is checked, so
        // the rows do not need to fix a version.
        QCOMPARE(run.lines.size(), 3);
        QCOMPARE(run.lines[0], model);
        QVERIFY2(run.lines[1].startsWith(u"firmware: V"_s), qPrintable(run.lines[1]));
        QCOMPARE(run.lines[2], fileManage);
    }

    void statusAsJson()
    {
        // With --json the whole status is one line of JSON, parsed here as a single document.
        const CliRun run = cli({u"status"_s, u"--json"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        const QJsonObject status = QJsonDocument::fromJson(run.lines.first().toUtf8()).object();
        QCOMPARE(status.value(u"model"_s).toString(), u"KTR7"_s);
        QCOMPARE(status.value(u"port"_s).toString(), u"Cinder Deck"_s);
        QVERIFY(status.value(u"firmware"_s).toString().startsWith(u'V'));
        // toBool(false) yields false when the key is missing. A status without "fileManagement"
        // therefore fails this comparison instead of passing silently.
        QCOMPARE(status.value(u"fileManagement"_s).toBool(false), true);
    }

    // Each list's labels are the ones every command takes, in text and in JSON.
    void listsAsJson_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::newRow("presets") << u"presets"_s << 100 << u"P01"_s;
        QTest::newRow("clones") << u"clones"_s << 5 << u"clone:01"_s;
        QTest::newRow("irs") << u"irs"_s << 5 << u"ir:01"_s;
    }

    // The text and JSON forms of one list come from two separate runs against the same unchanged
    // state. They must agree item by item.
    void listsAsJson()
    {
        QFETCH(QString, what);
        QFETCH(int, count);
        QFETCH(QString, first);
        const CliRun text = cli({u"list"_s, what});
        QCOMPARE(text.exitCode, 0);
        // --json is placed between the verb and the list name, so options are also taken after the
        // verb.
        const CliRun run = cli({u"list"_s, u"--json"_s, what});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        const QJsonArray items = QJsonDocument::fromJson(run.lines.first().toUtf8())
                                     .object()
                                     .value(u"items"_s)
                                     .toArray();
        QCOMPARE(items.size(), count);
        QCOMPARE(text.lines.size(), count);
        QCOMPARE(items.first().toObject().value(u"label"_s).toString(), first);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject item = items.at(i).toObject();
            // An empty slot shows "(empty)" in the text form. The JSON marks it with "empty"
            // instead of a name, so the expected text line is rebuilt from either field.
            const QString name =
                item.value(u"empty"_s).toBool() ? u"(empty)"_s : item.value(u"name"_s).toString();
            QCOMPARE(text.lines.at(i), item.value(u"label"_s).toString() + u' ' + name);
            // Every label listed is one the commands take.
            static const QRegularExpression label(u"^([PF][0-5][0-9]|clone:0[1-5]|ir:0[1-5])$"_s);
            // The pattern accepts P or F followed by 00 to 59, or clone and ir slots 01 to 05. A
            // short form such as clone:1, or a three-digit label, would fail it.
            QVERIFY(label.match(item.value(u"label"_s).toString()).hasMatch());
        }
    }

    // Two devices: the command says which it works on, and --device chooses.
    void twoDevices()
    {
        // Comma-separated model names make the simulation offer two devices at once.
        const char *both = "Cinder Deck,Reef Otter";
        const CliRun run = cli({u"status"_s}, both);
        QCOMPARE(run.exitCode, 0);
        // section takes the text after the first "(" and chopped drops the closing ")". So "model:
        // KTR7 (Cinder Deck)" yields "Cinder Deck". Which device is picked is not fixed; the
        // warning just has to name the same one.
        const QString picked = run.lines.value(0).section(u'(', 1).chopped(1);
        QVERIFY2(run.errors.contains(u"2 devices are connected (Cinder Deck, Reef Otter); using "_s
                                     + picked + u" (choose one with --device PORTNAME)"_s),
                 qPrintable(run.errors));
        for (const QString &port : {u"Reef Otter"_s, u"Cinder Deck"_s}) {
            // For each port, --device must select exactly that device, and no warning about
            // several devices may be printed.
            const CliRun chosen = cli({u"--device"_s, port, u"status"_s}, both);
            QCOMPARE(chosen.exitCode, 0);
            QCOMPARE(chosen.lines.value(0).section(u'(', 1).chopped(1), port);
            QVERIFY2(!chosen.errors.contains(u"devices are connected"_s),
                     qPrintable(chosen.errors));
        }
        // One device: nothing said about choosing (a debug build logs to standard error).
        const CliRun one = cli({u"status"_s});
        // With the default single device, only the exit code and the missing warning are checked.
        // Other text on standard error is allowed.
        QCOMPARE(one.exitCode, 0);
        QVERIFY2(!one.errors.contains(u"devices are connected"_s), qPrintable(one.errors));
    }

    void clonesAndIrs()
    {
        // The one-digit slot "clone:3" is accepted and listed as clone:03, at index 2 of the clone
        // list.
        QCOMPARE(cli({u"rename"_s, u"clone:3"_s, u"Lead"_s}).exitCode, 0);
        QCOMPARE(cli({u"list"_s, u"clones"_s}).lines.value(2), u"clone:03 Lead"_s);

        // Deleting does not remove the slot from the list. The IR list still has five lines, and
        // ir:01 now shows as empty.
        QCOMPARE(cli({u"delete"_s, u"ir:01"_s}).exitCode, 0);
        const CliRun irs = cli({u"list"_s, u"irs"_s});
        QCOMPARE(irs.lines.size(), 5);
        QCOMPARE(irs.lines.first(), u"ir:01 (empty)"_s);

        const CliRun again = cli({u"delete"_s, u"ir:01"_s});
        // The same words succeeded one step earlier. Only the changed device state makes them
        // fail, which is why the exit code is 1 and not 2.
        QCOMPARE(again.exitCode, 1); // the device's state refuses it, not the command line
        QVERIFY2(again.errors.contains(u"ir:01 is empty"_s), qPrintable(again.errors));
    }

    void resetRestoresTheFactoryName()
    {
        const CliRun before = cli({u"list"_s, u"presets"_s});
        QCOMPARE(before.lines.size(), 100);
        // Index 52 is F03: 50 P lines come first, and F01 sits at index 50. mid(4) drops "F03 "
        // and keeps the name. After a reset, P03 must show that same name.
        const QString factoryName = before.lines[52].mid(4); // F03
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"Mine"_s}).exitCode, 0);
        QCOMPARE(cli({u"reset"_s, u"P03"_s}).exitCode, 0);
        QCOMPARE(cli({u"list"_s, u"presets"_s}).lines.value(2), u"P03 "_s + factoryName);
    }

    // devices is null (QByteArray()) for the default device. QByteArray("") is empty but not null,
    // so the "no device" row asks for no device at all. errors turns only a null value into
    // nullptr.
    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        QTest::newRow("no device") << QStringList {u"list"_s, u"presets"_s} << QByteArray("") << 1
                                   << u"no device connected"_s;
        // Running with no arguments at all is a usage error.
        QTest::newRow("no command") << QStringList {} << QByteArray() << 2 << u"no command"_s;
        QTest::newRow("unknown command")
            << QStringList {u"erase"_s} << QByteArray() << 2 << u"unknown command"_s;
        QTest::newRow("unknown list")
            << QStringList {u"list"_s, u"songs"_s} << QByteArray() << 2 << u"unknown list"_s;
        QTest::newRow("malformed label") << QStringList {u"rename"_s, u"P3x"_s, u"A"_s}
                                         << QByteArray() << 2 << u"unknown label"_s;
        // P99 has a valid label form, so the parser accepts it. Only the device's list refuses it,
        // which gives exit code 1; the malformed P3x above gets exit code 2.
        QTest::newRow("no such preset on this device")
            << QStringList {u"rename"_s, u"P99"_s, u"A"_s} << QByteArray() << 1
            << u"P99: this device has no such preset"_s;
        // Checked against the device's list: F01 follows P50.
        QTest::newRow("export of a preset beyond the list")
            << QStringList {u"export"_s, u"P51"_s, u"--to"_s, u"/tmp"_s} << QByteArray() << 1
            << u"export: P51: this device has no such preset"_s;
        // This device's presets carry letter labels, so the well-formed P01 is refused because the
        // device has no such preset, not because the label is malformed.
        QTest::newRow("Reef Otter has no P01")
            << QStringList {u"reset"_s, u"P01"_s} << QByteArray("Reef Otter") << 1
            << u"P01: this device has no such preset"_s;
        // Slot numbers beyond 05 fail the label form itself, so ir:06 is a usage error, unlike
        // P99.
        QTest::newRow("no such slot")
            << QStringList {u"delete"_s, u"ir:06"_s} << QByteArray() << 2 << u"unknown label"_s;
        // "abcdefghijklmnopqrstu" holds the letters a to u, which is 21 characters, one more than
        // the limit of 20.
        QTest::newRow("name too long")
            << QStringList {u"rename"_s, u"P01"_s, u"abcdefghijklmnopqrstu"_s} << QByteArray() << 2
            << u"longer than 20"_s;
        QTest::newRow("name with a pipe") << QStringList {u"rename"_s, u"P01"_s, u"a|b"_s}
                                          << QByteArray() << 2 << u"the name may hold only"_s;
        QTest::newRow("empty name") << QStringList {u"rename"_s, u"P01"_s, u""_s} << QByteArray()
                                    << 2 << u"the name is empty"_s;
        // Two words after the label mean the name was not quoted. The message tells the user to
        // quote it.
        QTest::newRow("unquoted name") << QStringList {u"rename"_s, u"P01"_s, u"a"_s, u"b"_s}
                                       << QByteArray() << 2 << u"quote"_s;
        // Presets are reset, and only slots are deleted. Each verb refuses the other kind with a
        // hint.
        QTest::newRow("delete a preset")
            << QStringList {u"delete"_s, u"P01"_s} << QByteArray() << 2 << u"use reset"_s;
        QTest::newRow("reset a slot")
            << QStringList {u"reset"_s, u"clone:01"_s} << QByteArray() << 2 << u"only presets"_s;
        QTest::newRow("import-clone without a file")
            << QStringList {u"import-clone"_s, u"clone:02"_s} << QByteArray() << 2
            << u"give a clone slot and a .nam file"_s;
        QTest::newRow("import-clone into an IR slot")
            << QStringList {u"import-clone"_s, u"ir:02"_s, u"a.nam"_s} << QByteArray() << 2
            << u"is not a clone slot"_s;
        // The extension is checked before the file is read. model.json does not need to exist to
        // get this message.
        QTest::newRow("import-clone of another file type")
            << QStringList {u"import-clone"_s, u"clone:02"_s, u"model.json"_s} << QByteArray() << 2
            << u"is not a .nam file"_s;
        // A .nam name whose file cannot be read is still a usage error, with exit code 2.
        QTest::newRow("import-clone of a missing file")
            << QStringList {u"import-clone"_s, u"clone:02"_s, u"/nonexistent/x.nam"_s}
            << QByteArray() << 2 << u"cannot read"_s;
        QTest::newRow("firmware of a text file")
            << QStringList {u"firmware"_s, u"x.txt"_s} << QByteArray() << 2
            << u"firmware: \"x.txt\" is not a .bin file"_s;
        // "X.BIN" is refused even though the letters match, so the extension check is
        // case-sensitive.
        QTest::newRow("firmware of a BIN file") << QStringList {u"firmware"_s, u"X.BIN"_s}
                                                << QByteArray() << 2 << u"is not a .bin file"_s;
        QTest::newRow("import-ir of a text file")
            << QStringList {u"import-ir"_s, u"ir:01"_s, u"x.txt"_s} << QByteArray() << 2
            << u"import-ir: \"x.txt\" is not a .wav file"_s;
        QTest::newRow("export into a missing folder")
            << QStringList {u"export"_s, u"P01"_s, u"--to"_s, u"/nonexistent/presets"_s}
            << QByteArray() << 2 << u"export: the folder \"/nonexistent/presets\" does not exist"_s;
        // /dev/null exists but is not a folder. This is reported differently from a folder that
        // does not exist.
        QTest::newRow("export into a file")
            << QStringList {u"export"_s, u"P01"_s, u"--to"_s, u"/dev/null"_s} << QByteArray() << 2
            << u"export: \"/dev/null\" is not a folder"_s;
        QTest::newRow("backup into a missing folder")
            << QStringList {u"backup"_s, u"--to"_s, u"/nonexistent/b"_s} << QByteArray() << 2
            << u"backup: the folder \"/nonexistent/b\" does not exist"_s;
        // The files before --to and the labels after it are paired one to one. Any difference in
        // count is a usage error that names both counts.
        QTest::newRow("one file, two labels")
            << QStringList {u"import"_s, u"a.prst"_s, u"--to"_s, u"P01"_s, u"P02"_s} << QByteArray()
            << 2 << u"import: 1 file needs 1 label after --to, not 2"_s;
        QTest::newRow("two files, one label")
            << QStringList {u"import"_s, u"a.prst"_s, u"b.prst"_s, u"--to"_s, u"P01"_s}
            << QByteArray() << 2 << u"import: 2 files need 2 labels after --to, not 1"_s;
        // --device must match a known model's port name in full. A prefix such as "Cinder" is a
        // usage error, while a known model that is not connected gives exit code 1.
        QTest::newRow("unknown device")
            << QStringList {u"--device"_s, u"Cinder"_s, u"status"_s} << QByteArray() << 2
            << u"--device: no model has the port name \"Cinder\""_s;
        // The "--device=NAME" form is also taken when it comes after the verb.
        QTest::newRow("device not connected") << QStringList {u"status"_s, u"--device=Reef Otter"_s}
                                              << QByteArray() << 1 << u"no Reef Otter connected"_s;
        QTest::newRow("status with an operand")
            << QStringList {u"status"_s, u"now"_s} << QByteArray() << 2 << u"takes no arguments"_s;
        QTest::newRow("firmware without a file")
            << QStringList {u"firmware"_s} << QByteArray() << 2 << u"one firmware file"_s;
        QTest::newRow("unknown option")
            << QStringList {u"--frobnicate"_s, u"status"_s} << QByteArray() << 2
            << u"unknown option \"--frobnicate\""_s;
        // An unknown option after the verb is refused, and the message suggests "--" for an
        // operand that starts with a dash.
        QTest::newRow("unknown option after the verb")
            << QStringList {u"rename"_s, u"P08"_s, u"-x"_s} << QByteArray() << 2
            << u"rename: unknown option \"-x\" (put -- before"_s;
        QTest::newRow("library option without a path")
            << QStringList {u"status"_s, u"--native-lib"_s} << QByteArray() << 2
            << u"--native-lib needs the path of a library"_s;
        // The option after the verb is taken; the library that cannot be loaded is
        // reported as such, not as a device that never came.
        QTest::newRow("library that cannot be loaded")
            << QStringList {u"status"_s, u"--native-lib"_s, u"/nonexistent/libzk.so"_s}
            << QByteArray() << 1 << u"the USB-MIDI library could not be loaded"_s;
        // errors requires empty standard output. So no "P02 reset" line is printed either: the
        // whole command fails on F03.
        QTest::newRow("reset of a factory preset")
            << QStringList {u"reset"_s, u"P02"_s, u"F03"_s} << QByteArray() << 1
            << u"F03 is a factory preset: it has no factory content to return to"_s;
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, devices);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // A null devices value becomes nullptr, which leaves the choice of simulated models to
        // CliRun::run.
        const CliRun run = cli(arguments, devices.isNull() ? nullptr : devices.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // A failed run prints nothing on standard output, so scripts that read the output never
        // get partial results.
        QVERIFY(run.lines.isEmpty());
    }

    // A tone model converted by the stand-in and stored in a clone slot.
    void importClone_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("listed");

        // Builds the same text that linearModel(0.5) returns: ']' closes the weights and '}'
        // closes the object.
        QByteArray weights = "[0.5";
        for (int i = 1; i < 33; ++i)
            weights += ",0.01";
        weights += ']';
        QTest::newRow("valid Linear")
            << QByteArray(R"({"version":"0.5.2","architecture":"Linear",)"
                          R"("config":{"receptive_field":32,"bias":true},"weights":)")
                + weights + '}'
            << 0 << u"Import success"_s << u"clone:02 Linear Amp"_s;
        // A file that is not JSON is refused with exit code 1. The message names the file by its
        // base name, and clone:02 stays empty.
        QTest::newRow("not a model")
            << QByteArray("hello") << 1 << u"Linear Amp is not a valid nam file"_s
            << u"clone:02 (empty)"_s;
    }

    void importClone()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, exitCode);
        QFETCH(QString, outcome);
        QFETCH(QString, listed);
        // The file's base name, "Linear Amp", is the name that the list and the failure message
        // both show.
        const QString path = _state->filePath(u"Linear Amp.nam"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(model);
        file.close();

        // Output is not a terminal when it is captured like this, so the existing comment below
        // expects no progress text on standard error.
        const Run run = cli({u"import-clone"_s, u"clone:02"_s, path});
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0)
            QCOMPARE(run.lines, QStringList {outcome});
        else
            QVERIFY2(run.errors.contains(outcome), qPrintable(run.errors));
        // Not a terminal: no progress lines.
        QVERIFY2(!run.errors.contains(u"Loading, please do not disconnect the device"_s),
                 qPrintable(run.errors));
        // Index 1 of the clone list is clone:02, the slot written above.
        QCOMPARE(cli({u"list"_s, u"clones"_s}).lines.value(1), listed);
    }

    // Two brevane-cli at once (one home folder, a device each) converting
    // different models: each device stores its own model, as it does alone.
    void parallelCloneImportsKeepTheirModels()
    {
        // The two models differ only in their first weight.
        const QList<QByteArray> models {linearModel(0.5), linearModel(-0.25)};
        QStringList files;
        for (qsizetype i = 0; i < models.size(); ++i) {
            files << _state->filePath(u"Amp %1.nam"_s.arg(i));
            QFile file(files.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The whole model must be written before any run reads it. A short write would make
            // the reference records below meaningless.
            QCOMPARE(file.write(models[i]), models[i].size());
        }
        // The lambda captures files by reference. Each call still gets its own state folder, so
        // the two processes never share device memory.
        const auto importInto = [&files](const QString &state, qsizetype model) {
            return CliRun::run(state, {u"import-clone"_s, u"clone:02"_s, files[model]});
        };
        // What each model becomes when it is converted alone.
        QList<QByteArray> alone;
        for (qsizetype i = 0; i < models.size(); ++i) {
            QTemporaryDir state;
            // Each model is imported alone into a new folder. This records the bytes its
            // conversion stores, to compare against the parallel rounds.
            const CliRun run = importInto(state.path(), i);
            QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
            alone << storedCloneRecord(state.path(), 1);
            QVERIFY(!alone.last().isEmpty());
        }
        // The two reference records must differ. Otherwise a model swapped between the two
        // parallel runs could not be detected.
        QVERIFY(alone[0] != alone[1]);

        // Four rounds give the two conversions several chances to overlap. Each QTemporaryDir is
        // removed at the end of its round.
        for (int round = 0; round < 4; ++round) {
            QTemporaryDir first;
            QTemporaryDir second;
            // Both processes are started before either result is awaited, so the two imports can
            // run at the same time.
            QFuture<CliRun> a = QtConcurrent::run(importInto, first.path(), 0);
            QFuture<CliRun> b = QtConcurrent::run(importInto, second.path(), 1);
            // result() blocks until that run has finished. Waiting for a first cannot delay b,
            // which is already running.
            const CliRun runA = a.result();
            const CliRun runB = b.result();
            QVERIFY2(runA.exitCode == 0, qPrintable(runA.errors));
            QVERIFY2(runB.exitCode == 0, qPrintable(runB.errors));
            // Each folder must hold exactly what its model gives alone. If the conversions mixed
            // their inputs, at least one comparison would fail.
            QCOMPARE(storedCloneRecord(first.path(), 1), alone[0]);
            QCOMPARE(storedCloneRecord(second.path(), 1), alone[1]);
        }
    }

    void firmwareUpdateAcrossTheRestart()
    {
        // The file's version, V1.3.0, is newer than the V1.2.0 that the refusal rows show this
        // device running, so the update is accepted.
        const Run run =
            cli({u"firmware"_s, firmwareExample(u"ktr7-V1.3.0-newer.bin"_s)}, "Cinder Deck");
        QCOMPARE(run.exitCode, 0);
        // On success only the new version is printed on standard output. The note about the
        // restart goes to standard error.
        QCOMPARE(run.lines, QStringList {u"firmware: V1.3.0"_s});
        QVERIFY2(run.errors.contains(u"restarting the device into its updater"_s),
                 qPrintable(run.errors));
        QVERIFY2(!run.errors.contains(u"progress:"_s), qPrintable(run.errors)); // no terminal
        // The device keeps it.
        QCOMPARE(cli({u"status"_s}, "Cinder Deck").lines.value(1), u"firmware: V1.3.0"_s);
    }

    // Each row names a device, a firmware file from the examples folder and the refusal expected
    // on standard error.
    void firmwareRefusals_data()
    {
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const QString notCompatible = u"The firmware file is not compatible with your device."_s;
        // Refused because the file's version is below the version the device runs.
        QTest::newRow("older") << QByteArray("Cinder Deck")
                               << firmwareExample(u"ktr7-V1.1.9-older.bin"_s)
                               << u"firmware: V1.1.9 is older than the V1.2.0 the device runs"_s;
        // The same version as the device is also refused, with its own message.
        QTest::newRow("same") << QByteArray("Cinder Deck")
                              << firmwareExample(u"ktr7-V1.2.0-same.bin"_s)
                              << u"firmware: the device already runs V1.2.0"_s;
        // The TONEKILN runs V1.1.4, so its older file is compared against that version and not
        // against Cinder Deck's.
        QTest::newRow("TONEKILN, older")
            << QByteArray("TONEKILN") << firmwareExample(u"kcb4-V1.1.3-older.bin"_s)
            << u"firmware: V1.1.3 is older than the V1.1.4 the device runs"_s;
        QTest::newRow("damaged") << QByteArray("Cinder Deck")
                                 << firmwareExample(u"ktr7-V1.3.0-damaged.bin"_s)
                                 << u"The firmware file is damaged."_s;
        QTest::newRow("another model's")
            << QByteArray("Cinder Deck") << firmwareExample(u"kro9-V1.1.0-newer.bin"_s)
            << notCompatible;
    }

    void firmwareRefusals()
    {
        QFETCH(QByteArray, devices);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The firmware line from before the attempt. It must be unchanged afterwards, which shows
        // the device was left as it was.
        const QString before = cli({u"status"_s}, devices.constData()).lines.value(1);
        const Run run = cli({u"firmware"_s, file}, devices.constData());
        // Every refusal here comes from the file or the device, not from the words, so the exit
        // code is 1.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // Refused before the device was restarted into its updater.
        QVERIFY2(!run.errors.contains(u"restarting"_s), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        QCOMPARE(cli({u"status"_s}, devices.constData()).lines.value(1), before);
    }

    // What a user of a command-line tool expects of its words: options anywhere
    // before "--", operands only after it, short preset numbers, each label once.
    void commandLine_data()
    {
        // printed is the whole standard output expected from the command.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QString>("listed"); // a line of "list presets" afterwards

        // After "--", "--help" is a name and not an option.
        QTest::newRow("a name that looks like an option")
            << QStringList {u"rename"_s, u"P08"_s, u"--"_s, u"--help"_s}
            << QStringList {u"P08 renamed to \"--help\""_s} << u"P08 --help"_s;
        // Even with "--" placed before the verb, the first operand is still taken as the verb.
        QTest::newRow("the verb after --")
            << QStringList {u"--"_s, u"rename"_s, u"P08"_s, u"Night"_s}
            << QStringList {u"P08 renamed to \"Night\""_s} << u"P08 Night"_s;
        // The one-digit number "p3" is padded to the two-digit label P03.
        QTest::newRow("a one-digit preset number")
            << QStringList {u"rename"_s, u"p3"_s, u"Short"_s}
            << QStringList {u"P03 renamed to \"Short\""_s} << u"P03 Short"_s;
        // P03, p3 and P003 all name P03. The preset is reset once, and only one line is printed.
        QTest::newRow("a preset named three times is reset once")
            << QStringList {u"reset"_s, u"P03"_s, u"p3"_s, u"P003"_s}
            << QStringList {u"P03 reset"_s} << u"P03 "_s;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, printed);
        QFETCH(QString, listed);
        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, printed);
        // The listed text is searched for in the whole list joined by newlines, so it may be any
        // part of a single line.
        QVERIFY2(cli({u"list"_s, u"presets"_s}).lines.join(u'\n').contains(listed),
                 qPrintable(listed));
    }

    // A device whose firmware offers no file management: the window offers only
    // the firmware page, and the command line changes nothing either.
    void noFileManagementRefusesEveryItemCommand_data()
    {
        // One row for each command that reads or changes items, so that none of them gets past the
        // file-management check.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("list") << QStringList {u"list"_s, u"presets"_s};
        QTest::newRow("rename") << QStringList {u"rename"_s, u"P01"_s, u"Old FW"_s};
        QTest::newRow("delete") << QStringList {u"delete"_s, u"ir:01"_s};
        QTest::newRow("reset") << QStringList {u"reset"_s, u"P01"_s};
        // "." names the current folder, which exists, so only the device's lack of file management
        // can refuse the export.
        QTest::newRow("export") << QStringList {u"export"_s, u"--all"_s, u"--to"_s, u"."_s};
    }

    void noFileManagementRefusesEveryItemCommand()
    {
        QFETCH(QStringList, arguments);
        // The Ember Scout reports no file management, and its firmware is V1.0.9, as the message
        // below names.
        const CliRun run = cli(arguments, "Ember Scout");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"this device does not offer file management with firmware "
                                     "V1.0.9; update its firmware first"_s),
                 qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        // The stand-in writes its memory on every change: nothing was stored.
        QVERIFY2(QDir(_state->path()).isEmpty(),
                 qPrintable(QDir(_state->path()).entryList(QDir::Files).join(u' ')));
    }

    void version_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // --version is taken on its own and also after a verb. In both cases only the version is
        // printed and the verb is not run.
        QTest::newRow("alone") << QStringList {u"--version"_s};
        QTest::newRow("after a command") << QStringList {u"status"_s, u"--version"_s};
    }

    void version()
    {
        QFETCH(QStringList, arguments);
        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        // Adjacent string literals are joined before the suffix is applied. The trailing empty
        // literal carries _s, so the whole joined text, including BREVANE_PROJECT_VERSION, becomes
        // a QString.
        QCOMPARE(run.lines, QStringList {u"brevane-cli " BREVANE_PROJECT_VERSION ""_s});
        // Standard error must be empty too, so --version writes nothing except its line.
        QVERIFY(run.errors.isEmpty());
    }

    // The program finds the library beside it in the build tree, and in its folder
    // under lib once installed, wherever the tree has been copied or unpacked.
    void findsTheLibraryRelativeToItself_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("libraryDir");
        QTest::newRow("build tree") << u"bin"_s << u"bin/assets"_s;
        // As in version, the empty literal with _s turns "usr/" followed by
        // BREVANE_INSTALL_LIBRARY_DIR into one QString.
        QTest::newRow("installed tree") << u"usr/bin"_s << u"usr/" BREVANE_INSTALL_LIBRARY_DIR ""_s;
    }

    void findsTheLibraryRelativeToItself()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, libraryDir);
        // The library that the test environment names. Copies of it are placed where the program
        // has to find it without being told.
        const QString library = qEnvironmentVariable("BREVANE_NATIVE_LIB");
        QVERIFY2(QFileInfo(library).isFile(), "the test runs with the stand-in's path");
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(programDir) && QDir(root.path()).mkpath(libraryDir));
        const QString program = root.filePath(programDir + u"/brevane-cli"_s);
        // The program is copied, so it runs from a new tree and can only find the library relative
        // to its own location.
        QVERIFY(QFile::copy(_program, program));
        // Written under the file name this test expects the program to search for next to itself.
        QVERIFY(QFile::copy(library, root.filePath(libraryDir + u"/7342USB.so"_s)));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing BREVANE_NATIVE_LIB means the program has only its own location to find the
        // library from. Removing BREVANE_SIM_DEVICES leaves the default device.
        environment.remove(u"BREVANE_NATIVE_LIB"_s);
        environment.remove(u"BREVANE_SIM_DEVICES"_s);
        environment.insert(u"BREVANE_FAST_TIMERS"_s, u"1"_s);
        // The current test's state folder, which is set directly here because QProcess is used
        // instead of CliRun.
        environment.insert(u"BREVANE_SIM_STATE"_s, _state->path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {u"status"_s});
        // Thirty seconds at most. A program that never finishes fails here instead of hanging the
        // test.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // Standard error is read only to explain a failure. The check compares the start of
        // standard output with the default device's model line.
        QVERIFY2(process.readAllStandardOutput().startsWith("model: KTR7 (Cinder Deck)\n"),
                 process.readAllStandardError().constData());
    }

    // Every path a user names is checked before anything opens it: a FIFO or a
    // link to a device would block or read for ever, a folder or a missing file
    // is a usage error, and nothing larger than the largest file of its kind is
    // read. "@name" is a path in the test's folder, made as the kind says.
    void pathsNamedByTheUser_data()
    {
        // copy rows write a known-good sample under name. All other kinds are given to
        // OddFiles::make.
        QTest::addColumn<QString>("kind"); // OddFiles::make, or "copy:EXT" of a good file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // on standard error, or output when 0

        using Kind = UserPath::Kind;
        const QString notRegular = u"not a regular file (a pipe, a device or a socket)"_s;
        // The lambda keeps each row on a few lines. Its arguments are streamed in the column order
        // declared above.
        auto row = [](const char *title, const QString &kind, const QString &name,
                      const QStringList &arguments, int exitCode, const QString &message) {
            QTest::newRow(title) << kind << name << arguments << exitCode << message;
        };
        // Two words appended to every import row: the file pairs with the single label P05.
        const QStringList toP05 {u"--to"_s, u"P05"_s};
        // "@" in the arguments stands for the made path. In the message it is replaced by the
        // path, or by nothing for an escaped name.
        row("import: FIFO", u"fifo"_s, u"x.prst"_s, QStringList {u"import"_s, u"@"_s} + toP05, 2,
            u"import: cannot read \"@\": "_s + notRegular);
        row("firmware: FIFO", u"fifo"_s, u"x.bin"_s, {u"firmware"_s, u"@"_s}, 2,
            u"firmware: cannot read \"@\": "_s + notRegular);
        row("import-ir: FIFO", u"fifo"_s, u"x.wav"_s, {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 2,
            u"import-ir: cannot read \"@\": "_s + notRegular);
        row("import-clone: FIFO", u"fifo"_s, u"x.nam"_s, {u"import-clone"_s, u"clone:02"_s, u"@"_s},
            2, u"import-clone: cannot read \"@\": "_s + notRegular);
        // These rows check only the common wording. The prefix before the wording is left out of
        // the message.
        row("import-ir: link to /dev/zero", u"zero"_s, u"zero.wav"_s,
            {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 2, notRegular);
        row("import: link to /dev/zero", u"zero"_s, u"zero.prst"_s,
            QStringList {u"import"_s, u"@"_s} + toP05, 2, notRegular);
        row("firmware: link to /dev/zero", u"zero"_s, u"zero.bin"_s, {u"firmware"_s, u"@"_s}, 2,
            notRegular);
        // A folder is refused with its own message, not as "not a regular file".
        row("import: folder", u"folder"_s, u"folder.prst"_s,
            QStringList {u"import"_s, u"@"_s} + toP05, 2,
            u"import: cannot read \"@\": a folder, not a file"_s);
        row("firmware: folder", u"folder"_s, u"folder.bin"_s, {u"firmware"_s, u"@"_s}, 2,
            u"a folder, not a file"_s);
        row("import-ir: folder", u"folder"_s, u"folder.wav"_s, {u"import-ir"_s, u"ir:02"_s, u"@"_s},
            2, u"a folder, not a file"_s);
        row("import: missing", u"missing"_s, u"missing.prst"_s,
            QStringList {u"import"_s, u"@"_s} + toP05, 2,
            u"import: cannot read \"@\": no such file"_s);
        row("firmware: missing", u"missing"_s, u"missing.bin"_s, {u"firmware"_s, u"@"_s}, 2,
            u"firmware: cannot read \"@\": no such file"_s);
        row("import-clone: missing", u"missing"_s, u"missing.nam"_s,
            {u"import-clone"_s, u"clone:02"_s, u"@"_s}, 2, u"no such file"_s);
        // One byte over the preset-file cap. It is refused before any of its content is read.
        row("import: too large", large(Kind::presetFile), u"large.prst"_s,
            QStringList {u"import"_s, u"@"_s} + toP05, 2,
            u"larger than any preset file (at most 64 KiB)"_s);
        row("import-ir: too large", large(Kind::irWav), u"large.wav"_s,
            {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 2, u"larger than any IR file (at most 64 MiB)"_s);
        // 4294967296 is 2^32. As a 32-bit unsigned count it would be 0, but it must still count as
        // larger than the cap.
        row("import-ir: 4 GiB", u"large:4294967296"_s, u"h.wav"_s,
            {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 2, u"larger than any IR file (at most 64 MiB)"_s);
        row("import-clone: too large", large(Kind::toneModel), u"large.nam"_s,
            {u"import-clone"_s, u"clone:02"_s, u"@"_s}, 2,
            u"larger than any tone model (at most 64 MiB)"_s);
        row("firmware: too large", large(Kind::firmwareFile), u"large.bin"_s,
            {u"firmware"_s, u"@"_s}, 2, u"larger than any firmware file (at most 64 MiB)"_s);
        // Good WAV content saved under a .txt name: the name alone is refused.
        row("import-ir: wrong type", u"copy:wav"_s, u"x.txt"_s,
            {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 2, u"import-ir: \"@\" is not a .wav file"_s);
        row("firmware: wrong type", u"copy:bin"_s, u"x.txt"_s, {u"firmware"_s, u"@"_s}, 2,
            u"firmware: \"@\" is not a .bin file"_s);
        // import reports a wrong type with its own wording, unlike import-ir and firmware.
        row("import: wrong type", u"copy:prst"_s, u"x.txt"_s,
            QStringList {u"import"_s, u"@"_s} + toP05, 2, u"import: Incorrect file type: \"@\""_s);
        // A name whose bytes are no UTF-8 ("\\377" is the byte 0xff) is taken as it is.
        row("import-ir: non-UTF-8 name", u"copy:wav"_s, u"bad\\377.wav"_s,
            {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 0, u"ir:02 holds \"badX\""_s);
        // The non-UTF-8 name is imported successfully. Only "Import success" is checked, because
        // the printed name cannot be compared as text.
        row("import: non-UTF-8 name", u"copy:prst"_s, u"bad\\377.prst"_s,
            QStringList {u"import"_s, u"@"_s} + toP05, 0, u"Import success"_s);
        // A missing file under a non-UTF-8 name is still reported as missing, not as a decoding
        // failure.
        row("import-ir: missing non-UTF-8 name", u"missing"_s, u"gone\\377.wav"_s,
            {u"import-ir"_s, u"ir:02"_s, u"@"_s}, 2, u"no such file"_s);
        // After "--" every word is an operand, but the first "--to" still ends the files.
        row("import: a file that starts with -", u"copy:prst"_s, u"-x.prst"_s,
            QStringList {u"import"_s, u"--"_s, u"@"_s} + toP05, 0, u"P05 <- @"_s);
        // The relative name is resolved in the current folder, which the test sets to the row's
        // folder before the run.
        row("import: --to after -- with a relative name", u"copy:prst"_s, u"-x.prst"_s,
            QStringList {u"import"_s, u"--"_s, u"-x.prst"_s} + toP05, 0, u"Import success"_s);
    }

    void pathsNamedByTheUser()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The name is escaped when it holds a backslash, as in "\\377". For those names the raw
        // file name differs from its text form.
        const bool escaped = name.contains(u'\\');
        // The file itself is made under its raw name when it holds an escaped byte.
        const QByteArray raw = QFile::encodeName(folder.filePath(name)).replace("\\377", "\xff");
        // copy rows write with fopen on the raw bytes, because QFile would decode a non-UTF-8 name
        // and might miss the byte.
        if (kind.startsWith(u"copy:"_s)) {
            QFile good(goodFile(kind.mid(5)));
            QVERIFY(good.open(QIODevice::ReadOnly));
            const QByteArray bytes = good.readAll();
            FILE *file = std::fopen(raw.constData(), "wb");
            QVERIFY(file);
            const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file)
                == size_t(bytes.size());
            // The file is closed before the write result is checked, so a short write does not
            // leave the FILE open.
            QCOMPARE(std::fclose(file), 0);
            QVERIFY(written);
        } else {
            // decodeName keeps raw bytes that are not UTF-8 in a form that QFile::encodeName can
            // map back to the same bytes.
            QVERIFY2(OddFiles::make(kind, QFile::decodeName(raw)), qPrintable(kind));
        }
        // The arguments carry the escaped text, not the raw byte. options.byteEscapes is set for
        // these rows.
        const QString path = folder.filePath(name);
        for (QString &argument : arguments) {
            if (argument == u"@"_s)
                argument = path;
        }
        // An escaped name cannot be matched as text, so "@" is removed from the message instead of
        // being replaced.
        const QString shown = escaped ? QString() : path;
        message.replace(u"@"_s, shown);

        // A FIFO that the program opens after all is released past the limit, so
        // that the run fails instead of hanging.
        std::optional<OddFiles::FifoRelease> release;
        // The FIFO is released after half the limit, 10000 ms, which is well before the 20000 ms
        // run timeout.
        if (kind == u"fifo"_s)
            release.emplace(path, std::chrono::milliseconds(pathRunLimitMs / 2));
        CliRunOptions options;
        // The run stops at 20000 ms, far below the test's own limit, so a blocked read fails only
        // this row.
        options.timeoutMs = pathRunLimitMs;
        options.byteEscapes = escaped;
        const QString here = QDir::currentPath();
        // Setting the test's current folder lets relative names in the arguments, such as -x.prst,
        // resolve inside the row's folder.
        QDir::setCurrent(folder.path()); // for the relative names
        const CliRun run = CliRun::run(_state->path(), arguments, nullptr, options);
        // The folder is restored before any check can return early, so a failing row does not
        // leave later tests in a removed folder.
        QDir::setCurrent(here);
        // Qt cannot reach that name to remove it with the folder.
        if (escaped)
            ::unlink(raw.constData());
        // Compared with QVERIFY2 so that a wrong exit code prints the program's standard error.
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors));
        // A successful run is checked on standard output, and a failed one on standard error.
        const QString said = exitCode == 0 ? run.lines.join(u'\n') : run.errors;
        QVERIFY2(said.contains(message), qPrintable(said));
        // As in errors, a failed run prints nothing on standard output.
        if (exitCode != 0)
            QVERIFY(run.lines.isEmpty());
    }

    // Output that cannot be written is a failure, as for the standard tools.
    void lostOutputFails()
    {
        CliRunOptions options;
        // Writes to /dev/full fail with "no space left". This makes the program's output fail
        // without a full disk.
        options.standardOutputFile = u"/dev/full"_s;
        const CliRun run = CliRun::run(_state->path(), {u"list"_s, u"presets"_s}, nullptr, options);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"brevane-cli: standard output could not be written"_s),
                 qPrintable(run.errors));
        // --help also writes to standard output, so losing that output must fail it too, with exit
        // code 1.
        const CliRun help = CliRun::run(_state->path(), {u"--help"_s}, nullptr, options);
        QCOMPARE(help.exitCode, 1);
    }

    // A library named without a folder is looked for in the current folder.
    void libraryNameWithoutAFolder()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString library = qEnvironmentVariable("BREVANE_NATIVE_LIB");
        QVERIFY2(QFileInfo(library).isFile(), qPrintable(library + u" is missing"_s));
        // The library is copied under a new name into a new folder, so it can only be found there.
        QVERIFY(QFile::copy(library, folder.filePath(u"mysim.so"_s)));
        const QString here = QDir::currentPath();
        // The program is started while this folder is current, so "mysim.so" with no folder
        // resolves to the copy.
        QDir::setCurrent(folder.path());
        const CliRun run = cli({u"--native-lib"_s, u"mysim.so"_s, u"status"_s});
        // The folder is restored before the checks, so a failure cannot leave later tests in a
        // removed folder.
        QDir::setCurrent(here);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines.value(0), u"model: KTR7 (Cinder Deck)"_s);
    }

    void help()
    {
        const CliRun run = cli({u"--help"_s});
        QCOMPARE(run.exitCode, 0);
        // The help goes to standard output and starts with the usage line, and it names the clone
        // label form.
        QVERIFY(run.lines.first().startsWith(u"Usage: brevane-cli"_s));
        QVERIFY(run.lines.join(u'\n').contains(u"clone:01"_s));
        // The README says the caps the help says.
        const QString cap = u"a preset file "_s + UserPath::capText(UserPath::Kind::presetFile);
        // The lines are joined with spaces and simplified, so the phrase is found even where the
        // help wraps it across lines.
        QVERIFY2(run.lines.join(u' ').simplified().contains(cap), qPrintable(cap));
        QFile readme(SourceTree::path(QStringLiteral("README.md")));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        // The README is simplified the same way, so its line breaks do not matter. The phrase must
        // appear there word for word.
        QVERIFY2(QString::fromUtf8(readme.readAll()).simplified().contains(cap), qPrintable(cap));
    }
};

// Provides main for the test without a GUI application object, as the macro's name says.
BREVANE_TEST_GUILESS_MAIN(TestCli)

} // namespace tst_cli

#include "tst_cli.moc"
