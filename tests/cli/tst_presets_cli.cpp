// brevane-cli export and import as a user runs them: the built program against
// the library stand-in, each run a new process, the simulated device memory in a
// temporary folder that outlives the runs.
#include "test_main.h"

#include "cli_run.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

namespace tst_presets_cli {

using namespace Qt::StringLiterals;
using TestFiles::readAll;

#ifdef Q_OS_UNIX
namespace {

// Every entry of a folder, hidden ones included, by name.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isTemporaryName(const QString &name)
{
    return name.startsWith(u'.') && name.endsWith(u".part"_s);
}

} // namespace
#endif

class TestPresetsCli : public QObject
{
    Q_OBJECT

private:
    QString _program;
    std::unique_ptr<QTemporaryDir> _state;
    std::unique_ptr<QTemporaryDir> _files;

    // devices: the simulated models (null: the default "Cinder Deck").
    CliRun cli(const QStringList &arguments, const char *devices = nullptr)
    {
        return CliRun::run(_state->path(), arguments, devices);
    }

    QString dir() const { return _files->path(); }

private Q_SLOTS:
    void initTestCase()
    {
        _program = CliRun::program();
        QVERIFY2(QFileInfo(_program).isExecutable(), qPrintable(_program + u" is not built"_s));
    }

    void init()
    {
        _state = std::make_unique<QTemporaryDir>();
        _files = std::make_unique<QTemporaryDir>();
        QVERIFY(_state->isValid());
        QVERIFY(_files->isValid());
    }

    void exportImportAcrossRuns()
    {
        // P03 holds a clone: it goes without it, with a warning.
        const CliRun exported = cli({u"export"_s, u"p03"_s, u"--to"_s, dir()});
        QCOMPARE(exported.exitCode, 0);
        const QString file = dir() + u"/P03-My Lead.prst"_s;
        QCOMPARE(exported.lines, QStringList({file, u"Export success"_s}));
        QVERIFY2(exported.errors.contains(u"contains Clone files"_s), qPrintable(exported.errors));

        const CliRun imported = cli({u"import"_s, file, u"--to"_s, u"P10"_s});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.lines.last(), u"Import success"_s);
        QVERIFY2(imported.errors.contains(u"contains Clone files"_s), qPrintable(imported.errors));

        // A later run finds it stored, and exports it byte for byte but its number.
        QCOMPARE(cli({u"list"_s, u"presets"_s}).lines.value(9), u"P10 My Lead"_s);
        const CliRun again = cli({u"export"_s, u"P10"_s, u"--to"_s, dir()});
        QCOMPARE(again.exitCode, 0);
        const QByteArray first = readAll(file);
        const QByteArray second = readAll(dir() + u"/P10-My Lead.prst"_s);
        QCOMPARE(second.size(), first.size());
        QCOMPARE(second.first(20), first.first(20)); // model name, reserved
        QCOMPARE(second.sliced(25), first.sliced(25));
        QCOMPARE(second.sliced(21, 4), QByteArray("\x09\0\0\0", 4));
    }

    void skipOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("labels"); // of the files written
        QTest::addColumn<QString>("outcome");

