// The import select dialog: the choice of storage locations (by hand and with
// "Auto Select") as a plain state, then the dialog itself driven by clicks.
#include "test_main.h"

#include "../core/data_fixture.h"

#include "pages/import_select_dialog/import_select_dialog.h"
#include "pages/import_select_dialog/import_select_state.h"
#include "scripted_ui_host.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_text.h"

#include <QTest>

namespace tst_import_select {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

// Builds a list payload of count presets numbered 0 to count−1, each named "Preset i"; count 2
// gives (0, "Preset 0") and (1, "Preset 1").
QList<int> presetsPayload(int count)
{
    QList<std::pair<int, QString>> presets;
    for (int i = 0; i < count; ++i)
        presets.append({i, u"Preset %1"_s.arg(i)});
    return presetListPayload(presets);
}

} // namespace

// ImportSelectState is tested on its own first, then the dialog through real clicks. Each test
// gets a fresh recording host, data provider and 950×740 window holding a RootNavigator.
class TestImportSelect : public QObject
{
    Q_OBJECT

private:
    // Records toasts and busy overlays instead of showing them; the tests read toasts and
    // busyOverlaysShown.
    std::unique_ptr<ScriptedUiHost> _host;
    std::unique_ptr<DeviceDataProvider> _data;
    std::unique_ptr<QWidget> _window;
    // Created with _window as its parent, and set back to null in cleanup once the window is gone,
    // so it is never read after deletion.
    RootNavigator *_navigator = nullptr;

    // Opens the dialog for `files` picked files over a device list of `presets`.
    ImportSelectDialog *open(int files, int presets = 100)
    {
        // The notice goes through the bus to the data provider. If, after flushing, the provider
        // does not hold exactly presets entries, null is returned and the caller's QVERIFY fails.
        GlobalEventBus::instance().fire(ZkMessageNoticeEvent {0x40, presetsPayload(presets)});
        if (!flushBus() || _data->presetList().size() != presets)
            return nullptr;
        QStringList paths;
        // One path per file (preset0.prst, preset1.prst, …); their number sets how many locations
        // the dialog asks for.
        for (int i = 0; i < files; ++i)
            paths << u"/tmp/preset%1.prst"_s.arg(i);
        NavigatorRoute *route =
            ImportSelectDialog::open(_navigator, FileManageEnum::presetManage, paths, _data.get());
        // qobject_cast yields null if the route's content is not an ImportSelectDialog.
        return qobject_cast<ImportSelectDialog *>(route->content());
    }

    static void clickTile(StCheckBoxListTile *tile)
    {
        // Clicks the tile's centre, so the press lands on the tile itself and not on a border.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
    }

private Q_SLOTS:
    void init()
    {
        _host = std::make_unique<ScriptedUiHost>();
        _data = std::make_unique<DeviceDataProvider>();
        _window = std::make_unique<QWidget>();
        _window->resize(950, 740);
        _navigator = new RootNavigator(_window.get());
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        // The window goes first, taking its navigator child and the dialog with it, before the
        // provider and host they use are freed.
        _window.reset();
        _navigator = nullptr;
        _data.reset();
        _host.reset();
        QVERIFY(flushBus());
    }

    // ---- the state without a screen ----------------------------------------------

    void autoSelect_data()
    {
        // Columns: file count, location count, hand-ticked positions before "Auto Select", and the
        // sorted result.
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("locations");
        QTest::addColumn<QList<int>>("byHand");
        QTest::addColumn<QList<int>>("expected");
        // With nothing ticked, filling starts at location 0.
        QTest::newRow("from nothing") << 2 << 100 << QList<int>() << QList<int> {0, 1};
        QTest::newRow("from 10") << 3 << 100 << QList<int> {10} << QList<int> {10, 11, 12};
        // Upwards from the lowest ticked location, past the ticked ones.
        QTest::newRow("from 98 and 60")
            << 3 << 100 << QList<int> {98, 60} << QList<int> {60, 61, 98};
        // Above 99 there is no room for three files, so the fill goes down instead: 97, 98, 99.
        QTest::newRow("from 99") << 3 << 100 << QList<int> {99} << QList<int> {97, 98, 99};
        // Four files over locations 0 to 9, starting at 8: upward gives 8 and 9, then downward
        // adds 7 and 6.
        QTest::newRow("up, then down") << 4 << 10 << QList<int> {8} << QList<int> {6, 7, 8, 9};
        // Two hand ticks already match two files, so auto select adds nothing.
        QTest::newRow("all hand-ticked") << 2 << 100 << QList<int> {5, 50} << QList<int> {5, 50};
        // With as many files as locations, every location 0 to 14 ends up ticked, wherever the
        // hand tick was.
        QTest::newRow("as many files as locations") << 15 << 15 << QList<int> {7} << [] {
            QList<int> all;
            for (int i = 0; i < 15; ++i)
                all << i;
            return all;
        }();
    }

