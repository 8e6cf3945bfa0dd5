/*
 * Checks small helpers against tables of expected results: reading and numbering release versions,
 * preset position labels, two-digit padding, turning names into safe or portable file names,
 * spotting Windows device names, and the character rules for item names. Most checks are QTest
 * data pairs: a _data slot adds named rows, and the matching slot fetches each row and compares
 * one helper call with it. The character-set checks pass every ASCII code through a helper with
 * keptAscii and compare the result with a sorted list of expected characters, so an added or
 * dropped character shows up as a string difference.
 */
#include "test_main.h"

#include "extension/ex_int.h"
#include "extension/ex_string.h"
#include "presets/preset_utils.h"
#include "readers/version_number.h"
#include "runtime/user_path.h"
#include "utils/reg.h"

#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <limits>
#include <tuple>

namespace tst_helpers {

using namespace Qt::StringLiterals;

namespace {

// The ASCII characters a rule keeps, in code order.
template<typename Keeps> QString keptAscii(Keeps keeps)
{
    QString out;
    // Walks codes 0 to 127 in rising order, so the result is already in code order; the expected
    // sets go through sorted for the same reason.
    for (char16_t u = 0; u < 128; ++u) {
        if (keeps(QChar(u)))
            out += QChar(u);
    }
    return out;
}

const QString lettersAndDigits =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;

// Takes the string by value and sorts by UTF-16 unit, which for ASCII is code order, matching what
// keptAscii builds.
QString sorted(QString s)
{
    std::sort(s.begin(), s.end());
    return s;
}

} // namespace

class TestHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected numbers are the parts' digits written one after another: V1.12.3 gives 1, 12
    // and 3, so 1123; V0.9.9 gives 099, so 99; V10.0.0 gives 1000.
    void parsesVersions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("textForm");
        QTest::addColumn<QString>("error");

