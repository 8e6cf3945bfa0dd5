/*
 * Tests the string table behind ZkLocalizations, where load() picks the language, isChinese()
 * reports it, tr() maps a key to its text and keys() lists the table. Each test switches the
 * language itself through load(), and cleanup() puts English back after every test function. The
 * data-driven tests check that only the exact code "zh" selects Chinese and that lookup matches
 * keys character for character. The rest check the table's size, order and coverage, and that
 * reasons built by the backup and undo code come out in Chinese.
 */
#include "test_main.h"

#include "backup/backup_check.h"
#include "history/history_undo.h"
#include "resource/localizations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_localization {

using namespace Qt::StringLiterals;

// Both languages are checked in one process: the language is switched by load(),
// as the start-up does once per run.
class TestLocalization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so a test that loaded Chinese and then failed does not leave
    // the next test running in Chinese.
    void cleanup() { ZkLocalizations::load(u"en"_s); }

    // Rows cover upper case, a region suffix and the null string, and each must fall back to
    // English, so only the lower-case "zh" counts as Chinese.
    void languageIsChineseOnlyForZh_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << u"zh"_s << true;
        QTest::newRow("en") << u"en"_s << false;
        QTest::newRow("fr") << u"fr"_s << false;
        QTest::newRow("zh_CN") << u"zh_CN"_s << false;
        QTest::newRow("ZH") << u"ZH"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void languageIsChineseOnlyForZh()
    {
        QFETCH(QString, code);
        QFETCH(bool, chinese);
        ZkLocalizations::load(code);
        QCOMPARE(ZkLocalizations::isChinese(), chinese);
        // Checks that the switch reaches tr() as well as the flag: a row with chinese true must
        // translate a known key, and every other row must return it unchanged.
        QCOMPARE(ZkLocalizations::tr(u"Delete success"_s),
                 chinese ? u"删除成功"_s : u"Delete success"_s);
    }

    // No trimming, case folding or prefix matching is allowed, so a key that differs by one space
    // or by letter case comes back as given. Table keys keep their own edge spaces, so "…try
    // again. " with its trailing space translates and the same text without it does not. Quotes,
    // backslashes and symbols must also match exactly.
    void chineseLookupIsExact_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"Delete success"_s << u"删除成功"_s;
        QTest::newRow("space added at the end") << u"Delete success "_s << u"Delete success "_s;
        QTest::newRow("space added at the start") << u" Delete success"_s << u" Delete success"_s;
        QTest::newRow("other case") << u"delete success"_s << u"delete success"_s;
        QTest::newRow("key with its trailing space")
            << u"Please check the file you want to update and try again. "_s
            << u"请检查要更新的文件，然后再试一次。"_s;
        QTest::newRow("same key without the space")
            << u"Please check the file you want to update and try again."_s
            << u"Please check the file you want to update and try again."_s;
        QTest::newRow("key with a leading space")
            << u" port, and click the \"Firmware Update\" button in the main menu of the software."_s
            << u"口连接电脑，在软件主窗口点击“固件更新”按钮；"_s;
        QTest::newRow("same key without the leading space")
            << u"port, and click the \"Firmware Update\" button in the main menu of the software."_s
            << u"port, and click the \"Firmware Update\" button in the main menu of the software."_s;
        QTest::newRow("inner quotes")
            << u"Check whether the \"BT\" function is turned on on your device"_s
            << u"请检查设备的“BT”功能是否已开启"_s;
        QTest::newRow("apostrophes") << u"Set up 'BT' Function"_s << u"设置“BT”功能"_s;
        QTest::newRow("backslashes") << u"Please export to Files\\On My iPhone\\TIDEPORT"_s
                                     << u"请导出到 文件\\我的iPhone\\TIDEPORT"_s;
        QTest::newRow("arrows")
            << u"1. Press and hold the [◁], [▷] buttons and the \"VALUE/VOL\" knob together until the screen lights up, enabling the device to enter update mode."_s
            << u"1、同时按住[◁]、[▷]按键和“VALUE/VOL”旋钮，直到屏幕亮起，设备即进入升级模式。"_s;
        QTest::newRow("line break in the text")
            << u"Make sure your phone has Bluetooth turned on and is not too far away from the device"_s
            << u"确认您的手机是否开启蓝牙，\n且距离设备不要太远"_s;
        // Three different keys share one Chinese text, so the mapping need not be one to one.
        QTest::newRow("three keys, one text (1)") << u"Firmware Version: "_s << u"固件版本："_s;
        QTest::newRow("three keys, one text (2)") << u"Firmware version:"_s << u"固件版本："_s;
        QTest::newRow("three keys, one text (3)") << u"firmware version:"_s << u"固件版本："_s;
        QTest::newRow("identifier key") << u"RecordModeString"_s << u"录音模式"_s;
        QTest::newRow("kept as it is") << u"TIDEPORT"_s << u"TIDEPORT"_s;
        QTest::newRow("not in the table") << u"Something else"_s << u"Something else"_s;
        // "Delete" is a key of its own with its own text, not a match on the start of "Delete
        // success".
        QTest::newRow("prefix of a key") << u"Delete"_s << u"删除"_s;
        // The embedded NUL is part of the QString, so the key is eleven characters long and must
        // not be cut short to "Delete" by the lookup.
        QTest::newRow("key, NUL, junk") << u"Delete\0junk"_s << u"Delete\0junk"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void chineseLookupIsExact()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ZkLocalizations::load(u"zh"_s);
        QCOMPARE(ZkLocalizations::tr(key), expected);
    }

    // English mode must translate nothing: each key returns itself, and so does an unknown one.
    // The non-empty check keeps the loop from passing vacuously on an empty table.
    void englishShowsEveryKeyAsItStands()
    {
        ZkLocalizations::load(u"en"_s);
        const QStringList keys = ZkLocalizations::keys();
        QVERIFY(!keys.isEmpty());
        for (const QString &key : keys)
            QCOMPARE(ZkLocalizations::tr(key), key);
        QCOMPARE(ZkLocalizations::tr(u"Something else"_s), u"Something else"_s);
    }

    // Pins the size, uniqueness and a few positions of the keys, so any added, removed, duplicated
    // or reordered row fails here.
    void tableHoldsEveryKeyOnceInOrder()
    {
        const QStringList keys = ZkLocalizations::keys();
        QCOMPARE(keys.size(), 438); // 437 texts and the rights line
        // Building a set drops duplicates, so equal sizes mean no key appears twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        QCOMPARE(keys.first(), u"OK"_s);
        QCOMPARE(keys.at(1), u"Cancel"_s);
        QCOMPARE(keys.at(20), u"Please check the file you want to update and try again. "_s);
        QCOMPARE(
            keys.at(207),
            u"Press and hold the tone and volume buttons simultaneously to turn on the device, and keep them pressed for more than 5 seconds at the same time."_s);
        QVERIFY(keys.last().startsWith(u"Copyright ©"_s));
    }

    // A row the compiler dropped (unfinished, empty) would show in English.
    void everyKeyHasAChineseText()
    {
        // These keys have Chinese texts equal to themselves, so only the non-empty check applies
        // to them.
        const QSet<QString> keptAsTheyAre {u"TIDEPORT"_s, u"NR"_s, u"RVB"_s};
        ZkLocalizations::load(u"zh"_s);
        for (const QString &key : ZkLocalizations::keys()) {
            const QString text = ZkLocalizations::tr(key);
            // Trimming catches a text made only of spaces, and the key is printed to show which
            // row failed.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            if (!keptAsTheyAre.contains(key))
                QVERIFY2(text != key, qPrintable(key));
        }
    }

    // Backup, restore and undo reasons come from core with their arguments
    // filled in: in Chinese no English sentence follows the Chinese heading.
    void coreReasonsAreTranslated()
    {
        ZkLocalizations::load(u"zh"_s);
        // Two English words in a row: a reason left untranslated.
        static const QRegularExpression english(u"[A-Za-z]{2,}[ ,;]+[A-Za-z]{2,}"_s);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const BackupCheck::CheckedBackup notABackup =
            BackupCheck::check(dir.filePath(u"notes.txt"_s), u"Cinder Deck"_s);
        QCOMPARE(notABackup.problems.size(), 1);
        QString reason = notABackup.problems.first();
        // The path is data rather than part of the reason, so it is cut out before the pattern is
        // applied.
        reason.remove(dir.filePath(u"notes.txt"_s));
        QVERIFY2(!english.match(reason).hasMatch(), qPrintable(reason));
        QVERIFY2(reason.contains(u"不是备份文件夹"_s), qPrintable(reason));

        // A manifest that is a link is refused in Chinese too.
        const QString linked = dir.filePath(u"linked"_s);
        // Makes a folder whose backup.json is a symbolic link to a file that was never created,
        // and check() must refuse it with exactly one reason.
        QVERIFY(QDir().mkpath(linked));
        QVERIFY(QFile::link(dir.filePath(u"elsewhere.json"_s),
                            QDir(linked).filePath(u"backup.json"_s)));
        const BackupCheck::CheckedBackup link = BackupCheck::check(linked, u"Cinder Deck"_s);
        QCOMPARE(link.problems.size(), 1);
        reason = link.problems.first();
        reason.remove(QDir(linked).filePath(u"backup.json"_s));
        QVERIFY2(!english.match(reason).hasMatch(), qPrintable(reason));
        QVERIFY2(reason.contains(u"符号链接"_s), qPrintable(reason));

        HistoryEntry deleted;
        deleted.item = ItemKind::clone;
        deleted.label = u"Clone 02"_s;
        deleted.nameBefore = u"Bright Amp"_s;
        // The label and the old name are English data placed into the block, so both are removed
        // before searching for untranslated words.
        const QString block = HistoryUndo::entryBlock(deleted, QString());
        QVERIFY2(
            !english.match(QString(block).remove(u"Clone 02"_s).remove(u"Bright Amp"_s)).hasMatch(),
            qPrintable(block));
        QVERIFY2(block.contains(u"无法恢复"_s), qPrintable(block));

        // No device: the undo is refused with a Chinese reason.
        const HistoryUndoResult undone = QCoro::waitFor(HistoryUndo::undo(1, {}));
        QVERIFY(!undone.success);
        QCOMPARE(undone.problems, QStringList {u"未连接设备"_s});
    }

    void sentencePartsAssembleInChinese()
    {
        ZkLocalizations::load(u"zh"_s);
        using ZkLocalizations::tr;
        // The Chinese fragments carry no spaces, so joining them around the count gives a correct
        // sentence; a translation that added spaces would break this equality.
        QCOMPARE(tr(u"Please select"_s) + u'3' + tr(u"storage locations to import the presets"_s),
                 u"请选择3个导入预设的存储位置"_s);
        QCOMPARE(tr(u"Selected"_s) + u'2' + tr(u"Storage Locations"_s), u"已选择2个存储位置"_s);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestLocalization)

} // namespace tst_localization

#include "tst_localization.moc"