    void autoSelect()
    {
        QFETCH(int, files);
        QFETCH(int, locations);
        QFETCH(QList<int>, byHand);
        QFETCH(QList<int>, expected);
        ImportSelectState state(files, locations);
        for (const int position : std::as_const(byHand))
            QVERIFY(state.onItemCheck(position, true));
        state.onTapAutoSelect(true);
        QCOMPARE(state.locations(), expected);
        QCOMPARE(state.selectedCount(), expected.size());
        QVERIFY(state.autoSelected());
        QVERIFY(state.isComplete());
        // Once full, mayTick is false: no further location can be ticked.
        QVERIFY(!state.mayTick());
    }

    void autoSelectFollowsHandTicks()
    {
        // Two files over 100 locations. "Auto Select" is shown ticked whenever the tick count
        // equals the file count, whether it was tapped or not.
        ImportSelectState state(2, 100);
        QVERIFY(state.onItemCheck(4, true));
        QVERIFY(!state.autoSelected());
        QVERIFY(state.onItemCheck(9, true));
        // As many ticked as files: "Auto Select" shows ticked.
        QVERIFY(state.autoSelected());
        QVERIFY(state.onItemCheck(9, false));
        QVERIFY(!state.autoSelected());
        QVERIFY(state.onItemCheck(3, true));
        QVERIFY(state.autoSelected());
        // Locations come back sorted: 3, ticked after 4, is listed first.
        QCOMPARE(state.locations(), (QList<int> {3, 4}));
    }

    void untickingAutoSelectClearsEveryLocation()
    {
        ImportSelectState state(3, 100);
        QVERIFY(state.onItemCheck(40, true));
        state.onTapAutoSelect(true);
        QCOMPARE(state.locations(), (QList<int> {40, 41, 42}));
        // Unticking "Auto Select" also clears the hand-ticked 40, not just what the fill added.
        state.onTapAutoSelect(false);
        QCOMPARE(state.locations(), QList<int>());
        QCOMPARE(state.selectedCount(), 0);
        QVERIFY(!state.autoSelected());
        QVERIFY(state.mayTick());
    }

    void ticksBeyondTheFilesAreRefused()
    {
        // One file over locations 0 to 4: a single tick fills it.
        ImportSelectState state(1, 5);
        QVERIFY(state.onItemCheck(2, true));
        QVERIFY(!state.mayTick());
        QVERIFY(!state.onItemCheck(3, true));
        // Position 7 lies outside 0 to 4, so even an untick there is refused.
        QVERIFY(!state.onItemCheck(7, false)); // no such location
        QCOMPARE(state.locations(), QList<int> {2});
        // Unticking is always possible.
        QVERIFY(state.onItemCheck(2, false));
        QVERIFY(state.mayTick());
    }

    void moreFilesThanLocationsNeverCompletes()
    {
        // Three files but only two locations: the fill takes both, autoSelected is true, yet
        // isComplete stays false because 2 is less than 3.
        ImportSelectState state(3, 2);
        state.onTapAutoSelect(true);
        QCOMPARE(state.locations(), (QList<int> {0, 1}));
        QVERIFY(state.autoSelected());
        QVERIFY(!state.isComplete());
    }

    // ---- the dialog -----------------------------------------------------------------

