// The file manage screen's rules as plain functions of the lists and the
// selection: which button works when and why not, what a drop of files does,
// and the number at the start of a row. No screen, no device.
#include "test_main.h"

#include "pages/file_manage/file_manage_rules.h"

#include <QTest>

// Exercises FileManageRules through Qt data-driven tests, each feeding hand-built Selection
// values, paths or positions to one rule and comparing the result. Q_DECLARE_METATYPE lets Action,
// Drop and Selection be used as QTest columns. Each *_data function adds rows under column names
// that its paired test fetches with QFETCH, so names and types must match. The two helpers build
// the Selection fixtures: slotsSelecting for the clone and IR tabs, presetsSelecting for the
// preset tab.
Q_DECLARE_METATYPE(FileManageRules::Action)
Q_DECLARE_METATYPE(FileManageRules::Drop)
Q_DECLARE_METATYPE(FileManageRules::Selection)

namespace tst_file_manage_rules {

using namespace Qt::StringLiterals;
using FileManageRules::Action;
using FileManageRules::Drop;

namespace {

// Five slots, the second and fourth empty, each with its module id unless the
// catalogue is missing (no ids at all).
FileManageRules::Selection slotsSelecting(QList<int> selected, bool withCatalogue = true)
{
    FileManageRules::Selection selection;
    selection.selectSet = selected;
    // Slot i gets clone id 11001 + i and IR id 10001 + i, so selecting slot 2 yields 10003 on the
    // IR tab and slot 4 yields 11005 on the clone tab, as slotsAreAddressedByTheirModuleId
    // expects.
    for (int i = 0; i < 5; ++i) {
        const bool empty = i == 1 || i == 3;
        selection.soundCloneList.append({i, empty, empty ? u"Empty"_s : u"Clone"_s});
        selection.irList.append({empty, empty ? QString() : u"Room"_s});
        // Without the catalogue both id lists stay empty while the slot lists still hold five
        // entries, so a selected slot has no id: import is refused and selectedFxid gives -1.
        if (withCatalogue) {
            selection.cloneFxids.append(11001 + i);
            selection.userIrFxids.append(10001 + i);
        }
    }
    return selection;
}

// Only the selection and the resettable indexes are filled; the slot lists stay empty because the
// preset rules shown here read only these two fields.
FileManageRules::Selection presetsSelecting(QList<int> selected, QList<int> resettable)
{
    FileManageRules::Selection selection;
    selection.selectSet = selected;
    selection.resettablePresets = resettable;
    return selection;
}

} // namespace

class TestFileManageRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsWorkWhenTheSelectionAllows_data()
    {
        // The tab is stored as its int value and turned back into a FileManageEnum with
        // FileManageEnum(tabIndex) in the test.
        QTest::addColumn<int>("tabIndex"); // a FileManageEnum
        QTest::addColumn<Action>("action");
        QTest::addColumn<FileManageRules::Selection>("selection");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("reason");

        const int preset = int(FileManageEnum::presetManage);
        const int clone = int(FileManageEnum::soundCloneManage);
        const int ir = int(FileManageEnum::irManage);
        // On the preset tab, import needs no selection, whereas clone import with nothing selected
        // is refused in a later row.
        QTest::newRow("preset import, nothing selected")
            << preset << Action::import << presetsSelecting({}, {}) << true << QString();
        QTest::newRow("preset export, nothing selected")
            << preset << Action::exportPresets << presetsSelecting({}, {}) << false
            << u"Select a preset first"_s;
        QTest::newRow("preset export, two selected")
            << preset << Action::exportPresets << presetsSelecting({0, 3}, {}) << true << QString();
        QTest::newRow("preset rename, one selected")
            << preset << Action::rename << presetsSelecting({4}, {}) << true << QString();
        QTest::newRow("preset rename, two selected")
            << preset << Action::rename << presetsSelecting({4, 5}, {}) << false
            << u"Select only one preset to rename"_s;
        // Preset 60 is not in the resettable list, yet reset is enabled because preset 2 in the
        // same selection is.
        QTest::newRow("preset reset, a user preset")
            << preset << Action::reset << presetsSelecting({2, 60}, {2}) << true << QString();
        QTest::newRow("preset reset, only factory presets")
            << preset << Action::reset << presetsSelecting({60}, {}) << false
            << u"Factory presets have no factory content to reset to"_s;
        // A disabled button with an empty reason: the preset tab's button list has no remove, so
        // no reason text is expected.
        QTest::newRow("preset delete is never offered")
            << preset << Action::remove << presetsSelecting({2}, {2}) << false << QString();
        QTest::newRow("clone import, a used slot")
            << clone << Action::import << slotsSelecting({0}) << true << QString();
        // Import into an empty slot is allowed, but rename of the same empty slot is refused in
        // the next row.
        QTest::newRow("clone import, an empty slot")
            << clone << Action::import << slotsSelecting({1}) << true << QString();
        QTest::newRow("clone rename, an empty slot")
            << clone << Action::rename << slotsSelecting({1}) << false << u"This slot is empty"_s;
        QTest::newRow("clone delete, a used slot")
            << clone << Action::remove << slotsSelecting({2}) << true << QString();
        QTest::newRow("clone import, nothing selected")
            << clone << Action::import << slotsSelecting({}) << false << u"Select a slot first"_s;
        // Passing false drops every module id, so even a used slot is refused with the catalogue
        // reason.
        QTest::newRow("clone import, no module id yet")
            << clone << Action::import << slotsSelecting({0}, false) << false
            << u"The module list has no entry for this slot yet"_s;
        QTest::newRow("IR delete, an empty slot")
            << ir << Action::remove << slotsSelecting({3}) << false << u"This slot is empty"_s;
        QTest::newRow("IR rename, a used slot")
            << ir << Action::rename << slotsSelecting({4}) << true << QString();
    }