        QTest::newRow("IR preset with a warning")
            << QStringList {u"P01"_s, u"P02"_s} << 0 << QStringList {u"P01"_s, u"P02"_s}
            << u"Export success"_s;
        QTest::newRow("--skip-ir leaves it out")
            << QStringList {u"P01"_s, u"P02"_s, u"--skip-ir"_s} << 0 << QStringList {u"P01"_s}
            << u"Export success"_s;
        QTest::newRow("--skip-clone with nothing else") << QStringList {u"--skip-clone"_s, u"P03"_s}
                                                        << 1 << QStringList() << u"Export cancel"_s;
    }

    void skipOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, labels);
        QFETCH(QString, outcome);
        const CliRun run =
            cli(QStringList {u"export"_s} + arguments + QStringList {u"--to"_s, dir()});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.lines.value(run.lines.size() - 1), outcome);
        QStringList written;
        for (const QString &line : run.lines.first(run.lines.size() - 1))
            written << QFileInfo(line).fileName().first(3);
        QCOMPARE(written, labels);
        QCOMPARE(QDir(dir()).entryList(QDir::Files).size(), labels.size());
    }

    void exportAll()
    {
        const CliRun run = cli({u"export"_s, u"--all"_s, u"--skip-ir"_s, u"--to"_s, dir()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.last(), u"Export success"_s);
        // The seeded Cinder Deck has 20 presets with a user IR among its 100.
        QCOMPARE(QDir(dir()).entryList(QDir::Files).size(), 80);
        QCOMPARE(run.lines.size(), 81);
    }

#ifdef Q_OS_UNIX
    // An export stopped while it writes a file leaves no file under a final name:
    // the kernel ends the process at the file-size limit in the middle of its
    // first file (as kill -9 would), or refuses the write with the signal ignored.
    void stoppedExportLeavesNoFinalFile_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed while writing") << true;
        QTest::newRow("write refused") << false;
    }

    void stoppedExportLeavesNoFinalFile()
    {
        QFETCH(bool, killed);
        // The device memory is in place before the limit applies.
        QCOMPARE(cli({u"list"_s, u"presets"_s}).exitCode, 0);
        const auto limitFileSize = [killed] {
            if (!killed)
                ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit {64, 64}; // bytes; a preset file is longer
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
        const QStringList exportP01 {u"export"_s, u"P01"_s, u"--to"_s, dir()};
        CliRunOptions options;
        options.childSetup = limitFileSize;
        const CliRun stopped = CliRun::run(_state->path(), exportP01, nullptr, options);
        QCOMPARE(stopped.exitCode, killed ? -2 : 1);
        if (!killed)
            QCOMPARE(stopped.lines.value(stopped.lines.size() - 1), u"Export fail"_s);
        const QStringList left = entries(dir());
        for (const QString &name : left)
            QVERIFY2(isTemporaryName(name), qPrintable(name + u" carries a final name"_s));
        // Only the killed export leaves its (hidden) temporary file.
        QCOMPARE(left.size(), killed ? 1 : 0);
        QVERIFY(QDir(dir()).entryList({u"*.prst"_s}, QDir::Files | QDir::Hidden).isEmpty());

        // The next export takes the free name; a recent temporary file may be an
        // export at work and stays.
        const QString file = dir() + u"/P01-My Clean.prst"_s;
        const CliRun next = cli(exportP01);
        QCOMPARE(next.lines, QStringList({file, u"Export success"_s}));
        QCOMPARE(entries(dir()), QStringList(left) << u"P01-My Clean.prst"_s);

        // Untouched for longer than any export takes, it is stale: a later export removes it.
        for (const QString &name : left) {
            QFile temporary(dir() + u'/' + name);
            QVERIFY(temporary.open(QIODevice::ReadWrite));
            QVERIFY(temporary.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-11 * 60),
                                          QFileDevice::FileModificationTime));
        }
        const CliRun later = cli(exportP01);
        QCOMPARE(later.lines.value(0), dir() + u"/P01-My Clean(1).prst"_s);
        QCOMPARE(entries(dir()), QStringList({u"P01-My Clean(1).prst"_s, u"P01-My Clean.prst"_s}));
        QCOMPARE(readAll(dir() + u"/P01-My Clean(1).prst"_s), readAll(file));
    }
