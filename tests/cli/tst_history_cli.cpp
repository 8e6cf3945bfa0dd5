// brevane-cli history and undo as a user runs them, each run a new process on
// one simulated device memory and one history: several programs recording at
// once lose nothing, an undo is refused when the device changed since unless
// --force, and undoing the undo brings the change back.
#include "test_main.h"

#include "cli_run.h"

#include "test_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>


namespace tst_history_cli {

using namespace Qt::StringLiterals;

class TestHistoryCli : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _state;

    CliRun cli(const QStringList &arguments) { return CliRun::run(_state->path(), arguments); }

    static QString historyFile()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + u"/Brevane/BrevaneManager/history.sqlite"_s;
    }

    QString presetLine(int position)
    {
        return cli({u"list"_s, u"presets"_s}).lines.value(position);
    }

    QStringList presetLines() { return cli({u"list"_s, u"presets"_s}).lines; }

    // The newest operation's history line split at its tabs.
    QStringList newestOperation()
    {
        return cli({u"history"_s, u"--limit"_s, u"1"_s}).lines.value(0).split(u'\t');
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(CliRun::program()).isExecutable(), "brevane-cli is not built");
    }

    void init()
    {
        _state = std::make_unique<QTemporaryDir>();
        QVERIFY(_state->isValid());
        // Each test starts with no history.
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(historyFile() + suffix);
    }

    void severalProgramsAtOnceLoseNoEntry()
    {
        const QStringList labels {u"P05"_s, u"P06"_s, u"P07"_s, u"P08"_s};
        constexpr int rounds = 3;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> runs;
            for (const QString &label : labels) {
                runs.push_back(std::make_unique<QProcess>());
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
        QCOMPARE(history.lines.size(), labels.size() * rounds);
        QSet<QString> whats;
        for (const QString &line : history.lines) {
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fields.at(2), u"KTR7"_s);
            QCOMPARE(fields.at(3), u"preset-rename"_s);
            whats.insert(fields.at(4));
        }
        QCOMPARE(whats.size(), labels.size() * rounds);
    }

    void historyListsNewestFirst()
    {
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"First"_s}).exitCode, 0);
        QCOMPARE(cli({u"rename"_s, u"P04"_s, u"Second"_s}).exitCode, 0);
        const CliRun limited = cli({u"history"_s, u"--limit"_s, u"1"_s});
        QCOMPARE(limited.exitCode, 0);
        QCOMPARE(limited.lines.size(), 1);
        QVERIFY2(limited.lines.first().endsWith(u"→ Second"_s), qPrintable(limited.lines.first()));

        const CliRun json = cli({u"history"_s, u"--json"_s});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray array = QJsonDocument::fromJson(json.lines.join(u'\n').toUtf8()).array();
        QCOMPARE(array.size(), 2);
        QVERIFY(array.at(0).toObject().value(u"id"_s).toInteger()
                > array.at(1).toObject().value(u"id"_s).toInteger());
        QCOMPARE(array.at(0).toObject().value(u"port"_s).toString(), u"Cinder Deck"_s);
        QCOMPARE(array.at(0).toObject().value(u"entries"_s).toInt(), 1);

        QCOMPARE(cli({u"history"_s, u"--limit"_s, u"0"_s}).exitCode, 2);
        QCOMPARE(cli({u"undo"_s, u"twelve"_s}).exitCode, 2);
        QCOMPARE(cli({u"undo"_s, u"--hard"_s}).exitCode, 2);
    }

    void undoIsRefusedWhenTheDeviceChangedSinceUnlessForced()
    {
        // A name of at most the ten bytes a rename carries comes back whole.
        const QString original = presetLine(2).mid(4);
        QVERIFY(!original.isEmpty() && original.toUtf8().size() <= 10);
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"Mine"_s}).exitCode, 0);
        const qint64 id = cli({u"history"_s}).lines.value(0).section(u'\t', 0, 0).toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"Theirs"_s}).exitCode, 0);

        const CliRun refused = cli({u"undo"_s, QString::number(id)});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.errors.contains(u"Theirs"_s), qPrintable(refused.errors));
        QVERIFY2(refused.errors.contains(u"--force"_s), qPrintable(refused.errors));
        QCOMPARE(presetLine(2), u"P03 Theirs"_s);

        const CliRun forced = cli({u"undo"_s, QString::number(id), u"--force"_s});
        QCOMPARE(forced.exitCode, 0);
        QCOMPARE(presetLine(2), u"P03 "_s + original);

        // The undo is the newest operation: undo without an id takes it back.
        const CliRun redo = cli({u"undo"_s});
        QVERIFY2(redo.exitCode == 0, qPrintable(redo.errors));
        QCOMPARE(presetLine(2), u"P03 Theirs"_s);
    }

    void undoWithNothingRecordedFails()
    {
        const CliRun run = cli({u"undo"_s});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(u"no operation"_s), qPrintable(run.errors));
    }

    // A restore killed (as a crash or a power cut would stop it) at a random
    // point is in the history before its first preset is sent: the history shows
    // it unfinished, and undo puts back every preset it changed. Nothing
    // recorded means nothing was sent.
    void aRestoreKilledPartWayIsUndoneWhole()
    {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        const CliRun backup = cli({u"backup"_s, u"--to"_s, files.path()});
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.errors));
        const QString folder = backup.lines.value(0);
        // Twenty presets that differ from the backup: copies of one preset.
        QVERIFY(cli({u"export"_s, u"P10"_s, u"--to"_s, files.path()}).exitCode == 0);
        const QStringList exported = QDir(files.path()).entryList({u"*.prst"_s}, QDir::Files);
        QCOMPARE(exported.size(), 1);
        QStringList import {u"import"_s};
        QStringList labels;
        for (int i = 1; i <= 20; ++i) {
            const QString copy = files.path() + u"/copy"_s + QString::number(100 + i) + u".prst"_s;
            QVERIFY(QFile::copy(files.path() + u'/' + exported.first(), copy));
            import << copy;
            labels << u"P%1"_s.arg(i, 2, 10, QChar(u'0'));
        }
        const CliRun imported = cli(import + QStringList {u"--to"_s} + labels);
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.errors));
        const QStringList before = presetLines();
        QCOMPARE(before.value(0).mid(4), before.value(9).mid(4));

        constexpr int rounds = 5;
        int stopped = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess restore;
            CliRun::start(restore, _state->path(), {u"restore"_s, folder});
            QVERIFY(restore.waitForStarted());
            QTest::qWait(int(QRandomGenerator::global()->bounded(50, 700)));
            restore.kill();
            restore.waitForFinished();
            const QStringList newest = newestOperation();
            if (newest.value(3) != u"restore"_s) {
                // Not recorded: then nothing was sent.
                QCOMPARE(presetLines(), before);
                continue;
            }
            if (newest.value(4).startsWith(u"(stopped"_s))
                ++stopped;
            const CliRun undo = cli({u"undo"_s});
            QVERIFY2(undo.exitCode == 0, qPrintable(undo.errors + undo.lines.join(u'\n')));
            QVERIFY2(undo.lines.value(0).startsWith(u"undo of #"_s),
                     qPrintable(undo.lines.value(0)));
            QCOMPARE(presetLines(), before);
        }
        qInfo("%d of %d restores were stopped part way", stopped, rounds);
    }

    // Another program holding the history locked, or a history that can only be
    // read: the change is made, and the one who made it is told it is not in the
    // history; a later undo says which operation it puts back and that a change
    // since is not in the history, and goes on only when forced.
    void aHistoryThatCannotBeWrittenIsSaid_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("held by BEGIN EXCLUSIVE") << true;
        QTest::newRow("read-only file") << false;
    }

    void aHistoryThatCannotBeWrittenIsSaid()
    {
        QFETCH(bool, locked);
        if (!locked && !TestPlatform::permissionsStopWriting())
            QSKIP("root writes a read-only file all the same");
        QCOMPARE(cli({u"rename"_s, u"P03"_s, u"First"_s}).exitCode, 0);
        const QString third = presetLine(2);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
            db.setDatabaseName(historyFile());
            QVERIFY(db.open());
            QSqlQuery hold(db);
            if (locked)
                QVERIFY(hold.exec(u"BEGIN EXCLUSIVE"_s));
            else
                QVERIFY(QFile::setPermissions(historyFile(), QFile::ReadOwner | QFile::ReadUser));
            const CliRun rename = cli({u"rename"_s, u"P09"_s, u"Mine"_s});
            QCOMPARE(rename.exitCode, 0);
            QVERIFY2(rename.errors.contains(u"not in the history"_s), qPrintable(rename.errors));
            QVERIFY2(rename.errors.contains(historyFile()), qPrintable(rename.errors));
            QVERIFY2(rename.errors.contains(u"P09"_s), qPrintable(rename.errors));
            QCOMPARE(presetLine(8), u"P09 Mine"_s);
            if (locked)
                hold.exec(u"ROLLBACK"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"holder"_s);
        QFile::setPermissions(historyFile(), QFile::ReadOwner | QFile::WriteOwner);

        const CliRun undo = cli({u"undo"_s});
        QCOMPARE(undo.exitCode, 1);
        QVERIFY2(undo.lines.value(0).contains(u"P03"_s), qPrintable(undo.lines.join(u'\n')));
        QVERIFY2(undo.errors.contains(u"not in the history"_s) && undo.errors.contains(u"P09"_s),
                 qPrintable(undo.errors));
        QCOMPARE(presetLine(2), third);
        const CliRun forced = cli({u"undo"_s, u"--force"_s});
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.errors));
        QCOMPARE(presetLine(8), u"P09 Mine"_s);
    }

    // A history that cannot be opened is no empty history: history and undo
    // name it and why, and fail.
    void aHistoryThatCannotBeOpenedIsSaid_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a folder in its place") << u"folder"_s;
        QTest::newRow("mode 000") << u"mode"_s;
        QTest::newRow("read-only folder") << u"read-only folder"_s;
    }

    void aHistoryThatCannotBeOpenedIsSaid()
    {
        QFETCH(QString, how);
        if (how != u"folder"_s && !TestPlatform::permissionsStopReading())
            QSKIP("root opens files whatever their mode");
        const QString folder = QFileInfo(historyFile()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        if (how == u"folder"_s) {
            QVERIFY(QDir().mkpath(historyFile()));
        } else if (how == u"mode"_s) {
            QCOMPARE(cli({u"rename"_s, u"P03"_s, u"First"_s}).exitCode, 0);
            QVERIFY(QFile::setPermissions(historyFile(), {}));
        } else {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const CliRun history = cli({u"history"_s});
        const CliRun undo = cli({u"undo"_s});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(historyFile(), QFile::ReadOwner | QFile::WriteOwner);
        QDir(historyFile()).removeRecursively();
        for (const CliRun &run : {history, undo}) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.errors.contains(u"cannot be opened"_s), qPrintable(run.errors));
            QVERIFY2(run.errors.contains(historyFile()), qPrintable(run.errors));
        }
        QVERIFY(history.lines.isEmpty());
    }

    // The name the device keeps is what the command, the list and the history
    // report; undo puts back the whole earlier name, sending the preset whole
    // where the rename request cannot carry it ("Night Swell" is 11 bytes).
    void aRenameReportsTheKeptNameAndItsUndoPutsTheWholeNameBack()
    {
        QCOMPARE(presetLine(4), u"P05 Night Swell"_s);
        const CliRun rename = cli({u"rename"_s, u"P05"_s, u"Big Solo Lead Boost"_s});
        QCOMPARE(rename.exitCode, 0);
        QCOMPARE(rename.lines.value(0), u"P05 renamed to \"Big Solo L\""_s);
        QCOMPARE(presetLine(4), u"P05 Big Solo L"_s);
        QVERIFY2(newestOperation().value(4).endsWith(u"→ Big Solo L"_s),
                 qPrintable(newestOperation().join(u' ')));
        const CliRun undo = cli({u"undo"_s});
        QVERIFY2(undo.exitCode == 0, qPrintable(undo.errors));
        QCOMPARE(presetLine(4), u"P05 Night Swell"_s);
    }

    // A factory preset is written only when confirmed: its user preset's Reset
    // returns to it.
    void writingAFactoryPresetNeedsForce()
    {
        const CliRun refused = cli({u"rename"_s, u"F03"_s, u"Mine"_s});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.errors.contains(u"Reset of P03"_s), qPrintable(refused.errors));
        QVERIFY2(refused.errors.contains(u"--force"_s), qPrintable(refused.errors));
        QCOMPARE(presetLine(52), u"F03 Blue Drive"_s);
        QCOMPARE(cli({u"rename"_s, u"F03"_s, u"Mine"_s, u"--force"_s}).exitCode, 0);
        QCOMPARE(presetLine(52), u"F03 Mine"_s);
    }

    void aDamagedHistoryIsKeptAsideAndTheCommandGoesOn()
    {
        QVERIFY(QDir().mkpath(QFileInfo(historyFile()).absolutePath()));
        QFile file(historyFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '#'));
        file.close();
        const CliRun run = cli({u"rename"_s, u"P09"_s, u"Still"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.errors.contains(u"kept aside"_s), qPrintable(run.errors));
        QCOMPARE(presetLine(8), u"P09 Still"_s);
        QCOMPARE(cli({u"history"_s}).lines.size(), 1);
        const QStringList aside = QDir(QFileInfo(historyFile()).absolutePath())
                                      .entryList({u"history.damaged-*"_s}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFile::remove(QFileInfo(historyFile()).absolutePath() + u'/' + aside.first()));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestHistoryCli)

} // namespace tst_history_cli

#include "tst_history_cli.moc"
