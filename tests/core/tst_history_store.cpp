// The history database on its own: a damaged file is kept aside and a new
// history works; a file that cannot be opened otherwise and a newer schema are
// left alone; two connections on two threads writing at once lose nothing; the
// oldest operations go past the limits.
#include "test_main.h"

#include "history/history_store.h"

#include "resource/localizations.h"
#include "test_files.h"
#include "utils/sp_utils.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tst_history_store {

using namespace Qt::StringLiterals;

namespace {

// Builds an operation on port Cinder Deck with `entries` entries. Entry i sits at position i with
// label P0<i+1> and takes `what` as its new name. Its before and after contents are `contentBytes`
// of 'b' and 'a', so each entry carries 2 × contentBytes bytes of content.
HistoryOperation operation(const QString &what, int entries = 1, qsizetype contentBytes = 16)
{
    HistoryOperation op;
    op.time = QDateTime::currentDateTimeUtc();
    op.model = u"KTR7"_s;
    op.port = u"Cinder Deck"_s;
    op.firmware = u"V1.2.0"_s;
    op.kind = u"preset-import"_s;
    op.what = what;
    for (int i = 0; i < entries; ++i) {
        HistoryEntry entry;
        entry.position = i;
        entry.label = u"P0"_s + QString::number(i + 1);
        entry.nameBefore = u"Before"_s;
        entry.nameAfter = what;
        entry.before = QByteArray(contentBytes, 'b');
        entry.after = QByteArray(contentBytes, 'a');
        entry.beforeKnown = entry.afterKnown = true;
        op.entries << entry;
    }
    return op;
}

QStringList damagedFiles(const QString &folder)
{
    // Matches only kept-aside histories, so the live history.sqlite and its side files do not
    // count.
    return QDir(folder).entryList({u"history.damaged-*.sqlite"_s}, QDir::Files);
}

// A real history whose pages past the first are overwritten.
QByteArray damagedDatabase(const QString &scratch)
{
    {
        // 40 operations of 4 entries, each with 2000-byte before and after contents: 640 000
        // bytes, so the database spans many pages past the first. The store closes at the end of
        // the block, before the file is touched again.
        HistoryStore store(scratch);
        for (int i = 0; i < 40; ++i)
            store.write(operation(u"x"_s, 4, 2000), {});
    }
    // Put everything into the main file, then spoil it.
    {
        const QString name = u"checkpoint"_s;
        {
            // The QSqlDatabase handle lives in its own block so no copy is alive when
            // removeDatabase runs; Qt warns about a connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(scratch);
            db.open();
            // TRUNCATE copies the write-ahead log into the main file and empties the log, and
            // DELETE mode stops using one. So the bytes read below are the whole database.
            QSqlQuery(db).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
            QSqlQuery(db).exec(u"PRAGMA journal_mode=DELETE"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QByteArray bytes = TestFiles::readAll(scratch);
    // From offset 4096 every seventh byte becomes 0xA5. The first page with its header stays
    // readable so the file still opens, and the damage surfaces only when later pages are read.
    for (qsizetype i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5);
    return bytes;
}

} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT

private:
    // A new folder per test, so each test starts with no history file.
    std::unique_ptr<QTemporaryDir> _dir;
    QString path() const { return _dir->filePath(u"history.sqlite"_s); }

private Q_SLOTS:
    // The notices below are matched against English phrases.
    void initTestCase() { ZkLocalizations::load(u"en"_s); }
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
    }

    void aNewFileGetsTheSchema()
    {
        HistoryStore store(path());
        QVERIFY(store.isOpen());
        // A file that did not exist opens without a notice.
        QVERIFY(store.notices().isEmpty());
        // write returns the new operation's id. Later tests rely on it returning 0 when nothing
        // was written.
        const qint64 id = store.write(operation(u"First"_s, 2), {});
        QVERIFY(id > 0);
        const std::optional<HistoryOperation> loaded = store.load(id);
        QVERIFY(loaded);
        QCOMPARE(loaded->what, u"First"_s);
        QCOMPARE(loaded->entries.size(), 2);
        // Entry 1 comes back with its 16 bytes of 'a' and its label P02.
        QCOMPARE(loaded->entries.at(1).after, QByteArray(16, 'a'));
        QCOMPARE(loaded->entries.at(1).label, u"P02"_s);
    }

    void entriesComeWithoutTheirContentsWhenAsked()
    {
        HistoryStore store(path());
        HistoryOperation written = operation(u"Texts"_s, 2);
        // Only the second entry gets a source file and bytes, to show that these are left out too.
        written.entries[1].sourceFile = u"/music/Room.wav"_s;
        written.entries[1].sourceBytes = QByteArray(64, 's');
        const qint64 id = store.write(written, {});
        QVERIFY(id > 0);
        const std::optional<HistoryOperation> full = store.load(id);
        // Contents::left loads the operation without its stored bytes; every other field must
        // match the full load.
        const std::optional<HistoryOperation> texts = store.load(id, HistoryStore::Contents::left);
        QVERIFY(full && texts);
        QCOMPARE(full->entries.at(1).sourceBytes, QByteArray(64, 's'));
        QCOMPARE(texts->what, full->what);
        QCOMPARE(texts->entries.size(), full->entries.size());
        for (qsizetype i = 0; i < full->entries.size(); ++i) {
            const HistoryEntry &all = full->entries.at(i);
            const HistoryEntry &text = texts->entries.at(i);
            QCOMPARE(text.id, all.id);
            QCOMPARE(text.position, all.position);
            QCOMPARE(historyEntryText(text), historyEntryText(all));
            QCOMPARE(text.contentChanged, all.contentChanged);
            QCOMPARE(text.beforeKnown, all.beforeKnown);
            QCOMPARE(text.afterKnown, all.afterKnown);
            // The full load did carry contents, so their absence in the lighter load comes from
            // the mode and not from empty entries.
            QVERIFY(!all.before.isEmpty() && !all.after.isEmpty());
            QVERIFY(text.before.isEmpty());
            QVERIFY(text.after.isEmpty());
            QVERIFY(text.sourceBytes.isEmpty());
        }
    }

    void aDamagedFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a database") << QByteArray(8192, 'x');
        QTest::newRow("a text file") << QByteArray("history\n");
        // An empty row stands for a real database with damaged pages, built in the test because it
        // needs the store.
        QTest::newRow("damaged pages") << QByteArray();
    }