        QTest::newRow("V1.1.0") << u"V1.1.0"_s << true << 110 << u"V1.1.0"_s << QString();
        QTest::newRow("V1.0.9") << u"V1.0.9"_s << true << 109 << u"V1.0.9"_s << QString();
        QTest::newRow("V1.12.3") << u"V1.12.3"_s << true << 1123 << u"V1.12.3"_s << QString();
        QTest::newRow("V0.9.9") << u"V0.9.9"_s << true << 99 << u"V0.9.9"_s << QString();
        QTest::newRow("V10.0.0") << u"V10.0.0"_s << true << 1000 << u"V10.0.0"_s << QString();
        // Every V is dropped before the text is split, so V1.2V.3V reads as 1, 2, 3 and prints
        // back as V1.2.3.
        QTest::newRow("every V removed")
            << u"V1.2V.3V"_s << true << 123 << u"V1.2.3"_s << QString();
        // The joined digits 214748364700 do not fit an int, so the number is expected to stop at
        // the int maximum while the text form stays whole.
        QTest::newRow("largest part, number saturates")
            << u"V2147483647.0.0"_s << true << std::numeric_limits<int>::max()
            << u"V2147483647.0.0"_s << QString();
        // Exactly three parts are needed; a wrong count gives the format message with the whole
        // text appended.
        QTest::newRow("two parts")
            << u"V1.1"_s << false << 0 << QString() << u"Invalid version format: V1.1"_s;
        QTest::newRow("four parts")
            << u"V1.2.3.4"_s << false << 0 << QString() << u"Invalid version format: V1.2.3.4"_s;
        QTest::newRow("empty") << QString() << false << 0 << QString()
                               << u"Invalid version format: "_s;
        // Only release texts are numbers: the test-firmware letter is not removed.
        QTest::newRow("test firmware") << u"B1.2.3"_s << false << 0 << QString()
                                       << u"Invalid version number \"B1\" in B1.2.3"_s;
        // A part that is not plain unsigned digits, or that is empty or too large, is named in
        // quotes in the message.
        QTest::newRow("letter part") << u"V1.x.0"_s << false << 0 << QString()
                                     << u"Invalid version number \"x\" in V1.x.0"_s;
        QTest::newRow("empty part")
            << u"V1..0"_s << false << 0 << QString() << u"Invalid version number \"\" in V1..0"_s;
        QTest::newRow("signed part") << u"V1.-2.0"_s << false << 0 << QString()
                                     << u"Invalid version number \"-2\" in V1.-2.0"_s;
        QTest::newRow("too large part")
            << u"V99999999999.0.0"_s << false << 0 << QString()
            << u"Invalid version number \"99999999999\" in V99999999999.0.0"_s;
    }

    // Each row is read twice, once with a message pointer and once without, and a successful read
    // must leave the message empty.
    void parsesVersions()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, number);
        QFETCH(QString, textForm);
        QFETCH(QString, error);

        QString message;
        const auto version = VersionNumber::fromString(text, &message);
        QCOMPARE(version.has_value(), valid);
        QCOMPARE(message, error);
        QVERIFY(VersionNumber::fromString(text).has_value() == valid); // no error text wanted
        if (valid) {
            QCOMPARE(version->toInt(), number);
            QCOMPARE(version->toString(), textForm);
        }
    }

    // Joining a leading negative part keeps its sign (-1, 2, 3 gives -123) and saturates at the
    // int minimum; a negative later part gives 0.
    void versionNumberStaysInRange()
    {
        QCOMPARE((VersionNumber {10, 0, 0}).toInt(), 1000);
        QCOMPARE((VersionNumber {2147483647, 99, 99}).toInt(), std::numeric_limits<int>::max());
        QCOMPARE((VersionNumber {-1, 2, 3}).toInt(), -123);
        QCOMPARE((VersionNumber {-2147483647, 9, 9}).toInt(), std::numeric_limits<int>::min());
        QCOMPARE((VersionNumber {1, -2, 3}).toInt(), 0);
    }

    // KRO9 positions take three per letter from A to E, and past E01 the number keeps counting
    // (111 is E100); other models use P01 to P50 for 0 to 49, then F from 50. A negative position
    // gives an empty label.
    void labelsPresets_data()
    {
        QTest::addColumn<bool>("isKro9");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        const QList<std::tuple<int, const char16_t *>> kro9 = {
            {0, u"A01"}, {2, u"A03"},  {3, u"B01"},  {5, u"B03"},  {6, u"C01"},   {8, u"C03"},
            {9, u"D01"}, {11, u"D03"}, {12, u"E01"}, {14, u"E03"}, {111, u"E100"}};
        // addRow names each row with its position, so every row name is different.
        for (const auto &[p, label] : kro9)
            QTest::addRow("KRO9 %d", p) << true << p << QString::fromUtf16(label);
        const QList<std::tuple<int, const char16_t *>> others = {
            {0, u"P01"}, {8, u"P09"}, {49, u"P50"}, {50, u"F01"}, {99, u"F50"}, {149, u"F100"}};
        for (const auto &[p, label] : others)
            QTest::addRow("other %d", p) << false << p << QString::fromUtf16(label);
        QTest::newRow("negative") << false << -1 << QString();
        QTest::newRow("negative KRO9") << true << -1 << QString();
    }

    void labelsPresets()
    {
        QFETCH(bool, isKro9);
        QFETCH(int, position);
        QFETCH(QString, label);
        QCOMPARE(PresetUtils::getPresetPrefix(isKro9, position), label);
    }

    // Only results shorter than two characters get a leading zero; 123 and -3 are already long
    // enough and stay as they are.
    void padsToTwoDigits()
    {
        QCOMPARE(ExInt::toPadLeft2(0), u"00"_s);
        QCOMPARE(ExInt::toPadLeft2(5), u"05"_s);
        QCOMPARE(ExInt::toPadLeft2(10), u"10"_s);
        QCOMPARE(ExInt::toPadLeft2(123), u"123"_s);
        QCOMPARE(ExInt::toPadLeft2(-3), u"-3"_s);
    }

    void fileNamesKeepTheirSet()
    {
        const auto keeps = [](QChar c) {
            // A character counts as kept when sanitizing it on its own returns it unchanged.
            return ExString::sanitizeFileName(QString(c)) == QString(c);
        };
        // Letters, digits, space and these marks are the only ASCII characters kept; every other
        // one is replaced.
        QCOMPARE(keptAscii(keeps), sorted(lettersAndDigits + u" ~!#%.&^,_+-'();=[]{}$@`"_s));
    }

    void sanitizesFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << u"Clean Tone 2"_s << u"Clean Tone 2"_s;
        QTest::newRow("marks") << u"a~!#%.&^,_+-'();=[]{}$@`"_s << u"a~!#%.&^,_+-'();=[]{}$@`"_s;
        // Each path separator, reserved mark and control character becomes X, one for one, so the
        // length is unchanged.
        QTest::newRow("path and reserved")
            << u"a/b\\c:d*e?f\"g<h>i|j"_s << u"aXbXcXdXeXfXgXhXiXj"_s;
        QTest::newRow("control") << u"a\tb\nc"_s << u"aXbXc"_s;
        // Non-ASCII letters are replaced too, so é becomes X.
        QTest::newRow("accent") << u"Café"_s << u"CafX"_s;
        QTest::newRow("CJK") << u"音色"_s << u"XX"_s;
        // One replacement per UTF-16 unit: a surrogate pair becomes two.
        QTest::newRow("emoji") << u"a😀"_s << u"aXX"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void sanitizesFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        QCOMPARE(ExString::sanitizeFileName(name), fileName);
    }

    // Names a folder written on Linux and read on Windows (or back) keeps as they
    // are: the same on every platform.
    void portableFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << u"P01-Clean.prst"_s << u"P01-Clean.prst"_s;
        QTest::newRow("forbidden") << u"a<b>c:d\"e/f\\g|h?i*j.wav"_s << u"aXbXcXdXeXfXgXhXiXj.wav"_s;
        QTest::newRow("control") << u"a\u0001b.wav"_s << u"aXb.wav"_s;
        // Trailing dots and spaces each become an underscore, while dots inside the name stay.
        QTest::newRow("trailing dot") << u"impulse."_s << u"impulse_"_s;
        QTest::newRow("trailing dots and spaces") << u"IR 03 - room . ."_s << u"IR 03 - room____"_s;
        QTest::newRow("dot inside") << u"a.b.wav"_s << u"a.b.wav"_s;
        // A reserved device name gets an underscore after the part before its first dot, whatever
        // the case: con.txt becomes con_.txt and Nul.tar.gz becomes Nul_.tar.gz.
        QTest::newRow("CON") << u"CON"_s << u"CON_"_s;
        QTest::newRow("con.txt") << u"con.txt"_s << u"con_.txt"_s;
        QTest::newRow("Nul.tar.gz") << u"Nul.tar.gz"_s << u"Nul_.tar.gz"_s;
        QTest::newRow("PRN space extension") << u"PRN .wav"_s << u"PRN_ .wav"_s;
        QTest::newRow("AUX") << u"aux"_s << u"aux_"_s;
        QTest::newRow("COM1") << u"COM1.prst"_s << u"COM1_.prst"_s;
        QTest::newRow("LPT9") << u"lpt9"_s << u"lpt9_"_s;
        QTest::newRow("CONOUT$") << u"CONOUT$.log"_s << u"CONOUT$_.log"_s;
        // COM0, COM10 and longer words such as CONSOLE are not reserved, and a reserved word is
        // only matched as the whole name before the first dot.
        QTest::newRow("COM0 is a name") << u"COM0"_s << u"COM0"_s;
        QTest::newRow("COM10 is a name") << u"COM10"_s << u"COM10"_s;
        QTest::newRow("longer word") << u"CONSOLE.wav"_s << u"CONSOLE.wav"_s;
        QTest::newRow("inside a name") << u"P01-CON.prst"_s << u"P01-CON.prst"_s;
        QTest::newRow("reserved and trailing dot") << u"nul."_s << u"nul_"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void portableFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        const QString portable = ExString::portableFileName(name);
        QCOMPARE(portable, fileName);
        // Already portable names stay as they are.
        QCOMPARE(ExString::portableFileName(portable), portable);
    }

    void windowsDeviceNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("device");
        QTest::newRow("CON") << u"CON"_s << true;
        // Only the last component counts: nul.txt in a folder is a device, but con as a folder
        // name is not.
        QTest::newRow("nul.txt in a folder") << u"folder/nul.txt"_s << true;
        QTest::newRow("Com3.wav") << u"Com3.wav"_s << true;
        QTest::newRow("AUX space extension") << u"aux .nam"_s << true;
        QTest::newRow("device namespace") << u"\\\\.\\NUL"_s << true;
        QTest::newRow("plain") << u"folder/console.prst"_s << false;
        QTest::newRow("COM10") << u"COM10.bin"_s << false;
        QTest::newRow("in a folder name") << u"con/preset.prst"_s << false;
    }

    // On Windows these name a device whether or not a file is there: the check
    // refuses them before anything opens them. Elsewhere they are file names.
    void windowsDeviceNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, device);
        // The row that starts with a backslash is checked only through UserPath::check, not by
        // file name.
        if (!path.startsWith(u'\\'))
            QCOMPARE(ExString::isWindowsDeviceName(QFileInfo(path).fileName()), device);
        const UserPath::UserPathResult checked = UserPath::check(path, UserPath::Kind::presetFile);
        // Every row must fail the check; only the reported problem differs between platforms.
        QVERIFY(!checked.ok);
