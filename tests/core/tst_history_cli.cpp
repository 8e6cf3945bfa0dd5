// brevane-cli history and undo as a user runs them, each run a new process on
// one simulated device memory and one history: several programs recording at
// once lose nothing, an undo is refused when the device changed since unless
// --force, and undoing the undo brings the change back.
#include "test_main.h"

#include "cli_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

class TestHistoryCli : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _state;

    // Runs brevane-cli to its end with this test's state folder and the given arguments.
    CliRun cli(const QStringList &arguments) { return CliRun::run(_state->path(), arguments); }

    static QString historyFile()
    {
        // The history the tests delete and damage. The damaged-history test counts on the CLI
        // opening this same file.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + u"/Brevane/BrevaneManager/history.sqlite"_s;
    }

    QString presetLine(int position)
    {
        // Line `position` of the preset list, as "P03 Name". QList::value gives an empty string
        // when the list is shorter, so a missing line fails a comparison instead of crashing.
        return cli({u"list"_s, u"presets"_s}).lines.value(position);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(CliRun::program()).isExecutable(), "brevane-cli is not built");
    }

    void init()
    {
        // A new state folder per test gives the simulated device the same memory each time. The
        // history is removed below together with the -wal and -shm side files SQLite keeps in WAL
        // mode, so no entry from an earlier test comes back.
        _state = std::make_unique<QTemporaryDir>();
        QVERIFY(_state->isValid());
        // Each test starts with no history.
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(historyFile() + suffix);
    }

    void severalProgramsAtOnceLoseNoEntry()
    {
        // Four renames per round run as four processes at once, for three rounds: 12 operations
        // written to the one history while other programs hold it.
        const QStringList labels {u"P05"_s, u"P06"_s, u"P07"_s, u"P08"_s};
        constexpr int rounds = 3;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> runs;
            for (const QString &label : labels) {
                // QProcess is a QObject and cannot be copied or moved, so the vector holds
                // pointers.
                runs.push_back(std::make_unique<QProcess>());
                // start only launches the process. All four are running before the first is waited
                // for, which is what makes the writes overlap.
                CliRun::start(*runs.back(), _state->path(),
                              {u"rename"_s, label, label + u" r"_s + QString::number(round)});
            }
            for (const std::unique_ptr<QProcess> &run : runs) {
                const CliRun finished = CliRun::finish(*run);
                QVERIFY2(finished.exitCode == 0, qPrintable(finished.errors));
            }
        }
        const CliRun history = cli({u"history"_s});
        QCOMPARE(history.exitCode, 0);
        // 4 labels × 3 rounds = 12 lines, one per rename.
        QCOMPARE(history.lines.size(), labels.size() * rounds);
        QSet<QString> whats;
        for (const QString &line : history.lines) {
            // A history line has five tab-separated fields: field 2 is the model, field 3 the kind
            // and field 4 the description.
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fields.at(2), u"KTR7"_s);
            QCOMPARE(fields.at(3), u"preset-rename"_s);
            whats.insert(fields.at(4));
        }
        // Each label and round gives a different new name. So 12 distinct descriptions show that
        // no rename was lost or recorded in place of another.
        QCOMPARE(whats.size(), labels.size() * rounds);
    }

    void historyListsNewestFirst()
    {
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"First"_s}).exitCode, 0);
        QCOMPARE(cli({u"rename"_s, u"P04"_s, u"Second"_s}).exitCode, 0);
        const CliRun limited = cli({u"history"_s, u"--limit"_s, u"1"_s});
        QCOMPARE(limited.exitCode, 0);
        QCOMPARE(limited.lines.size(), 1);
        // --limit 1 keeps only the newest operation, whose line ends with its new name.
        QVERIFY2(limited.lines.first().endsWith(u"→ Second"_s), qPrintable(limited.lines.first()));

        const CliRun json = cli({u"history"_s, u"--json"_s});
        QCOMPARE(json.exitCode, 0);
        // --json prints one array across the output lines; joining them gives the document back.
        const QJsonArray array = QJsonDocument::fromJson(json.lines.join(u'\n').toUtf8()).array();
        QCOMPARE(array.size(), 2);
        // Ids grow with each write, so newest-first order shows as a falling id.
        QVERIFY(array.at(0).toObject().value(u"id"_s).toInteger()
                > array.at(1).toObject().value(u"id"_s).toInteger());
        QCOMPARE(array.at(0).toObject().value(u"port"_s).toString(), u"Cinder Deck"_s);
        QCOMPARE(array.at(0).toObject().value(u"entries"_s).toInt(), 1);

        // Exit code 2 is the usage refusal: a limit of 0, an id that is not a number, and an
        // unknown option.
        QCOMPARE(cli({u"history"_s, u"--limit"_s, u"0"_s}).exitCode, 2);
        QCOMPARE(cli({u"undo"_s, u"twelve"_s}).exitCode, 2);
        QCOMPARE(cli({u"undo"_s, u"--hard"_s}).exitCode, 2);
    }

    void undoIsRefusedWhenTheDeviceChangedSinceUnlessForced()
    {
        // A name of at most the ten bytes a rename carries comes back whole.
        const QString original = presetLine(2).mid(4);
        // A rename carries at most ten bytes, so only a name that short can be compared whole
        // after the undo. mid(4) drops the "P03 " in front.
        QVERIFY(!original.isEmpty() && original.toUtf8().size() <= 10);
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"Mine"_s}).exitCode, 0);
        // The newest line is this rename; its first tab field is the operation id.
        const qint64 id = cli({u"history"_s}).lines.value(0).section(u'\t', 0, 0).toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"Theirs"_s}).exitCode, 0);

        const CliRun refused = cli({u"undo"_s, QString::number(id)});
        // Exit 1: refused because the device changed. The message names the current name and the
        // way past the refusal, and the device keeps "Theirs".
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.errors.contains(u"Theirs"_s), qPrintable(refused.errors));
        QVERIFY2(refused.errors.contains(u"--force"_s), qPrintable(refused.errors));
        QCOMPARE(presetLine(2), u"P03 Theirs"_s);

        const CliRun forced = cli({u"undo"_s, QString::number(id), u"--force"_s});
        QCOMPARE(forced.exitCode, 0);
        // With --force the name from before the first rename comes back over the later change.
        QCOMPARE(presetLine(2), u"P03 "_s + original);

        // The undo is the newest operation: undo without an id takes it back.
        const CliRun redo = cli({u"undo"_s});
        // Exit 0 here shows that undoing an undo is not refused as a device change, since the
        // device still holds what the undo wrote.
        QVERIFY2(redo.exitCode == 0, qPrintable(redo.errors));
        QCOMPARE(presetLine(2), u"P03 Theirs"_s);
    }

    void undoWithNothingRecordedFails()
    {
        const CliRun run = cli({u"undo"_s});
        // Exit 1, not the usage code 2: the command is well formed but the history is empty.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"no operation"_s), qPrintable(run.errors));
    }

    void aDamagedHistoryIsKeptAsideAndTheCommandGoesOn()
    {
        // The folder may not exist before any run has made it.
        QVERIFY(QDir().mkpath(QFileInfo(historyFile()).absolutePath()));
        QFile file(historyFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of '#' are not an SQLite file, so the CLI has to treat the history as
        // damaged.
        file.write(QByteArray(4096, '#'));
        file.close();
        const CliRun run = cli({u"rename"_s, u"P09"_s, u"Still"_s});
        // The rename itself still succeeds and only reports that the history was kept aside.
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.errors.contains(u"kept aside"_s), qPrintable(run.errors));
        QCOMPARE(presetLine(8), u"P09 Still"_s);
        QCOMPARE(cli({u"history"_s}).lines.size(), 1);
        const QStringList aside = QDir(QFileInfo(historyFile()).absolutePath())
                                      .entryList({u"history.damaged-*"_s}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The aside file lies outside the temporary folder, and init removes only the history and
        // its side files. It is deleted here, or the next run would find two.
        QVERIFY(QFile::remove(QFileInfo(historyFile()).absolutePath() + u'/' + aside.first()));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestHistoryCli)
#include "tst_history_cli.moc"