    void aDamagedFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        // Opening a real database file sets its header's journal mode; the rest
        // of what is kept aside is the damaged file.
        qsizetype compareFrom = 0;
        if (bytes.isEmpty()) {
            bytes = damagedDatabase(_dir->filePath(u"scratch.sqlite"_s));
            // A real SQLite file's first 100 bytes are its header, which opening rewrites, so only
            // the rest is compared. The other rows are not databases and are compared whole.
            compareFrom = 100;
        }
        QVERIFY(!bytes.isEmpty());
        QVERIFY(TestFiles::writeFile(path(), bytes));

        qint64 id = 0;
        QStringList notices;
        {
            // The store closes at the end of this block, so the new history is on disk before it
            // is opened again below.
            HistoryStore store(path());
            id = store.write(operation(u"After"_s), {});
            // Damage deep inside shows only when a page is read: the write
            // found it, kept the file aside and wrote into a new history.
            notices = store.notices();
        }
        QVERIFY(id > 0);
        // Exactly one notice, naming the file the damaged history was moved to.
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(u"kept aside"_s), qPrintable(notices.first()));
        const QStringList aside = damagedFiles(_dir->path());
        QCOMPARE(aside.size(), 1);
        QVERIFY(notices.first().contains(aside.first()));
        const QByteArray keptAside = TestFiles::readAll(_dir->filePath(aside.first()));
        // The kept file has the damaged file's size: it was moved, not rebuilt.
        QCOMPARE(keptAside.size(), bytes.size());
        QCOMPARE(keptAside.sliced(compareFrom), bytes.sliced(compareFrom));

        HistoryStore again(path());
        // Opening the new history again gives no notice; it holds only the operation written after
        // the move.
        QVERIFY(again.notices().isEmpty());
        const QList<HistoryOperation> listed = again.list();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().what, u"After"_s);
    }

    void onlyDamageMovesAFileAside_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("damage");
        // Each row gives an SQLite result code as text, named by the row. Only the damage codes,
        // the extended corrupt-index code among them, move a file aside; the other codes, an empty
        // string and a string that is not a number do not.
        QTest::newRow("corrupt") << u"11"_s << true;
        QTest::newRow("corrupt index") << u"779"_s << true;
        QTest::newRow("not a database") << u"26"_s << true;
        QTest::newRow("cannot open") << u"14"_s << false;
        QTest::newRow("no permission") << u"3"_s << false;
        QTest::newRow("busy") << u"5"_s << false;
        QTest::newRow("read-only") << u"8"_s << false;
        QTest::newRow("read error") << u"266"_s << false;
        QTest::newRow("disk full") << u"13"_s << false;
        QTest::newRow("no code") << QString() << false;
        QTest::newRow("not a number") << u"x11"_s << false;
    }

    void onlyDamageMovesAFileAside()
    {
        QFETCH(QString, code);
        QFETCH(bool, damage);
        QCOMPARE(HistoryStore::isDamage(code), damage);
    }

    // A process that has no file handles left (the CLI next to the window, say)
    // cannot open the history: the window's live file stays where it is.
    void aFileThatCannotBeOpenedIsLeftInPlace()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("no limit on open files that a process can lower for itself");
