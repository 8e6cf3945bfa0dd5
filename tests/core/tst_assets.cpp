// The working files of the tone-model conversion and the product pictures.
#include "test_main.h"

#include "resource/assets.h"
#include "resource/resFunction.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

namespace tst_assets {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using TestFiles::writeFile;

// Each slot starts with the asset base folder removed, so no case sees copies, working files or
// folders left by another case.
class TestAssets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode and the application name both feed Assets::basePath(), so they must be set before
    // any slot runs. Setting them here keeps every path under a test-only folder.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true); // never the real user folder
        QCoreApplication::setApplicationName(u"brevane-assets-test"_s);
    }

    // Wiping the whole base folder before each slot means the first getter call in a slot must
    // create every folder and copy it needs.
    void init() { QDir(Assets::basePath()).removeRecursively(); }

    // Checks three starts. The first copies the packaged WAV. A damaged copy is replaced. An
    // intact copy keeps its modification time, which proves it was not rewritten.
    void inputWavIsAFreshCopyOfThePackagedAsset()
    {
        const QString asset = resPath(QString::fromUtf16(Assets::namInputWavAsset));
        // The program ships the input WAV (scripts/make-input-wav.py makes it).
        QVERIFY2(QFile::exists(asset), "the packaged input WAV is missing");
        const QString path = Assets::getNamInputWavPath();
        QCOMPARE(path, Assets::basePath() + u"/wavs/nam_input_wav.wav"_s);
        const QByteArray packaged = readAll(asset);
        // The RIFF mark at offset 0 and WAVE at offset 8 show the packaged file is a real WAV, so
        // the comparisons below are not between two empty files.
        QVERIFY(packaged.startsWith("RIFF") && packaged.mid(8, 4) == "WAVE");
        QCOMPARE(readAll(path), packaged);

        // Other bytes of a different length stand for a damaged copy. The getter must notice this
        // and copy the asset again.
        QVERIFY(writeFile(path, "left over from an earlier run"));
        QCOMPARE(Assets::getNamInputWavPath(), path);
        QCOMPARE(readAll(path), packaged);

        // A whole copy is not written again on the next start.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        {
            // Moving the time three days back makes any rewrite visible, since a fresh copy would
            // carry the current time. The block closes the file before the getter runs.
            QFile copy(path);
            QVERIFY(copy.open(QIODevice::ReadWrite));
            QVERIFY(copy.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QCOMPARE(Assets::getNamInputWavPath(), path);
        // The times are compared in whole seconds because file systems may keep modification times
        // less precisely than QDateTime does.
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }

    // Every conversion gets new empty working files of its own; another run's
    // files stay, a stopped run's stale ones go, and each goes with its owner.
    void workingFilesBelongToOneConversion_data()
    {
        // Both rows run the same checks on the clone-file maker and the output-WAV maker. The rows
        // differ only in folder, stem and extension.
        QTest::addColumn<bool>("clone");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        QTest::newRow("output WAV") << false << u"wavs"_s << u"outputFile"_s << u".wav"_s;
        QTest::newRow("clone file") << true << u"clo"_s << u"cloFile"_s << u".clo"_s;
    }

    void workingFilesBelongToOneConversion()
    {
        QFETCH(bool, clone);
        QFETCH(QString, folder);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        const auto make = [clone] {
            return clone ? Assets::newCloFile() : Assets::newNamOutputWavFile();
        };
        const QString dir = Assets::basePath() + u'/' + folder;
        QVERIFY(QDir().mkpath(dir));
        // Another run's file under the name every conversion once shared, one at
        // work now, and one that a stopped run left long ago.
        const QString shared = dir + u'/' + stem + extension;
        const QString working = dir + u'/' + stem + u".New123"_s + extension;
        const QString stale = dir + u'/' + stem + u".Old123"_s + extension;
        for (const QString &path : {shared, working, stale})
            QVERIFY(writeFile(path, "another run's"));
        {
            QFile old(stale);
            QVERIFY(old.open(QIODevice::ReadWrite));
            // The working file has a current time and must survive. The stale one is eleven
            // minutes old and must be removed. So the makers' age limit for leftovers lies between
            // those two ages.
            QVERIFY(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-11 * 60),
                                    QFileDevice::FileModificationTime));
        }

        // This pointer is not const, because resetting it below checks that a file is deleted with
        // its owner.
        std::unique_ptr<QTemporaryFile> first = make();
        const std::unique_ptr<QTemporaryFile> second = make();
        QVERIFY(first && second);
        // Two calls in a row must give distinct names, so two conversions never write into one
        // file.
        QVERIFY(first->fileName() != second->fileName());
        for (const QString &path : {first->fileName(), second->fileName()}) {
            // A name must be the stem, a dot, a unique part, then the extension, for example
            // cloFile.<unique>.clo. Only the two ends are checked.
            QVERIFY2(path.startsWith(dir + u'/' + stem + u'.') && path.endsWith(extension),
                     qPrintable(path));
            QVERIFY(QFileInfo(path).isFile());
            QCOMPARE(QFileInfo(path).size(), 0);
        }
        QCOMPARE(readAll(shared), QByteArray("another run's"));
        QCOMPARE(readAll(working), QByteArray("another run's"));
        QVERIFY(!QFileInfo::exists(stale));

        const QString firstPath = first->fileName();
        first.reset();
        // Dropping the owner deletes its file but leaves the other conversion's file in place.
        QVERIFY(!QFileInfo::exists(firstPath));
        QVERIFY(QFileInfo::exists(second->fileName()));
    }

    void aFileInTheWayGivesAnEmptyPath_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<int>("getter");
        QTest::newRow("clo") << u"clo"_s << 0;
        QTest::newRow("wavs, output") << u"wavs"_s << 1;
        QTest::newRow("wavs, input") << u"wavs"_s << 2;
    }

    void aFileInTheWayGivesAnEmptyPath()
    {
        QFETCH(QString, blocked);
        QFETCH(int, getter);
        // A plain file at the folder's path stops that folder from being created. Each getter must
        // then report failure, as a null pointer or an empty path, rather than return a path it
        // cannot use.
        QVERIFY(writeFile(Assets::basePath() + u'/' + blocked, "not a folder"));
        if (getter == 0)
            QVERIFY(!Assets::newCloFile());
        else if (getter == 1)
            QVERIFY(!Assets::newNamOutputWavFile());
        else
            QVERIFY(Assets::getNamInputWavPath().isEmpty());
    }

    // Without the second argument, ensureFolder only reports a folder that exists and gives an
    // empty string for a missing one. With true it creates the whole chain of parents and returns
    // the full path.
    void foldersWithParents()
    {
        QVERIFY(Assets::ensureFolder(u"deep/er/logs"_s).isEmpty());
        const QString logs = Assets::ensureFolder(u"deep/er/logs"_s, true);
        QCOMPARE(logs, Assets::basePath() + u"/deep/er/logs"_s);
        QVERIFY(QFileInfo(logs).isDir());
        QCOMPARE(Assets::ensureFolder(u"deep/er/logs"_s), logs); // already there
    }

    // Names match exactly. A different case, a trailing space, or no name at all all fall back to
    // the same picture.
    void productPictureByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::newRow("no device") << QString() << u"ktr3"_s;
        QTest::newRow("Reef Otter") << u"Reef Otter"_s << u"kro9"_s;
        QTest::newRow("Veloran 4") << u"Veloran 4"_s << u"kvl8"_s;
        QTest::newRow("TONEKILN") << u"TONEKILN"_s << u"kcb4"_s;
        QTest::newRow("Cinder Deck") << u"Cinder Deck"_s << u"ktr7"_s;
        QTest::newRow("Ember Scout") << u"Ember Scout"_s << u"ktr3"_s;
        QTest::newRow("other case") << u"reef otter"_s << u"ktr3"_s;
        QTest::newRow("trailing space") << u"Cinder Deck "_s << u"ktr3"_s;
    }

    void productPictureByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        const QString path = getProductImagePathForName(name);
        QCOMPARE(path, u"assets/image/ktr3/Connect/"_s + picture + u".png"_s);
        // resPath turns a relative resource path into a Qt resource path by putting ":/" in front.
        QCOMPARE(resPath(path), u":/"_s + path);
    }

    void resPathLeavesResourcePathsAlone()
    {
        // A path that already starts with ":/" passes through unchanged, so calling resPath twice
        // is harmless.
        QCOMPARE(resPath(u":/assets/images/dropdown.png"_s), u":/assets/images/dropdown.png"_s);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestAssets)

} // namespace tst_assets

#include "tst_assets.moc"
