/*
 * Tests preference storage, a per-user INI QSettings reached through PreferenceUtils::store().
 * getGlobalPreferences reads it back into a window size and a language, and as a side effect
 * writes the first-installation flag into the GlobalSoftwareSettings singleton. Before each test
 * the store is emptied and synced and the flag is set to true, so a test that expects true sees
 * the fallback and not a value left over from an earlier test. Unreadable, non-positive and
 * non-finite values fall back one by one to 950 by 740, and locales map to short language codes.
 */
#include "test_main.h"

#include "resource/app_identity.h"
#include "utils/sp_utils.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTest>

namespace tst_preferences {

using namespace Qt::StringLiterals;

// The static helper k turns a UTF-16 key constant of PreferenceUtils into a QString for direct
// QSettings calls.
class TestPreferences : public QObject
{
    Q_OBJECT

    static QString k(const char16_t *name) { return QString::fromUtf16(name); }

private Q_SLOTS:
    // Test mode and the application identity are set before PreferenceUtils::init creates the
    // store, so the store's file lies under the test-mode locations checked below.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setApplicationIdentity();
        PreferenceUtils::init();
    }

    // clear followed by sync empties the file itself, not only the in-memory values.
    void init()
    {
        PreferenceUtils::store().clear();
        PreferenceUtils::store().sync();
        GlobalSoftwareSettings::sharedInstance().firstInstallation = true;
    }

    // The store is an INI file of user scope, placed under the generic config location.
    void storeIsAPerUserIniFile()
    {
        const QSettings &store = PreferenceUtils::store();
        QCOMPARE(store.format(), QSettings::IniFormat);
        QCOMPARE(store.scope(), QSettings::UserScope);
        QVERIFY(store.fileName().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    }

    // With nothing stored, the size is 950 by 740 and the language comes from the locale given:
    // fr_FR gives "fr". The flag keeps the true set in init.
    void emptyStoreGivesDefaults()
    {
        const GlobalPreferences prefs = getGlobalPreferences(QLocale(u"fr_FR"_s));
        QCOMPARE(prefs.windowSize, QSizeF(950, 740));
        QCOMPARE(prefs.language, u"fr"_s);
        QCOMPARE(GlobalSoftwareSettings::sharedInstance().firstInstallation, true);

        // Without an explicit locale the system's is taken.
        QCOMPARE(getGlobalPreferences().language,
                 PreferenceUtils::languageCodeOf(QLocale::system()));
    }

    // Stored values win over the locale: "zh" is stored and read even though the locale passed is
    // en_US. A stored false for first installation reaches the singleton.
    void storedValuesAreRead()
    {
        PreferenceUtils::storeWindowSize(QSizeF(1200, 800));
        PreferenceUtils::storeLanguage(u"zh"_s);
        PreferenceUtils::store().setValue(k(PreferenceUtils::firstInstallationKey), false);

        const GlobalPreferences prefs = getGlobalPreferences(QLocale(u"en_US"_s));
        QCOMPARE(prefs.windowSize, QSizeF(1200, 800));
        QCOMPARE(prefs.language, u"zh"_s);
        QCOMPARE(GlobalSoftwareSettings::sharedInstance().firstInstallation, false);
    }

    // A fractional width of 1024.5 reads back as the same double from a separate QSettings on the
    // file.
    void valuesSurviveARestart()
    {
        PreferenceUtils::storeWindowSize(QSizeF(1024.5, 768));
        PreferenceUtils::storeLanguage(u"en"_s);
        // A second store on the same file stands for the next run.
        QSettings nextRun(PreferenceUtils::store().fileName(), QSettings::IniFormat);
        QCOMPARE(nextRun.value(k(PreferenceUtils::windowWidthKey)).toDouble(), 1024.5);
        QCOMPARE(nextRun.value(k(PreferenceUtils::windowHeightKey)).toDouble(), 768.0);
        QCOMPARE(nextRun.value(k(PreferenceUtils::softwareLanguageKey)).toString(), u"en"_s);
    }

    // Each row writes raw values straight into the store. Width and height fall back
    // independently: in "a list" the width goes back to 950 while the height of 800 is kept. Text
    // numbers parse, so "1300" and "900.5" are used, while zero, negative, inf and nan fall back.
    // The flag reads "0", "false" and "FALSE" as false, "true" as true, and "maybe" as the default
    // true.
    void unreadableValuesFallBack_data()
    {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("firstInstallation");
        QTest::newRow("text") << QVariant(u"wide"_s) << QVariant(u"tall"_s) << QVariant(u"maybe"_s)
                              << QSizeF(950, 740) << true;
        QTest::newRow("zero and negative")
            << QVariant(0) << QVariant(-5) << QVariant(u"0"_s) << QSizeF(950, 740) << false;
        QTest::newRow("not finite") << QVariant(u"inf"_s) << QVariant(u"nan"_s)
                                    << QVariant(u"false"_s) << QSizeF(950, 740) << false;
        QTest::newRow("a list") << QVariant(QStringList {u"1"_s, u"2"_s}) << QVariant(800)
                                << QVariant(u"true"_s) << QSizeF(950, 800) << true;
        QTest::newRow("numbers as text") << QVariant(u"1300"_s) << QVariant(u"900.5"_s)
                                         << QVariant(u"FALSE"_s) << QSizeF(1300, 900.5) << false;
    }
    void unreadableValuesFallBack()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(QVariant, first);
        QFETCH(QSizeF, size);
        QFETCH(bool, firstInstallation);
        auto &store = PreferenceUtils::store();
        store.setValue(k(PreferenceUtils::windowWidthKey), width);
        store.setValue(k(PreferenceUtils::windowHeightKey), height);
        store.setValue(k(PreferenceUtils::firstInstallationKey), first);
        // Syncing writes the raw variants to the file before getGlobalPreferences reads them back
        // through the same store.
        store.sync();

        QCOMPARE(getGlobalPreferences(QLocale(u"en_US"_s)).windowSize, size);
        QCOMPARE(GlobalSoftwareSettings::sharedInstance().firstInstallation, firstInstallation);
    }