#else
        {
            // A history with one operation, whose bytes must be unchanged after the failed open.
            HistoryStore store(path());
            QVERIFY(store.write(operation(u"Kept"_s), {}) > 0);
        }
        const QByteArray bytes = TestFiles::readAll(path());
        QVERIFY(!bytes.isEmpty());

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        // Every handle below the lowest free one is in use: with that as the
        // limit, the next open fails (root included).
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        rlimit lowered = saved;
        // With the soft limit at that number, no new descriptor can be made, so the store's open
        // must fail.
        lowered.rlim_cur = rlim_t(lowestFree);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        // Puts the limit back on any early return; the explicit call below restores it sooner.
        const auto restore = qScopeGuard([&saved] { setrlimit(RLIMIT_NOFILE, &saved); });

        bool open = true;
        QString error;
        QStringList notices;
        qint64 id = -1;
        {
            HistoryStore store(path());
            open = store.isOpen();
            id = store.write(operation(u"Lost"_s), {});
            error = store.error();
            notices = store.notices();
        }
        // Restored before the checks, because reading the file and opening the store again both
        // need descriptors.
        setrlimit(RLIMIT_NOFILE, &saved);

        QVERIFY(!open);
        QCOMPARE(id, 0);
        QVERIFY(!error.isEmpty());
        // A failure to open is not damage: no notice, no file aside, and the bytes on disk are
        // untouched.
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'\n')));
        QVERIFY(damagedFiles(_dir->path()).isEmpty());
        QCOMPARE(TestFiles::readAll(path()), bytes);
        HistoryStore again(path());
        const QList<HistoryOperation> listed = again.list();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().what, u"Kept"_s);
