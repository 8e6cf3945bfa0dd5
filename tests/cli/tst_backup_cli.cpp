// brevane-cli backup, backups and restore as a user runs them: the built
// program against the library stand-in, each run a new process, the simulated
// device memory in a temporary folder that outlives the runs.
#include "test_main.h"

#include "cli_run.h"
#include "source_tree.h"
#include "test_files.h"
#include "wav_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tst_backup_cli {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using TestFiles::writeFile;

// init gives every test new temporary folders. State written by one command run is seen by later
// runs in the same test, and never by another test.
class TestBackupCli : public QObject
{
    Q_OBJECT

private:
    // _state is the folder every cli run shares for the simulated device memory. _files holds
    // backups and sample files.
    std::unique_ptr<QTemporaryDir> _state;
    std::unique_ptr<QTemporaryDir> _files;

    CliRun cli(const QStringList &arguments, const char *devices = nullptr)
    {
        // Each call starts a new process on the shared state folder.
        return CliRun::run(_state->path(), arguments, devices);
    }

    QString dir() const { return _files->path(); }

    // Backs the default device up into the test's folder; its folder.
    QString backUp()
    {
        const CliRun run = cli({u"backup"_s, u"--to"_s, dir()});
        // A backup counts only with exit code 0 and exactly one printed line, the folder.
        // Otherwise the errors are logged and an empty string is returned, which callers check
        // with isEmpty.
        if (run.exitCode != 0 || run.lines.size() != 1) {
            qWarning("%s", qPrintable(run.errors));
            return {};
        }
        return run.lines.first();
    }

    QString presetLine(int position)
    {
        // value returns an empty string past the end of the list; position 1 is P02.
        return cli({u"list"_s, u"presets"_s}).lines.value(position);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test runs the built program, so a missing or non-executable binary stops the whole
        // case before any test runs.
        QVERIFY2(QFileInfo(CliRun::program()).isExecutable(), "brevane-cli is not built");
    }

    void init()
    {
        _state = std::make_unique<QTemporaryDir>();
        _files = std::make_unique<QTemporaryDir>();
        QVERIFY(_state->isValid());
        QVERIFY(_files->isValid());
    }

    // On a terminal the progress is one line rewritten in place.
    void progressGoesToATerminalOnly()
    {
        CliRunOptions options;
        options.terminal = true;
        const CliRun run =
            CliRun::run(_state->path(), {u"backup"_s, u"--to"_s, dir()}, nullptr, options);
        QCOMPARE(run.exitCode, 0);
        // On a terminal each progress line starts with a carriage return and an erase-line escape,
        // so it overwrites the one before.
        QVERIFY2(run.errors.contains(u"\r\x1b[2KWriting the backup 1/"_s), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(u"Cinder Deck 20"_s), qPrintable(run.errors));
    }