#endif

    void importMatchesSortedFilesToAscendingLabels()
    {
        QVERIFY(cli({u"export"_s, u"P01"_s, u"P04"_s, u"--to"_s, dir()}).exitCode == 0);
        const QStringList exported = QDir(dir()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(exported.size(), 2);
        // b.prst holds P01, a.prst holds P04; the labels come in any order.
        QVERIFY(QFile::rename(dir() + u'/' + exported[0], dir() + u"/b.prst"_s));
        QVERIFY(QFile::rename(dir() + u'/' + exported[1], dir() + u"/a.prst"_s));
        const CliRun run = cli({u"import"_s, dir() + u"/b.prst"_s, dir() + u"/a.prst"_s, u"--to"_s,
                                u"P30"_s, u"p20"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.last(), u"Import success"_s);
        const QStringList list = cli({u"list"_s, u"presets"_s}).lines;
        QCOMPARE(list.value(19), u"P20 "_s + list.value(3).sliced(4)); // a.prst, from P04
        QCOMPARE(list.value(29), u"P30 My Clean"_s); // b.prst, from P01
    }

    void refusedImports_data()
    {
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<int>("corrupt"); // byte to change, or -1
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("another model's file")
            << QByteArray("TONEKILN") << -1 << 1 << u"Import failed, please check file content"_s;
        QTest::newRow("a changed byte") << QByteArray("Cinder Deck") << 60 << 1
                                        << u"Import failed, please check file content"_s;
    }

    void refusedImports()
    {
        QFETCH(QByteArray, devices);
        QFETCH(int, corrupt);
        QFETCH(int, exitCode);
        QFETCH(QString, outcome);
        QCOMPARE(cli({u"export"_s, u"P01"_s, u"--to"_s, dir()}).exitCode, 0);
        const QString file = dir() + u"/P01-My Clean.prst"_s;
        if (corrupt >= 0) {
            QByteArray bytes = readAll(file);
            bytes[corrupt] = char(bytes.at(corrupt) ^ 0x01);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(bytes), bytes.size());
        }
        const QString before = cli({u"list"_s, u"presets"_s}, devices.constData()).lines.value(40);
        const CliRun run = cli({u"import"_s, file, u"--to"_s, u"P41"_s}, devices.constData());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.lines, QStringList {outcome});
        QVERIFY2(run.errors.contains(file), qPrintable(run.errors));
        QCOMPARE(cli({u"list"_s, u"presets"_s}, devices.constData()).lines.value(40), before);
    }

    // Nothing is sent and nothing written; the reason is on standard error.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");

        QTest::newRow("export without --to") << QStringList {u"export"_s, u"P01"_s} << u"--to"_s;
        QTest::newRow("export of nothing")
            << QStringList {u"export"_s, u"--to"_s, u"/tmp"_s} << u"which presets"_s;
        QTest::newRow("labels and --all")
            << QStringList {u"export"_s, u"--all"_s, u"P01"_s, u"--to"_s, u"/tmp"_s}
            << u"not both"_s;
        QTest::newRow("unknown option")
            << QStringList {u"export"_s, u"P01"_s, u"--force"_s, u"--to"_s, u"/tmp"_s}
            << u"--force"_s;
        QTest::newRow("import with one label for two files")
            << QStringList {u"import"_s, u"a.prst"_s, u"b.prst"_s, u"--to"_s, u"P01"_s}
            << u"2 files need 2 labels"_s;
        QTest::newRow("import without --to") << QStringList {u"import"_s, u"a.prst"_s} << u"--to"_s;
        QTest::newRow("not a preset label")
            << QStringList {u"export"_s, u"ir:01"_s, u"--to"_s, u"/tmp"_s} << u"unknown label"_s;
        QTest::newRow("not a folder")
            << QStringList {u"export"_s, u"P01"_s, u"--to"_s, u"/nonexistent/folder"_s}
            << u"the folder \"/nonexistent/folder\" does not exist"_s;
        QTest::newRow("wrong extension")
            << QStringList {u"import"_s, u"preset.PRST"_s, u"--to"_s, u"P01"_s}
            << u"Incorrect file type"_s;
        QTest::newRow("a label named twice")
            << QStringList {u"import"_s, u"a.prst"_s, u"b.prst"_s, u"--to"_s, u"P01"_s, u"p01"_s}
            << u"named twice"_s;
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
    }
};

BREVANE_TEST_GUILESS_MAIN(TestPresetsCli)

} // namespace tst_presets_cli

#include "tst_presets_cli.moc"