    // The file is overwritten with bytes QSettings cannot fully parse. What still parses, a height
    // of 800, is kept; the width and the flag fall back. The language comes from the zh_CN locale,
    // since none is stored.
    void damagedFileGivesDefaults()
    {
        auto &store = PreferenceUtils::store();
        QFile file(store.fileName());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const char damaged[] = "\x00\xff\n[General]\nwindow_width=@Variant(\x01\x02\n"
                               "window_height=800\nfirstInstallation=@Invalid()\n\x80\x81";
        // sizeof counts the literal's terminating NUL, so one is taken off; the NUL written inside
        // the literal is kept.
        file.write(damaged, sizeof(damaged) - 1);
        file.close();
        store.sync(); // picks up the file changed behind its back

        const GlobalPreferences prefs = getGlobalPreferences(QLocale(u"zh_CN"_s));
        QCOMPARE(prefs.windowSize, QSizeF(950, 800));
        QCOMPARE(GlobalSoftwareSettings::sharedInstance().firstInstallation, true);
        QCOMPARE(prefs.language, u"zh"_s);
    }

    // Only the language part of a locale counts, so zh_TW gives "zh". The outdated codes iw and in
    // map to he and id, and the C locale gives "en".
    void languageCodeOfLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("zh_CN") << QLocale(u"zh_CN"_s) << u"zh"_s;
        QTest::newRow("zh_TW") << QLocale(u"zh_TW"_s) << u"zh"_s;
        QTest::newRow("en_US") << QLocale(u"en_US"_s) << u"en"_s;
        QTest::newRow("de_DE") << QLocale(u"de_DE"_s) << u"de"_s;
        QTest::newRow("outdated iw") << QLocale(u"iw_IL"_s) << u"he"_s;
        QTest::newRow("he_IL") << QLocale(u"he_IL"_s) << u"he"_s;
        QTest::newRow("outdated in") << QLocale(u"in_ID"_s) << u"id"_s;
        QTest::newRow("C") << QLocale::c() << u"en"_s;
    }
    void languageCodeOfLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, code);
        QCOMPARE(PreferenceUtils::languageCodeOf(locale), code);
    }

    // linkLanguageCode follows the store with no restart. With nothing stored it is the system
    // locale's code, then each newly stored language at once.
    void linkLanguageFollowsTheStoreAtOnce()
    {
        QCOMPARE(PreferenceUtils::linkLanguageCode(),
                 PreferenceUtils::languageCodeOf(QLocale::system()));
        PreferenceUtils::storeLanguage(u"zh"_s);
        QCOMPARE(PreferenceUtils::linkLanguageCode(), u"zh"_s);
        PreferenceUtils::storeLanguage(u"en"_s);
        QCOMPARE(PreferenceUtils::linkLanguageCode(), u"en"_s);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestPreferences)

} // namespace tst_preferences

#include "tst_preferences.moc"