    void backupPrintsItsFolderAndListsIt()
    {
        const CliRun run = cli({u"backup"_s, u"--to"_s, dir()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        const QString folder = run.lines.first();
        // The single output line is the new folder, created directly inside the --to folder.
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(dir()).absoluteFilePath());
        QVERIFY(QFileInfo(folder).fileName().startsWith(u"Cinder Deck 20"_s));
        QVERIFY(QFileInfo::exists(folder + u"/backup.json"_s));
        // Standard error is no terminal here: no progress lines.
        QVERIFY2(!run.errors.contains(u"Writing the backup"_s), qPrintable(run.errors));

        // No device needed to list them.
        const CliRun listed = cli({u"backups"_s, u"--in"_s, dir()}, "");
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.lines.size(), 1);
        // Listing fields are tab-separated: folder, model code, an ISO date and a number equal to
        // the folder's file count minus one.
        const QStringList fields = listed.lines.first().split(u'\t');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), folder);
        QCOMPARE(fields.at(1), u"KTR7"_s);
        QVERIFY(QDateTime::fromString(fields.at(2), Qt::ISODate).isValid());
        QCOMPARE(fields.at(3).toInt(), int(QDir(folder).entryList(QDir::Files).size() - 1));
    }

    void theDefaultPlaceIsSharedByBackupAndBackups()
    {
        // Without --to the backup goes to a fixed place outside the temporary folders, so the test
        // removes it at the end.
        const CliRun run = cli({u"backup"_s});
        QCOMPARE(run.exitCode, 0);
        const QString folder = run.lines.value(0);
        QVERIFY2(folder.contains(u"/Brevane/BrevaneManager/backups/Cinder Deck "_s),
                 qPrintable(folder));
        const CliRun listed = cli({u"backups"_s}, "");
        QCOMPARE(listed.exitCode, 0);
        QVERIFY(!listed.lines.isEmpty());
        QCOMPARE(listed.lines.first().section(u'\t', 0, 0), folder);
        QVERIFY(QDir(folder).removeRecursively());
    }

    void restoreSendsWhatDiffers()
    {
        const QString folder = backUp();
        QVERIFY(!folder.isEmpty());
        // mid(4) drops "P02 " and keeps the preset's own name.
        const QString original = presetLine(1).mid(4);
        QCOMPARE(cli({u"rename"_s, u"P02"_s, u"Other Name"_s}).exitCode, 0);

        // The dry run prints each differing preset as current -> backed up and changes nothing on
        // the device.
        const CliRun dry = cli({u"restore"_s, folder, u"--dry-run"_s});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.lines, QStringList {u"P02: \"Other Name\" -> \""_s + original + u'"'});
        QCOMPARE(presetLine(1), u"P02 Other Name"_s);

        // Both the folder and its backup.json are accepted as the restore argument.
        const CliRun restored = cli({u"restore"_s, folder + u"/backup.json"_s});
        QCOMPARE(restored.exitCode, 0);
        QCOMPARE(restored.lines.value(0), u"restored: P02"_s);
        QCOMPARE(presetLine(1), u"P02 "_s + original);

        // A second restore finds nothing that differs, says so and still exits 0.
        const CliRun again = cli({u"restore"_s, folder});
        QCOMPARE(again.exitCode, 0);
        QVERIFY(again.lines.contains(u"Nothing to send: the device holds the backup's presets"_s));
    }

    // An IR slot whose source file the backup keeps is put back from it, listed
    // by a dry run, chosen with --only, as one operation that one undo takes back.
    void restorePutsAnIrSlotBackFromItsSource()
    {
        const QString wav = dir() + u"/MyCab.wav"_s;
        QVERIFY(writeFile(wav, WavBuilder::mono24(WavBuilder::ramp(100, 77))));
        // The IR is imported before the backup, so the backup keeps its source file under
        // sources/, named after slot and file.
        QCOMPARE(cli({u"import-ir"_s, u"ir:02"_s, wav}).exitCode, 0);
        const QString folder = backUp();
        QVERIFY(!folder.isEmpty());
        const QString source = folder + u"/sources/IR 02 - MyCab.wav"_s;
        QVERIFY(QFileInfo(source).isFile());
        // Emptying the IR slot and renaming P02 make two differences, so the --only run can be
        // seen to restore just one of them.
        QCOMPARE(cli({u"delete"_s, u"ir:02"_s}).exitCode, 0);
        QCOMPARE(cli({u"rename"_s, u"P02"_s, u"Other Name"_s}).exitCode, 0);

        const CliRun dry = cli({u"restore"_s, folder, u"--dry-run"_s});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.lines.contains(u"ir:02: (empty) -> \"MyCab\" (from "_s + source + u')'),
                 qPrintable(dry.lines.join(u'\n')));
        QCOMPARE(cli({u"list"_s, u"irs"_s}).lines.value(1), u"ir:02 (empty)"_s);

        const CliRun only = cli({u"restore"_s, folder, u"--only"_s, u"ir:02"_s});
        QVERIFY2(only.exitCode == 0, qPrintable(only.errors));
        QCOMPARE(only.lines.value(0), u"restored: ir:02"_s);
        QCOMPARE(cli({u"list"_s, u"irs"_s}).lines.value(1), u"ir:02 MyCab"_s);
        QCOMPARE(presetLine(1), u"P02 Other Name"_s); // not chosen

        // One operation of one entry; its undo empties the slot again.
        const CliRun history = cli({u"history"_s, u"--limit"_s, u"1"_s});
        QVERIFY2(history.lines.value(0).contains(u"\trestore\t"_s),
                 qPrintable(history.lines.value(0)));
        // The undo takes back the whole restore operation at once.
        QCOMPARE(cli({u"undo"_s}).exitCode, 0);
        QCOMPARE(cli({u"list"_s, u"irs"_s}).lines.value(1), u"ir:02 (empty)"_s);

        // A source file that is a link is refused, named.
        const QString elsewhere = dir() + u"/elsewhere.wav"_s;
        // The moved file stays readable through the link, so the refusal comes from the link
        // itself and not from missing data.
        QVERIFY(QFile::rename(source, elsewhere));
        QVERIFY(QFile::link(elsewhere, source));
        const CliRun linked = cli({u"restore"_s, folder});
        QCOMPARE(linked.exitCode, 1);
        QVERIFY2(linked.errors.contains(source + u": a symbolic link"_s),
                 qPrintable(linked.errors));
        QCOMPARE(cli({u"list"_s, u"irs"_s}).lines.value(1), u"ir:02 (empty)"_s);
    }

    // A clone slot comes back from the tone model the backup keeps, converted
    // again into the record the import stored, in the restore's one operation.
    void restoreConvertsACloneSlotBackFromItsModel()
    {
        const QString nam = SourceTree::path(u"examples/nam/tiny_linear.nam"_s);
        QCOMPARE(cli({u"import-clone"_s, u"clone:02"_s, nam}).exitCode, 0);
        // The clone record is read from the state folder right after import, so the restored
        // record can be compared with it byte for byte.
        const QByteArray imported = storedCloneRecord(_state->path(), 1);
        QVERIFY(!imported.isEmpty());
        const QString folder = backUp();
        QVERIFY(!folder.isEmpty());
        const QString source = folder + u"/sources/Clone 02 - tiny_linear.nam"_s;
        QVERIFY(QFileInfo(source).isFile());
        QCOMPARE(cli({u"delete"_s, u"clone:02"_s}).exitCode, 0);
        QCOMPARE(cli({u"list"_s, u"clones"_s}).lines.value(1), u"clone:02 (empty)"_s);

        const CliRun dry = cli({u"restore"_s, folder, u"--dry-run"_s});
        QCOMPARE(dry.exitCode, 0);
        // The expected slot name "tiny_linea" is the first ten characters of the model's file
        // name.
        QVERIFY2(
            dry.lines.contains(u"clone:02: (empty) -> \"tiny_linea\" (from "_s + source + u')'),
            qPrintable(dry.lines.join(u'\n')));
        QCOMPARE(cli({u"list"_s, u"clones"_s}).lines.value(1), u"clone:02 (empty)"_s);

        const CliRun only = cli({u"restore"_s, folder, u"--only"_s, u"clone:02"_s});
        QVERIFY2(only.exitCode == 0, qPrintable(only.errors));
        QCOMPARE(only.lines.value(0), u"restored: clone:02"_s);
        QCOMPARE(cli({u"list"_s, u"clones"_s}).lines.value(1), u"clone:02 tiny_linea"_s);
        QCOMPARE(storedCloneRecord(_state->path(), 1), imported);

        const CliRun history = cli({u"history"_s, u"--limit"_s, u"1"_s});
        QVERIFY2(history.lines.value(0).contains(u"\trestore\t"_s),
                 qPrintable(history.lines.value(0)));
        QCOMPARE(cli({u"undo"_s}).exitCode, 0);
        QCOMPARE(cli({u"list"_s, u"clones"_s}).lines.value(1), u"clone:02 (empty)"_s);
    }

    void restoreRefuses_data()
    {
        // Three refusals: a preset file whose checksum no longer matches, a label the backup does
        // not hold, and an IR slot with no kept source file. Each must send nothing.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("a changed byte") << u"byte"_s << QStringList() << u".prst: its sha256"_s;
        QTest::newRow("a label not in the backup")
            << QString() << QStringList {u"--only"_s, u"P77"_s}
            << u"P77: no such preset in this backup"_s;
        QTest::newRow("an IR slot without a source file")
            << QString() << QStringList {u"--only"_s, u"ir:03"_s}
            << u"ir:03: the backup holds no source file for this IR slot"_s;
    }

    void restoreRefuses()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        const QString folder = backUp();
        QVERIFY(!folder.isEmpty());
        // The rename makes P01 differ, so a restore that went ahead would change it; the last
        // check shows that it did not.
        QCOMPARE(cli({u"rename"_s, u"P01"_s, u"Other Name"_s}).exitCode, 0);
        if (damage == u"byte"_s) {
            const QString file = QDir(folder).entryInfoList({u"P01-*.prst"_s}).value(0).filePath();
            QByteArray bytes = readAll(file);
            QVERIFY(!bytes.isEmpty());
            // Flipping the lowest bit of one byte changes the content but not the size, so only
            // the hash check can notice it.
            bytes[25] = char(bytes.at(25) ^ 1);
            QVERIFY(writeFile(file, bytes));
        }
        const CliRun run = cli(QStringList {u"restore"_s, folder} + extra);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(run.errors.contains(u"nothing was sent"_s));
        QCOMPARE(presetLine(0), u"P01 Other Name"_s);
    }

    void aRestoreOfAnotherModelIsRefused()
    {
        const QString folder = backUp();
        QVERIFY(!folder.isEmpty());
        // Naming a different model as the connected device makes it differ from the backup's
        // model.
        const CliRun run = cli({u"restore"_s, folder}, "TONEKILN");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"a backup of \"Cinder Deck\" cannot go into \"TONEKILN\""_s),
                 qPrintable(run.errors));
    }

    void usageErrorsExitTwo()
    {
        // Exit code 2 marks usage errors: restore without a folder, and backup into a folder that
        // does not exist.
        QCOMPARE(cli({u"restore"_s}).exitCode, 2);
        QCOMPARE(cli({u"backup"_s, u"--to"_s, dir() + u"/none"_s}).exitCode, 2);
        QCOMPARE(cli({u"restore"_s, dir()}).exitCode, 2); // no backup.json there
    }
};

BREVANE_TEST_GUILESS_MAIN(TestBackupCli)

} // namespace tst_backup_cli

#include "tst_backup_cli.moc"