    void buttonsWorkWhenTheSelectionAllows()
    {
        QFETCH(int, tabIndex);
        const auto tab = FileManageEnum(tabIndex);
        QFETCH(Action, action);
        QFETCH(FileManageRules::Selection, selection);
        QFETCH(bool, enabled);
        QFETCH(QString, reason);
        // Each row checks both rules together; every enabled row expects an empty reason.
        QCOMPARE(FileManageRules::isEnabled(action, tab, selection), enabled);
        // disabledReason's result is turned into a QString with fromUtf16 before comparing, so an
        // enabled case must give an empty string.
        QCOMPARE(QString::fromUtf16(FileManageRules::disabledReason(action, tab, selection)),
                 reason);
    }

    void slotsAreAddressedByTheirModuleId()
    {
        QCOMPARE(FileManageRules::selectedFxid(FileManageEnum::irManage, slotsSelecting({2})),
                 10003);
        QCOMPARE(
            FileManageRules::selectedFxid(FileManageEnum::soundCloneManage, slotsSelecting({4})),
            11005);
        QCOMPARE(
            FileManageRules::selectedFxid(FileManageEnum::irManage, slotsSelecting({2}, false)),
            -1);
        // The preset tab has no module ids, so it gives -1 even for a selection whose slot has
        // ids.
        QCOMPARE(FileManageRules::selectedFxid(FileManageEnum::presetManage, slotsSelecting({2})),
                 -1);
    }

    void dropsGoWhereTheirFilesBelong_data()
    {
        QTest::addColumn<int>("tabIndex"); // a FileManageEnum
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("overRow");
        QTest::addColumn<Drop>("drop");
        QTest::addColumn<QString>("refusal");

        const int preset = int(FileManageEnum::presetManage);
        const int clone = int(FileManageEnum::soundCloneManage);
        const int ir = int(FileManageEnum::irManage);
        // wrongDrop takes no overRow, so on the preset tab every row expects this one text,
        // including rows whose drop is accepted.
        const QString presetRefusal = u"Drop .prst preset files here: on the list to choose their "
                                      u"places, or one file on a preset to replace it"_s;
        QTest::newRow("presets on the list")
            << preset << QStringList {u"/a/x.prst"_s, u"/a/y.prst"_s} << false << Drop::presetFiles
            << presetRefusal;
        // Two presets over a row are not refused; they fall back to a drop on the list.
        QTest::newRow("two presets on a row")
            << preset << QStringList {u"/a/x.prst"_s, u"/a/y.prst"_s} << true << Drop::presetFiles
            << presetRefusal;
        QTest::newRow("one preset on a row")
            << preset << QStringList {u"/a/x.prst"_s} << true << Drop::presetAtRow << presetRefusal;
        QTest::newRow("a preset among others")
            << preset << QStringList {u"/a/x.prst"_s, u"/a/y.wav"_s} << false << Drop::refused
            << presetRefusal;
        // The preset extension is matched case-sensitively here: X.PRST is refused, while room.WAV
        // and ktr7.BIN below are recognized in upper case.
        QTest::newRow("upper-case preset extension")
            << preset << QStringList {u"/a/X.PRST"_s} << false << Drop::refused << presetRefusal;
        QTest::newRow("nothing") << preset << QStringList() << false << Drop::refused
                                 << presetRefusal;
        QTest::newRow("a WAV on an IR slot")
            << ir << QStringList {u"/a/room.WAV"_s} << true << Drop::slotFile
            << u"Drop one .wav file on an IR slot"_s;
        QTest::newRow("a WAV beside the IR slots")
            << ir << QStringList {u"/a/room.wav"_s} << false << Drop::refused
            << u"Drop one .wav file on an IR slot"_s;
        // A slot drop takes exactly one file; two WAVs over a slot are refused even though each
        // would be accepted alone.
        QTest::newRow("two WAVs on an IR slot")
            << ir << QStringList {u"/a/a.wav"_s, u"/a/b.wav"_s} << true << Drop::refused
            << u"Drop one .wav file on an IR slot"_s;
        QTest::newRow("a tone model on a clone slot")
            << clone << QStringList {u"/a/amp.nam"_s} << true << Drop::slotFile
            << u"Drop one .nam tone model on a clone slot"_s;
        QTest::newRow("a WAV on a clone slot")
            << clone << QStringList {u"/a/room.wav"_s} << true << Drop::refused
            << u"Drop one .nam tone model on a clone slot"_s;
        // A .BIN file gets its own refusal naming the firmware page, here on the clone tab,
        // instead of that tab's usual hint.
        QTest::newRow("firmware on any tab")
            << clone << QStringList {u"/a/ktr7.BIN"_s} << true << Drop::refused
            << u"Firmware files go on the firmware update page"_s;
    }