    void dialogShowsTheRequestAndTheLocations()
    {
        // Three files over the default 100 presets.
        ImportSelectDialog *dialog = open(3);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleText()->text(), u"Import Preset"_s);
        QCOMPARE(dialog->requestText(),
                 u"Please select 3 storage locations to import the presets"_s);
        QCOMPARE(dialog->countText(), u"Selected 0 Storage Locations"_s);
        QCOMPARE(dialog->locationTiles().size(), 100);
        // Tile 2 reads "P03 Preset 2": the label counts from 1, while the preset keeps its 0-based
        // name.
        QCOMPARE(dialog->locationTiles().at(2)->title()->text(), u"P03 Preset 2"_s);
        // Tile 50 reads "F01", so the F prefix restarts its count at tile 50.
        QCOMPARE(dialog->locationTiles().at(50)->title()->text(), u"F01 Preset 50"_s);
        QCOMPARE(dialog->autoSelectTile()->title()->text(), u"Auto Select"_s);
        QCOMPARE(dialog->importButton()->text(), u"Import"_s);
        QCOMPARE(dialog->width(), ImportSelectDialog::panelWidth);
    }

    void clicksTickLocationsUntilFull()
    {
        ImportSelectDialog *dialog = open(2);
        QVERIFY(dialog);
        const auto tiles = dialog->locationTiles();
        clickTile(tiles.at(5));
        // The count text follows each tick; one of two is not enough to show "Auto Select" as
        // ticked.
        QCOMPARE(dialog->countText(), u"Selected 1 Storage Locations"_s);
        QVERIFY(!dialog->autoSelectTile()->value());
        clickTile(tiles.at(9));
        QCOMPARE(dialog->state().locations(), (QList<int> {5, 9}));
        QVERIFY(dialog->autoSelectTile()->value());

        // Full: a third tick is refused with a warning and stays unticked.
        clickTile(tiles.at(1));
        // The refused tile stays unticked, and exactly one warning toast is recorded.
        QVERIFY(!tiles.at(1)->value());
        QCOMPARE(_host->toasts.size(), 1);
        QCOMPARE(_host->toasts.first(),
                 qMakePair(u"Storage Locations are Full"_s, ToastMessageType::warning));
        QCOMPARE(dialog->state().locations(), (QList<int> {5, 9}));

        // Unticking one unticks "Auto Select" too.
        clickTile(tiles.at(9));
        QVERIFY(!dialog->autoSelectTile()->value());
        QCOMPARE(dialog->countText(), u"Selected 1 Storage Locations"_s);
    }

    void autoSelectTileFillsAndClears()
    {
        ImportSelectDialog *dialog = open(3);
        QVERIFY(dialog);
        const auto tiles = dialog->locationTiles();
        // The hand tick at 99 is the lowest tick, and with no room above, the fill goes down to
        // 97.
        clickTile(tiles.at(99));
        clickTile(dialog->autoSelectTile());
        QCOMPARE(dialog->state().locations(), (QList<int> {97, 98, 99}));
        QVERIFY(tiles.at(97)->value());
        QVERIFY(tiles.at(98)->value());
        QCOMPARE(dialog->countText(), u"Selected 3 Storage Locations"_s);
        // With all three locations taken, every other tile refuses a tick.
        QVERIFY(!tiles.at(0)->mayTick());

        clickTile(dialog->autoSelectTile());
        QCOMPARE(dialog->state().locations(), QList<int>());
        QVERIFY(!tiles.at(99)->value());
        QVERIFY(tiles.at(0)->mayTick());
        QCOMPARE(dialog->countText(), u"Selected 0 Storage Locations"_s);
    }

    void importWithTooFewLocationsIsRefused()
    {
        // Only one location is ticked for two files. The import is refused with a warning, no
        // import starts, the dialog's route stays and no busy overlay is shown.
        ImportSelectDialog *dialog = open(2);
        QVERIFY(dialog);
        clickTile(dialog->locationTiles().at(0));
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QVERIFY(flushBus());
        QCOMPARE(_host->toasts.size(), 1);
        QCOMPARE(_host->toasts.first(),
                 qMakePair(u"Please select the location to import the preset"_s,
                           ToastMessageType::warning));
        QVERIFY(!dialog->isImporting());
        QCOMPARE(_navigator->routeCount(), 1);
        QCOMPARE(_host->busyOverlaysShown, 0);
    }

    void closeIconClosesWithoutImporting()
    {
        // QPointer, so if closing deletes the dialog, the pointer reads null instead of dangling.
        QPointer<ImportSelectDialog> dialog = open(1);
        QVERIFY(dialog);
        clickTile(dialog->locationTiles().at(0));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // The close icon pops the route even with a location ticked.
        QCOMPARE(_navigator->routeCount(), 0);
        QVERIFY(flushBus());
        // No toast at all: no import was tried and no warning was given.
        QCOMPARE(_host->toasts.size(), 0);
    }

    void labelsFollowTheDevicesNames()
    {
        ImportSelectDialog *dialog = open(1);
        QVERIFY(dialog);
        // Notice data: the values from le32(4), then the byte codes of "Renamed", zero-padded to 4
        // + 16 entries. After it, tile 4's label becomes "P05 Renamed".
        QList<int> notice = le32(4);
        for (const char c : QByteArray("Renamed"))
            notice << int(uchar(c));
        notice.resize(4 + 16, 0);
        GlobalEventBus::instance().fire(ZkMessageNoticeEvent {0x4a, notice});
        QVERIFY(flushBus());
        QCOMPARE(dialog->locationTiles().at(4)->title()->text(), u"P05 Renamed"_s);
    }
};

BREVANE_TEST_MAIN(TestImportSelect)

} // namespace tst_import_select

#include "tst_import_select.moc"
