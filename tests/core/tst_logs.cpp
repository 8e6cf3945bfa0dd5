/*
 * Tests the import log writer and the colour-tagged debug line. Each ImportFileLogger call returns
 * a future, and its line is appended to logs/tone_import.log under the application support path.
 * init empties the logs folder and pins the logger's clock to a fixed local time, so every stamp
 * is known in advance. cleanup hands the logger an empty clock so it goes back to real time. Most
 * tests wait only on the last call's future, which relies on lines being written in call order.
 * The later tests block the file or its folder and check that only the blocked lines are lost.
 */
#include "test_main.h"

#include "resource/app_identity.h"
#include "runtime/debug_log.h"
#include "runtime/import_file_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace tst_logs {

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// A local wall-clock time plus some microseconds, independent of the test machine's zone.
system_clock::time_point localTime(QDate date, QTime time, int extraMicros = 0)
{
    // Going through milliseconds and then adding microseconds keeps the sub-millisecond part:
    // 07:08:09.123 plus 456 µs is stamped 07:08:09.123456.
    const qint64 ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    return system_clock::time_point(milliseconds(ms)) + microseconds(extraMicros);
}

template<typename T> bool finished(const QFuture<T> &future)
{
    // Spins the event loop until the future is done, giving up after 5000 ms, so a stuck write
    // fails the QVERIFY instead of hanging the run.
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
}

} // namespace

class TestLogs : public QObject
{
    Q_OBJECT

    QString _base;
    QString logsFolder() const { return _base + u"/logs"_s; }
    QString logFile() const { return logsFolder() + u"/tone_import.log"_s; }

    QStringList logLines() const
    {
        // A file that cannot be opened, for instance one never written, yields an empty list,
        // which the comparisons then show as a mismatch.
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        // Drops the final newline so the last line does not produce an extra empty entry after the
        // split.
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.split(u'\n');
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Turns on test mode before the path is asked for, so applicationSupportPath resolves to a
        // test location instead of the user's real folder.
        QStandardPaths::setTestModeEnabled(true);
        setApplicationIdentity();
        _base = applicationSupportPath();
        QVERIFY(!_base.isEmpty());
        QVERIFY(_base.contains(u"BrevaneManager"_s));
    }

    void init()
    {
        // Each test starts with no log file and no logs folder, so appends from an earlier test
        // never show up.
        QDir(logsFolder()).removeRecursively();
        // Every line is stamped 2024-03-05T07:08:09.123 unless a test sets another clock.
        ImportFileLogger::setClock([] { return localTime({2024, 3, 5}, {7, 8, 9, 123}); });
    }

    void cleanup() { ImportFileLogger::setClock({}); }

    void debugLineCarriesTheLevelColour_data()
    {
        QTest::addColumn<DebugLogLevel>("level");
        QTest::addColumn<QString>("line");
        // The standard ANSI colours: 34 blue, 32 green, 33 yellow, 31 red, and 0 resets after the
        // text.
        QTest::newRow("info") << DebugLogLevel::info << u"\x1b[34mhello\x1b[0m"_s;
        QTest::newRow("success") << DebugLogLevel::success << u"\x1b[32mhello\x1b[0m"_s;
        QTest::newRow("warning") << DebugLogLevel::warning << u"\x1b[33mhello\x1b[0m"_s;
        QTest::newRow("error") << DebugLogLevel::error << u"\x1b[31mhello\x1b[0m"_s;
    }
    void debugLineCarriesTheLevelColour()
    {
        QFETCH(DebugLogLevel, level);
        QFETCH(QString, line);
        QCOMPARE(debugLogLine(u"hello"_s, level), line);
        debugLog(u"hello"_s, level); // prints only in developer builds; must not fail
    }

    void timestampHasMillisAndMicrosWhenNotZero_data()
    {
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("stamp");
        // A zero microsecond part prints milliseconds only, while any non-zero part prints six
        // digits: 1 µs gives .123001.
        QTest::newRow("no microseconds") << 0 << u"2024-03-05T07:08:09.123"_s;
        QTest::newRow("microseconds") << 456 << u"2024-03-05T07:08:09.123456"_s;
        QTest::newRow("one microsecond") << 1 << u"2024-03-05T07:08:09.123001"_s;
        // .123 s plus 877000 µs is exactly 1 s, so the stamp rolls over to 07:08:10.000.
        QTest::newRow("next second") << 877'000 << u"2024-03-05T07:08:10.000"_s;
    }
    void timestampHasMillisAndMicrosWhenNotZero()
    {
        QFETCH(int, micros);
        QFETCH(QString, stamp);
        QCOMPARE(ImportFileLogger::timestamp(localTime({2024, 3, 5}, {7, 8, 9, 123}, micros)),
                 stamp);
    }