    void dropsGoWhereTheirFilesBelong()
    {
        QFETCH(int, tabIndex);
        const auto tab = FileManageEnum(tabIndex);
        QFETCH(QStringList, paths);
        QFETCH(bool, overRow);
        QFETCH(Drop, drop);
        QFETCH(QString, refusal);
        // dropKind decides the drop from tab, paths and whether the pointer is over a row;
        // wrongDrop gives the text independent of overRow.
        QCOMPARE(FileManageRules::dropKind(tab, paths, overRow), drop);
        QCOMPARE(QString::fromUtf16(FileManageRules::wrongDrop(tab, paths)), refusal);
    }

    void rowsAreNumberedByTheirTab_data()
    {
        QTest::addColumn<int>("tabIndex"); // a FileManageEnum
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("number");
        // Presets 0 to 49 show P01 to P50 and position 50 restarts at F01; slot tabs show position
        // + 1 in two digits, so 2 gives "03".
        QTest::newRow("first user preset") << int(FileManageEnum::presetManage) << 0 << u"P01"_s;
        QTest::newRow("last user preset") << int(FileManageEnum::presetManage) << 49 << u"P50"_s;
        QTest::newRow("first factory preset")
            << int(FileManageEnum::presetManage) << 50 << u"F01"_s;
        QTest::newRow("third clone slot") << int(FileManageEnum::soundCloneManage) << 2 << u"03"_s;
        QTest::newRow("fifth IR slot") << int(FileManageEnum::irManage) << 4 << u"05"_s;
    }

    void rowsAreNumberedByTheirTab()
    {
        QFETCH(int, tabIndex);
        const auto tab = FileManageEnum(tabIndex);
        QFETCH(int, position);
        QFETCH(QString, number);
        QCOMPARE(FileManageRules::rowNumber(tab, position), number);
    }

    void eachTabOffersItsButtons()
    {
        // Reduces each tab's buttons to their actions so the order can be compared as a plain
        // list.
        const auto actions = [](FileManageEnum tab) {
            QList<Action> list;
            for (const FileManageRules::Button &button : FileManageRules::buttons(tab))
                list << button.action;
            return list;
        };
        // The QList comparison fixes the button order as well as the set; the preset tab has no
        // remove and the IR tab no export or reset.
        QCOMPARE(
            actions(FileManageEnum::presetManage),
            (QList<Action> {Action::import, Action::exportPresets, Action::rename, Action::reset}));
        QCOMPARE(actions(FileManageEnum::irManage),
                 (QList<Action> {Action::import, Action::rename, Action::remove}));
        // Only what changes the device beyond repair is drawn red.
        for (const FileManageEnum tab : FileManageRules::tabs()) {
            // For every tab listed by tabs(), a button must be destructive exactly when its action
            // is reset or remove, so the clone tab's colours are checked even though its button
            // order is not.
            for (const FileManageRules::Button &button : FileManageRules::buttons(tab))
                QCOMPARE(button.destructive,
                         button.action == Action::reset || button.action == Action::remove);
        }
    }
};

// Runs the test class through BREVANE_TEST_GUILESS_MAIN; the moc include at the end provides the
// Q_OBJECT code for this class.
BREVANE_TEST_GUILESS_MAIN(TestFileManageRules)

} // namespace tst_file_manage_rules

#include "tst_file_manage_rules.moc"