#endif
    }

    void aNewerSchemaIsLeftAlone()
    {
        {
            HistoryStore store(path());
            QVERIFY(store.write(operation(u"Kept"_s), {}) > 0);
        }
        {
            const QString name = u"newer"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(path());
                QVERIFY(db.open());
                // Sets the database's user_version to one the store reports as newer.
                QVERIFY(QSqlQuery(db).exec(u"PRAGMA user_version = 7"_s));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        HistoryStore store(path());
        // The store refuses the file rather than move it aside or change it, and writes return 0.
        QVERIFY(!store.isOpen());
        QCOMPARE(store.notices().size(), 1);
        QVERIFY(store.notices().first().contains(u"newer version"_s));
        QCOMPARE(store.write(operation(u"Lost"_s), {}), 0);
        QVERIFY(damagedFiles(_dir->path()).isEmpty());
    }

    void twoThreadsWritingAtOnceLoseNothing()
    {
        constexpr int perThread = 60;
        const QString file = path();
        // Each thread opens a new connection for every write, so the two threads compete for the
        // file on every operation.
        const auto writer = [file](const QString &name) {
            return QThread::create([file, name] {
                for (int i = 0; i < perThread; ++i) {
                    // A connection per job, as the program's worker makes them.
                    HistoryStore store(file);
                    // A failed write is only logged inside the thread; the counts after both
                    // threads end catch it.
                    if (store.write(operation(name + QString::number(i)), {}) == 0)
                        qWarning("lost %s %d: %s", qPrintable(name), i, qPrintable(store.error()));
                }
            });
        };
        std::unique_ptr<QThread> a(writer(u"a"_s));
        std::unique_ptr<QThread> b(writer(u"b"_s));
        a->start();
        b->start();
        // Each thread is given up to 60 seconds.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        HistoryStore store(file);
        const QList<HistoryOperation> listed = store.list();
        // 2 × 60 = 120 operations. Their 120 distinct names, a0..a59 and b0..b59, show that none
        // was lost or written in place of another.
        QCOMPARE(listed.size(), 2 * perThread);
        QSet<QString> seen;
        for (const HistoryOperation &op : listed)
            seen.insert(op.what);
        QCOMPARE(seen.size(), 2 * perThread);
    }

    void theOldestGoPastTheLimits_data()
    {
        QTest::addColumn<int>("maxOperations");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qsizetype>("contentBytes");
        QTest::addColumn<QStringList>("kept");
        // At most three operations: of six, the three newest stay, listed newest first.
        QTest::newRow("count") << 3 << HistoryStore::Limits().maxBytes << qsizetype(10)
                               << QStringList {u"op6"_s, u"op5"_s, u"op4"_s};
        // Each operation carries 2 × 1000 content bytes. A limit of 2 × 2 × 1000 + 2 × 800 = 5600
        // bytes keeps op6 and op5 only.
        QTest::newRow("bytes") << 100 << qint64(2 * 2 * 1000 + 2 * 800) << qsizetype(1000)
                               << QStringList {u"op6"_s, u"op5"_s};
        // A 10-byte limit is below what even one operation holds, yet the newest operation stays.
        QTest::newRow("one past the bytes alone")
            << 100 << qint64(10) << qsizetype(1000) << QStringList {u"op6"_s};
    }

    void theOldestGoPastTheLimits()
    {
        QFETCH(int, maxOperations);
        QFETCH(qint64, maxBytes);
        QFETCH(qsizetype, contentBytes);
        QFETCH(QStringList, kept);
        HistoryStore::Limits limits;
        limits.maxOperations = maxOperations;
        limits.maxBytes = maxBytes;
        HistoryStore store(path());
        for (int i = 1; i <= 6; ++i)
            QVERIFY(store.write(operation(u"op"_s + QString::number(i), 1, contentBytes), limits)
                    > 0);
        QStringList listed;
        for (const HistoryOperation &op : store.list())
            listed << op.what;
        QCOMPARE(listed, kept);
    }

    void theLimitsComeFromThePreferences()
    {
        // The shared preferences. The two keys are removed at the end so that other tests see the
        // defaults.
        QSettings &settings = PreferenceUtils::store();
        settings.setValue(u"history_max_operations"_s, 12);
        settings.setValue(u"history_max_megabytes"_s, 3);
        HistoryStore::Limits limits = HistoryStore::limitsFromPreferences();
        QCOMPARE(limits.maxOperations, 12);
        // Megabytes become bytes: 3 × 1024 × 1024.
        QCOMPARE(limits.maxBytes, 3LL * 1024 * 1024);
        settings.setValue(u"history_max_operations"_s, u"lots"_s);
        settings.setValue(u"history_max_megabytes"_s, -4);
        limits = HistoryStore::limitsFromPreferences();
        // A value that is not a number, or a negative size, falls back to the defaults of 2000
        // operations and 200 MB.
        QCOMPARE(limits.maxOperations, 2000);
        QCOMPARE(limits.maxBytes, 200LL * 1024 * 1024);
        settings.remove(u"history_max_operations"_s);
        settings.remove(u"history_max_megabytes"_s);
    }

    void aSlotsContentFollowsItsRenames()
    {
        HistoryStore store(path());
        HistoryOperation import = operation(u"import"_s);
        HistoryEntry &entry = import.entries.first();
        entry.item = ItemKind::ir;
        entry.position = 2;
        // The import fills IR slot 2, which had no name, with "block" from a file.
        entry.nameBefore.clear();
        entry.nameAfter = u"Room"_s;
        entry.after = "block";
        entry.sourceFile = u"/music/Room.wav"_s;
        QVERIFY(store.write(import, {}) > 0);

        HistoryOperation rename = operation(u"rename"_s);
        HistoryEntry &renamed = rename.entries.first();
        // The rename starts from an empty entry, so it carries no content of its own; it is marked
        // unchanged in content and to be looked up before.
        renamed = HistoryEntry {};
        renamed.item = ItemKind::ir;
        renamed.position = 2;
        renamed.nameBefore = u"Room"_s;
        renamed.nameAfter = u"Hall"_s;
        renamed.contentChanged = false;
        renamed.lookUpBefore = true;
        QVERIFY(store.write(rename, {}) > 0);

        // Asking with the name the rename left finds the content through the rename, back to the
        // import that wrote it.
        const std::optional<HistoryEntry> known =
            store.slotContent(u"Cinder Deck"_s, ItemKind::ir, 2, u"Hall"_s);
        QVERIFY(known);
        QCOMPARE(known->after, QByteArray("block"));
        QCOMPARE(known->sourceFile, u"/music/Room.wav"_s);
        // A name the history did not leave: someone else changed the slot.
        QVERIFY(!store.slotContent(u"Cinder Deck"_s, ItemKind::ir, 2, u"Room"_s));
        // Another port, or another kind of item at the same position, finds nothing.
        QVERIFY(!store.slotContent(u"Ember Scout"_s, ItemKind::ir, 2, u"Hall"_s));
        QVERIFY(!store.slotContent(u"Cinder Deck"_s, ItemKind::clone, 2, u"Hall"_s));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestHistoryStore)

} // namespace tst_history_store

#include "tst_history_store.moc"
