// The parse step of brevane-cli: the words of a command line to a typed command
// (read back in its one spelling) or to the exact usage error, without a device.
#include "source_tree.h"
#include "test_main.h"

#include "cli_command.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_parse {

using namespace Qt::StringLiterals;

namespace {

// Appends the name straight after the trailing slash, so a name must carry no leading separator;
// every sample file the rows use lives in this one data folder.
QString sourceFile(const QString &name)
{
    return SourceTree::path(QStringLiteral("tests/data/broken/")) + name;
}

// Every unknown-label error is expected to end with this suffix, so the rows append it to a
// shorter prefix instead of repeating the full hint.
const QString labelHint =
    u" (presets: P01, F01, A01...; slots: clone:01..clone:05, ir:01..ir:05)"_s;

} // namespace

// Data-driven tests that call parseCliCommand only: each row checks either the command read back
// in its one spelling together with what it needs to run, or the exact usage error text.
class TestCliParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any row; the rows refer to the temporary folder and the sample files set up
    // or checked here.
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        // An empty backup.json makes the temporary folder count as a backup for the restore rows;
        // opening it WriteOnly creates a zero-byte file, and the file is closed when it goes out
        // of scope.
        QFile manifest(_folder.filePath(u"backup.json"_s));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        // Checks the sample files first, so a missing one fails here under its own name rather
        // than later as an unclear parse error.
        for (const char *name : {"good.prst", "good.wav", "good.nam"})
            QVERIFY2(QFileInfo(sourceFile(QString::fromLatin1(name))).isFile(), name);
    }

    // Columns are the words as typed, the expected words() after parsing, and the expected needs()
    // cast to int.
    void commands_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("command"); // in its one spelling
        QTest::addColumn<int>("needs");

        // Cast to int because QTest requires each value to have exactly the type of its column,
        // which is declared as int.
        const int fileManagement = int(CliCommand::Needs::fileManagement);
        const QString folder = _folder.path();
        const QString prst = sourceFile(u"good.prst"_s);
        const QString wav = sourceFile(u"good.wav"_s);
        const QString nam = sourceFile(u"good.nam"_s);

        QTest::newRow("status") << QStringList {u"status"_s} << QStringList {u"status"_s}
                                << int(CliCommand::Needs::device);
        // The kind word is folded to lower case: "IRS" reads back as "irs".
        QTest::newRow("list, any case") << QStringList {u"list"_s, u"IRS"_s}
                                        << QStringList {u"list"_s, u"irs"_s} << fileManagement;
        QTest::newRow("status --json")
            << QStringList {u"status"_s, u"--json"_s} << QStringList {u"status"_s, u"--json"_s}
            << int(CliCommand::Needs::device);
        // Options move behind the operands in the read-back spelling, whatever their position on
        // the command line.
        QTest::newRow("list --json")
            << QStringList {u"list"_s, u"--json"_s, u"clones"_s}
            << QStringList {u"list"_s, u"clones"_s, u"--json"_s} << fileManagement;
        QTest::newRow("import-ir --force")
            << QStringList {u"import-ir"_s, u"--force"_s, u"ir:2"_s, wav}
            << QStringList {u"import-ir"_s, u"ir:02"_s, wav, u"--force"_s} << fileManagement;
        QTest::newRow("import-clone --force")
            << QStringList {u"import-clone"_s, u"clone:02"_s, nam, u"--force"_s}
            << QStringList {u"import-clone"_s, u"clone:02"_s, nam, u"--force"_s} << fileManagement;
        // Labels after --only keep the order they were given, while each is normalised: "IR:2"
        // becomes "ir:02" and "p1" becomes "P01".
        QTest::newRow("restore --only an IR slot")
            << QStringList {u"restore"_s, folder, u"--only"_s, u"IR:2"_s, u"p1"_s}
            << QStringList {u"restore"_s, folder, u"--only"_s, u"ir:02"_s, u"P01"_s}
            << fileManagement;
        QTest::newRow("restore --only a clone slot")
            << QStringList {u"restore"_s, folder, u"--only"_s, u"clone:1"_s}
            << QStringList {u"restore"_s, folder, u"--only"_s, u"clone:01"_s} << fileManagement;
        QTest::newRow("a short preset number")
            << QStringList {u"rename"_s, u"p3"_s, u"Short"_s}
            << QStringList {u"rename"_s, u"P03"_s, u"Short"_s} << fileManagement;
        QTest::newRow("a short slot number")
            << QStringList {u"rename"_s, u"CLONE:3"_s, u"Tone"_s}
            << QStringList {u"rename"_s, u"clone:03"_s, u"Tone"_s} << fileManagement;
        // After "--" a word that looks like an option is taken as the name; rename reads back
        // without the "--".
        QTest::newRow("a name after --")
            << QStringList {u"rename"_s, u"P08"_s, u"--"_s, u"--help"_s}
            << QStringList {u"rename"_s, u"P08"_s, u"--help"_s} << fileManagement;
        QTest::newRow("the verb after --")
            << QStringList {u"--"_s, u"delete"_s, u"ir:2"_s}
            << QStringList {u"delete"_s, u"ir:02"_s} << fileManagement;
        QTest::newRow("one preset named three ways is reset once")
            << QStringList {u"reset"_s, u"P03"_s, u"p3"_s, u"P003"_s, u"f1"_s}
            << QStringList {u"reset"_s, u"P03"_s, u"F01"_s} << fileManagement;
        QTest::newRow("export") << QStringList {u"export"_s, u"--skip-ir"_s, u"p1"_s,
                                                u"a2"_s,     u"--to"_s,      folder}
                                << QStringList {u"export"_s, u"P01"_s, u"A02"_s,
                                                u"--to"_s,   folder,   u"--skip-ir"_s}
                                << fileManagement;
        // In the read-back spelling, --all comes straight after the verb, ahead of --to.
        QTest::newRow("export --all")
            << QStringList {u"export"_s, u"--to"_s, folder, u"--skip-clone"_s, u"--all"_s}
            << QStringList {u"export"_s, u"--all"_s, u"--to"_s, folder, u"--skip-clone"_s}
            << fileManagement;
        // Import reads back with "--" before the file, although the typed words had none.
        QTest::newRow("import") << QStringList {u"import"_s, prst, u"--to"_s, u"p5"_s}
                                << QStringList {u"import"_s, u"--"_s, prst, u"--to"_s, u"P05"_s}
                                << fileManagement;
        QTest::newRow("import-ir")
            << QStringList {u"import-ir"_s, u"IR:4"_s, wav}
            << QStringList {u"import-ir"_s, u"ir:04"_s, wav} << fileManagement;
        QTest::newRow("import-clone")
            << QStringList {u"import-clone"_s, u"clone:02"_s, nam}
            << QStringList {u"import-clone"_s, u"clone:02"_s, nam} << fileManagement;
        QTest::newRow("firmware") << QStringList {u"firmware"_s, sourceFile(u"good.bin"_s)}
                                  << QStringList {u"firmware"_s, sourceFile(u"good.bin"_s)}
                                  << int(CliCommand::Needs::deviceOrUpdater);
        QTest::newRow("backup") << QStringList {u"backup"_s} << QStringList {u"backup"_s}
                                << fileManagement;
        QTest::newRow("backup --to")
            << QStringList {u"backup"_s, u"--to"_s, folder}
            << QStringList {u"backup"_s, u"--to"_s, folder} << fileManagement;
        // backups is the only row that needs nothing; the other rows need a device, file
        // management, or a device or the updater.
        QTest::newRow("backups needs no device")
            << QStringList {u"backups"_s, u"--in"_s, folder}
            << QStringList {u"backups"_s, u"--in"_s, folder} << int(CliCommand::Needs::nothing);
        QTest::newRow("restore --dry-run --only")
            << QStringList {u"restore"_s, u"--dry-run"_s, folder, u"--only"_s, u"p2"_s, u"a1"_s}
            << QStringList {u"restore"_s, folder, u"--only"_s, u"P02"_s, u"A01"_s, u"--dry-run"_s}
            << fileManagement;
        // Restore accepts the backup.json written in initTestCase as well as its folder.
        QTest::newRow("restore backup.json")
            << QStringList {u"restore"_s, folder + u"/backup.json"_s}
            << QStringList {u"restore"_s, folder + u"/backup.json"_s} << fileManagement;
    }

    // A successful parse has a command, an empty error and no help flag.
    void commands()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, command);
        QFETCH(int, needs);
        const CliParseResult parsed = parseCliCommand(words);
        // Must come before the dereferences below: on failure QVERIFY2 returns from the function,
        // and it reports the parser's own error.
        QVERIFY2(parsed.command, qPrintable(parsed.error));
        QVERIFY(parsed.error.isEmpty());
        QVERIFY(!parsed.help);
        QCOMPARE(parsed.command->words(), command);
        QCOMPARE(int(parsed.command->needs()), needs);
    }

    // Each error is compared as a whole string, so any change to a message's wording must be made
    // in these rows as well.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("error");

        const QString prst = sourceFile(u"good.prst"_s);
        const QString nam = sourceFile(u"good.nam"_s);

        QTest::newRow("nothing") << QStringList {} << u"no command given"_s;
        const QString folder = _folder.path();
        // Whether the folder exists is checked at parse time; "/none" under the temporary folder
        // is never created.
        QTest::newRow("backup into no folder")
            << QStringList {u"backup"_s, u"--to"_s, folder + u"/none"_s}
            << u"backup: the folder \""_s + folder + u"/none\" does not exist"_s;
        QTest::newRow("backup with an operand")
            << QStringList {u"backup"_s, folder}
            << u"backup: unexpected \""_s + folder + u"\"; give the folder with --to DIR"_s;
        QTest::newRow("backup --to twice")
            << QStringList {u"backup"_s, u"--to"_s, folder, u"--to"_s, folder}
            << u"backup: one --to DIR"_s;
        QTest::newRow("backups --in nothing")
            << QStringList {u"backups"_s, u"--in"_s} << u"backups: say where to look: --in DIR"_s;
        QTest::newRow("restore nothing")
            << QStringList {u"restore"_s}
            << u"restore: name one backup: its folder or its backup.json"_s;
        QTest::newRow("restore two")
            << QStringList {u"restore"_s, folder, folder}
            << u"restore: name one backup: its folder or its backup.json"_s;
        QTest::newRow("restore --only without labels")
            << QStringList {u"restore"_s, folder, u"--only"_s}
            << u"restore: which presets? Give labels after --only"_s;
        QTest::newRow("restore --only one preset twice")
            << QStringList {u"restore"_s, folder, u"--only"_s, u"p1"_s, u"P01"_s}
            << u"restore: \"P01\" is named twice"_s;
        QTest::newRow("restore a preset file")
            << QStringList {u"restore"_s, prst}
            << u"restore: \""_s + prst + u"\" is neither a backup folder nor its backup.json"_s;
        QTest::newRow("restore a missing manifest")
            << QStringList {u"restore"_s, folder + u"/none/backup.json"_s}
            << u"restore: cannot read \""_s + folder + u"/none/backup.json\": no such file"_s;
        // A lone "--" counts as no command at all, the same as an empty list.
        QTest::newRow("only --") << QStringList {u"--"_s} << u"no command given"_s;
        QTest::newRow("an option as the verb")
            << QStringList {u"--frob"_s} << u"unknown option \"--frob\""_s;
        QTest::newRow("an unknown verb")
            << QStringList {u"frob"_s} << u"unknown command \"frob\""_s;
        // For an unknown verb the unknown option is reported first, under the verb's name, rather
        // than the unknown verb.
        QTest::newRow("an unknown verb's option comes first")
            << QStringList {u"frob"_s, u"--x"_s}
            << u"frob: unknown option \"--x\" (put -- before a name or file that starts with '-')"_s;
        QTest::newRow("an option of another verb")
            << QStringList {u"rename"_s, u"P01"_s, u"--all"_s}
            << u"rename: unknown option \"--all\" (put -- before a name or file that starts with '-')"_s;
        QTest::newRow("rename without a label")
            << QStringList {u"rename"_s}
            << u"rename: which item? Give a label such as P03 or ir:02"_s;
        // These three rows fix the order of checks: with label "P3x", a missing name is reported
        // first, then an empty name, and only with a non-empty name the malformed label.
        QTest::newRow("the missing name comes before the label")
            << QStringList {u"rename"_s, u"P3x"_s}
            << u"rename: give the new name after the label"_s;
        QTest::newRow("the name comes before the label")
            << QStringList {u"rename"_s, u"P3x"_s, u""_s} << u"rename: the name is empty"_s;
        QTest::newRow("a malformed label") << QStringList {u"rename"_s, u"P3x"_s, u"A"_s}
                                           << u"unknown label \"P3x\""_s + labelHint;
        // Slot numbers run from 01 to 05, so slot 6 is an unknown label.
        QTest::newRow("slot 6") << QStringList {u"delete"_s, u"ir:6"_s}
                                << u"unknown label \"ir:6\""_s + labelHint;
        QTest::newRow("delete a preset")
            << QStringList {u"delete"_s, u"P01"_s}
            << u"delete: presets cannot be deleted; use reset to restore a preset"_s;
        // A slot that follows a valid preset is still refused by kind, not reported as an unknown
        // label.
        QTest::newRow("reset a slot after a preset")
            << QStringList {u"reset"_s, u"P01"_s, u"ir:01"_s}
            << u"reset: only presets can be reset; use delete to empty a slot"_s;
        QTest::newRow("export of a label twice")
            << QStringList {u"export"_s, u"P01"_s, u"p1"_s, u"--to"_s, _folder.path()}
            << u"export: \"p1\" is named twice"_s;
        // "x" is not a valid label, yet the missing folder is reported first.
        QTest::newRow("the folder before the labels")
            << QStringList {u"export"_s, u"x"_s, u"--to"_s, _folder.path() + u"/none"_s}
            << u"export: the folder \""_s + _folder.path() + u"/none\" does not exist"_s;
        QTest::newRow("import into a slot")
            << QStringList {u"import"_s, prst, u"--to"_s, u"ir:01"_s}
            << u"import: unknown label \"ir:01\""_s + labelHint;
        // With a known verb, a slot that is out of range or of the wrong kind gets a message
        // naming the valid range instead of the generic label hint.
        QTest::newRow("import-clone into slot 6")
            << QStringList {u"import-clone"_s, u"clone:6"_s, nam}
            << u"import-clone: \"clone:6\" is not a clone slot (clone:01 .. clone:05)"_s;
        QTest::newRow("import-ir into a clone slot")
            << QStringList {u"import-ir"_s, u"clone:1"_s, nam}
            << u"import-ir: \"clone:1\" is not an IR slot (ir:01 .. ir:05)"_s;
        QTest::newRow("import-ir --force twice")
            << QStringList {u"import-ir"_s, u"--force"_s, u"ir:1"_s, nam, u"--force"_s}
            << u"import-ir: --force given twice"_s;
        // The extension is checked only after the slot passes; a .nam file fails for import-ir.
        QTest::newRow("import-ir of a .nam file")
            << QStringList {u"import-ir"_s, u"ir:1"_s, nam}
            << u"import-ir: \""_s + nam + u"\" is not a .wav file"_s;
        QTest::newRow("status with an option")
            << QStringList {u"status"_s, u"--all"_s}
            << u"status: unknown option \"--all\" (put -- before a name or file that starts with '-')"_s;
    }

    // A failed parse carries no command and no help flag, only its error.
    void usageErrors()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        const CliParseResult parsed = parseCliCommand(words);
        QVERIFY(!parsed.command);
        QVERIFY(!parsed.help);
        QCOMPARE(parsed.error, error);
    }

    // Whatever follows it, "help" asks for the help.
    void help()
    {
        const CliParseResult parsed = parseCliCommand({u"help"_s, u"--frob"_s, u"x"_s});
        QVERIFY(parsed.help);
        QVERIFY(!parsed.command);
        QVERIFY(parsed.error.isEmpty());
    }

private:
    // Created with the test object and removed with it; every row shares this one folder, which
    // holds the backup.json from initTestCase.
    QTemporaryDir _folder;
};

BREVANE_TEST_GUILESS_MAIN(TestCliParse)

} // namespace tst_parse

#include "tst_parse.moc"