    void linesInCallOrderWithoutWaiting()
    {
        // The Chinese text checks that lines are written and read back as UTF-8.
        ImportFileLogger::info(u"TcHelper.importSingleTc"_s, u"start 中文"_s);
        ImportFileLogger::warning(u"TcHelper.importSingleTc.convert"_s, u"slow"_s);
        // A clock change between calls affects only the lines logged after it.
        ImportFileLogger::setClock([] { return localTime({2024, 3, 5}, {7, 8, 9, 124}, 5); });
        const auto last = ImportFileLogger::error(u"DeviceDataProvider.importTc"_s, u"failed"_s);
        // Only the last future is awaited; the comparison below proves that the two earlier lines
        // were already written, in order.
        QVERIFY(finished(last));

        QCOMPARE(logLines(),
                 (QStringList {
                     u"[2024-03-05T07:08:09.123][INFO][TcHelper.importSingleTc] start 中文"_s,
                     u"[2024-03-05T07:08:09.123][WARN][TcHelper.importSingleTc.convert] slow"_s,
                     u"[2024-03-05T07:08:09.124005][ERROR][DeviceDataProvider.importTc] failed"_s,
                 }));
    }

    void manyLinesKeepTheirOrder()
    {
        QFuture<void> last;
        for (int i = 0; i < 50; ++i)
            last = ImportFileLogger::info(u"T"_s, QString::number(i));
        QVERIFY(finished(last));
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 50);
        for (int i = 0; i < 50; ++i)
            QVERIFY(lines.at(i).endsWith(u"[INFO][T] "_s + QString::number(i)));
    }

    void errorWithAndWithoutException()
    {
        ImportFileLogger::error(u"A.b"_s, u"plain"_s);
        // A third argument adds " | exception: " and the text after it.
        ImportFileLogger::error(u"A.b"_s, u"with"_s, u"disk full"_s);
        // A null exception string still adds the suffix, with nothing after it.
        QVERIFY(finished(ImportFileLogger::error(u"A.b"_s, u"empty"_s, QString())));
        QCOMPARE(logLines(),
                 (QStringList {
                     u"[2024-03-05T07:08:09.123][ERROR][A.b] plain"_s,
                     u"[2024-03-05T07:08:09.123][ERROR][A.b] with | exception: disk full"_s,
                     u"[2024-03-05T07:08:09.123][ERROR][A.b] empty | exception: "_s,
                 }));
    }

    void appendsToWhatIsThere()
    {
        QVERIFY(QDir().mkpath(logsFolder()));
        QFile file(logFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Stands for a line left by an earlier run; the logger must append after it rather than
        // truncate.
        file.write("earlier run\n");
        file.close();
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"next"_s)));
        QCOMPARE(logLines(),
                 (QStringList {u"earlier run"_s, u"[2024-03-05T07:08:09.123][INFO][A.b] next"_s}));
    }

    // The log file's place is taken by a folder: that line is lost, the chain goes on.
    void failedWriteIsSkipped()
    {
        // A directory now sits where the log file goes, so opening the file fails.
        QVERIFY(QDir().mkpath(logFile()));
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"lost"_s)));
        // Once the directory is gone, the next line can create the file again.
        QVERIFY(QDir(logFile()).removeRecursively());
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"kept"_s)));
        QCOMPARE(logLines(), (QStringList {u"[2024-03-05T07:08:09.123][INFO][A.b] kept"_s}));
    }

    // The "logs" folder cannot be made (a file holds its name): skipped as well.
    void unusableFolderIsSkipped()
    {
        QVERIFY(QDir().mkpath(_base));
        // An empty file named like the logs folder makes creating that folder fail.
        QFile blocker(logsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Not awaited; the awaited call after it is queued behind it, so both are done once it
        // finishes.
        ImportFileLogger::info(u"A.b"_s, u"lost"_s);
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"lost too"_s)));
        QVERIFY(QFile::remove(logsFolder()));
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"kept"_s)));
        QCOMPARE(logLines(), (QStringList {u"[2024-03-05T07:08:09.123][INFO][A.b] kept"_s}));
    }

    void deletedFoldersAreRecreated()
    {
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"one"_s)));
        // Removing the base as well checks that the logger rebuilds the whole path, not just the
        // last folder.
        QVERIFY(QDir(_base).removeRecursively()); // the logs folder and its parent
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"two"_s)));
        QCOMPARE(logLines(), (QStringList {u"[2024-03-05T07:08:09.123][INFO][A.b] two"_s}));
    }

    void logFilePathCreatesTheFolder()
    {
        // The path also arrives as a future, and the folder exists once it resolves.
        const QFuture<QString> path = ImportFileLogger::getLogFilePath();
        QVERIFY(finished(path));
        QCOMPARE(path.result(), logFile());
        QVERIFY(QFileInfo(logsFolder()).isDir());
    }

    void realClockStampsNow()
    {
        ImportFileLogger::setClock({});
        // One second of slack on each side covers a second boundary crossed during the write.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(finished(ImportFileLogger::info(u"A.b"_s, u"now"_s)));
        const QString line = logLines().value(0);
        // The stamp is the text between the opening '[' and the first ']'.
        const QString stamp = line.mid(1, line.indexOf(u']') - 1);
        // 23 characters is yyyy-MM-ddTHH:mm:ss.zzz; 26 adds the three microsecond digits.
        QVERIFY2(stamp.size() == 23 || stamp.size() == 26, qPrintable(stamp));
        // Only the first 23 characters are parsed, because ISODateWithMs reads milliseconds only.
        const QDateTime parsed = QDateTime::fromString(stamp.left(23), Qt::ISODateWithMs);
        QVERIFY(parsed.isValid());
        QVERIFY(parsed >= before && parsed <= QDateTime::currentDateTime().addSecs(1));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestLogs)

} // namespace tst_logs

#include "tst_logs.moc"