#if defined(Q_OS_WIN)
        const UserPath::Problem expected =
            device ? UserPath::Problem::notRegular : UserPath::Problem::missing;
#else
        const UserPath::Problem expected = UserPath::Problem::missing;
#endif
        QCOMPARE(checked.problem, expected);
    }

    void itemNamesKeepTheirSet()
    {
        QCOMPARE(keptAscii([](QChar c) { return Reg::isDataFileNameChar(c); }),
                 sorted(lettersAndDigits + u" ~!@#%.&*,_+/-'\\();:<=>[]`{}"_s));
        // The expression, made from the list of marks, admits the same
        // characters as the per-character test (its escaping included).
        for (char16_t u = 0; u < 0x3000; ++u) {
            const QChar c(u);
            QVERIFY2(Reg::dataFileNameReg().match(QString(c)).hasMatch()
                         == Reg::isDataFileNameChar(c),
                     qPrintable(QString::number(u, 16)));
        }
    }

    void matchesItemNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << u"My Preset 1"_s << true;
        QTest::newRow("every mark") << u"~!@#%.&*,_+/-'\\();:<=>[]`{}"_s << true;
        // A single space is enough, but an empty name is refused.
        QTest::newRow("one space") << u" "_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("caret") << u"a^b"_s << false;
        QTest::newRow("dollar") << u"a$"_s << false;
        QTest::newRow("question mark") << u"a?"_s << false;
        // A trailing newline is refused, so the expression must match the whole name and not just
        // a prefix.
        QTest::newRow("trailing newline") << u"abc\n"_s << false;
        QTest::newRow("accent") << u"Café"_s << false;
        QTest::newRow("full-width letter") << u"Ａ"_s << false;
    }

    void matchesItemNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // The per-character rule and the expression must give the same answer for every row.
        QCOMPARE(Reg::isDataFileName(name), accepted);
        QCOMPARE(Reg::dataFileNameReg().match(name).hasMatch(), accepted);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestHelpers)

} // namespace tst_helpers

#include "tst_helpers.moc"
