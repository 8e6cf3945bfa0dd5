#include "test_main.h"

#include "extension/ex_int.h"
#include "extension/ex_string.h"
#include "presets/preset_utils.h"
#include "readers/version_number.h"
#include "utils/reg.h"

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
    for (char16_t u = 0; u < 128; ++u) {
        if (keeps(QChar(u)))
            out += QChar(u);
    }
    return out;
}

const QString lettersAndDigits =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;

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
        QTest::newRow("every V removed")
            << u"V1.2V.3V"_s << true << 123 << u"V1.2.3"_s << QString();
        QTest::newRow("largest part, number saturates")
            << u"V2147483647.0.0"_s << true << std::numeric_limits<int>::max()
            << u"V2147483647.0.0"_s << QString();
        QTest::newRow("two parts")
            << u"V1.1"_s << false << 0 << QString() << u"Invalid version format: V1.1"_s;
        QTest::newRow("four parts")
            << u"V1.2.3.4"_s << false << 0 << QString() << u"Invalid version format: V1.2.3.4"_s;
        QTest::newRow("empty") << QString() << false << 0 << QString()
                               << u"Invalid version format: "_s;
        // Only release texts are numbers: the test-firmware letter is not removed.
        QTest::newRow("test firmware") << u"B1.2.3"_s << false << 0 << QString()
                                       << u"Invalid version number \"B1\" in B1.2.3"_s;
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

    void versionNumberStaysInRange()
    {
        QCOMPARE((VersionNumber {10, 0, 0}).toInt(), 1000);
        QCOMPARE((VersionNumber {2147483647, 99, 99}).toInt(), std::numeric_limits<int>::max());
        QCOMPARE((VersionNumber {-1, 2, 3}).toInt(), -123);
        QCOMPARE((VersionNumber {-2147483647, 9, 9}).toInt(), std::numeric_limits<int>::min());
        QCOMPARE((VersionNumber {1, -2, 3}).toInt(), 0);
    }

    void labelsPresets_data()
    {
        QTest::addColumn<bool>("isKro9");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        const QList<std::tuple<int, const char16_t *>> kro9 = {
            {0, u"A01"}, {2, u"A03"},  {3, u"B01"},  {5, u"B03"},  {6, u"C01"},   {8, u"C03"},
            {9, u"D01"}, {11, u"D03"}, {12, u"E01"}, {14, u"E03"}, {111, u"E100"}};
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
            return ExString::sanitizeFileName(QString(c)) == QString(c);
        };
        QCOMPARE(keptAscii(keeps), sorted(lettersAndDigits + u" ~!#%.&^,_+-'();=[]{}$@`"_s));
    }

    void sanitizesFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << u"Clean Tone 2"_s << u"Clean Tone 2"_s;
        QTest::newRow("marks") << u"a~!#%.&^,_+-'();=[]{}$@`"_s << u"a~!#%.&^,_+-'();=[]{}$@`"_s;
        QTest::newRow("path and reserved")
            << u"a/b\\c:d*e?f\"g<h>i|j"_s << u"aXbXcXdXeXfXgXhXiXj"_s;
        QTest::newRow("control") << u"a\tb\nc"_s << u"aXbXc"_s;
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
        QTest::newRow("one space") << u" "_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("caret") << u"a^b"_s << false;
        QTest::newRow("dollar") << u"a$"_s << false;
        QTest::newRow("question mark") << u"a?"_s << false;
        QTest::newRow("trailing newline") << u"abc\n"_s << false;
        QTest::newRow("accent") << u"Café"_s << false;
        QTest::newRow("full-width letter") << u"Ａ"_s << false;
    }

    void matchesItemNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(Reg::isDataFileName(name), accepted);
        QCOMPARE(Reg::dataFileNameReg().match(name).hasMatch(), accepted);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestHelpers)

} // namespace tst_helpers

#include "tst_helpers.moc"
