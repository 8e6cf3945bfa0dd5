// The file manage page against a simulated "Cinder Deck" on a real event loop,
// driven with mouse clicks and key presses on its widgets; prompts, input
// dialogs and pickers are answered by the scripted UI host.
#include "source_tree.h"
#include "test_main.h"

#include "../core/data_fixture.h"

#include "clones/tc_helper.h"
#include "odd_files.h"
#include "pages/file_manage/file_manage_control_pad.h"
#include "pages/file_manage/file_manage_guide_widget.h"
#include "pages/file_manage/file_manage_list_item_widget.h"
#include "pages/file_manage/file_manage_list_widget.h"
#include "pages/file_manage/file_manage_page.h"
#include "pages/file_manage/preset_drag_data.h"
#include "pages/home/file_guide_item.h"
#include "pages/import_select_dialog/import_select_dialog.h"
#include "pages/look_inside/chain_panel.h"
#include "pages/look_inside/look_dialogs.h"
#include "presets/preset_utils.h"
#include "resource/localizations.h"
#include "runtime/durations.h"
#include "runtime/user_path.h"
#include "scripted_ui_host.h"
#include "style/app_style.h"
#include "usb_tools/device_commands.h"
#include "wav_builder.h"
#include "widget/accessible_roles.h"
#include "widget/app_ui_host.h"
#include "widget/failure_list_dialog.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_text.h"
#include "widget/toast.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace tst_file_manage {

using namespace Qt::StringLiterals;
using namespace DataFixture;
using Action = FileManageRules::Action;

namespace {

// The device name every test connects to in init() and looks up in the simulator.
constexpr const char *cinderDeck = "Cinder Deck";

// Inclusive on both ends: range(3, 7) is {3, 4, 5, 6, 7}. It is empty when from is greater than
// to.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list << i;
    return list;
}

// Sorts a copy. selection() keeps the order in which rows were clicked, for example {4, 1}, so
// range comparisons sort it first.
QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The disabled look of a destructive button: the same colour at 0.7 alpha.
QColor faded(QColor colour)
{
    colour.setAlphaF(0.7f);
    return colour;
}

// A key script: "Down", "S+Down" (with Shift), "Home", "PgDn", "Space"...
struct ScriptKey
{
    // The key to send; Qt::Key_unknown when the script word was not recognised.
    Qt::Key key;
    // Shift only; no other modifier is produced by parseKeys.
    Qt::KeyboardModifiers modifiers;
};

// Splits on spaces, skipping empty words. An "S+" prefix is stripped and adds Shift. For example
// "Down S+Down" gives Down without modifiers, then Down with Shift. Unknown words come back as
// Qt::Key_unknown, and typeKeys fails on them.
QList<ScriptKey> parseKeys(const QString &script)
{
    // Names are case-sensitive, so "down" is unknown.
    static const QHash<QString, Qt::Key> names {
        {u"Up"_s, Qt::Key_Up},       {u"Down"_s, Qt::Key_Down},   {u"Home"_s, Qt::Key_Home},
        {u"End"_s, Qt::Key_End},     {u"PgUp"_s, Qt::Key_PageUp}, {u"PgDn"_s, Qt::Key_PageDown},
        {u"Space"_s, Qt::Key_Space}, {u"Esc"_s, Qt::Key_Escape}};
    QList<ScriptKey> keys;
    for (QString word : script.split(u' ', Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers modifiers;
        // Only the exact prefix "S+" is recognised; "s+Down" stays one unknown word.
        if (word.startsWith(u"S+"_s)) {
            modifiers = Qt::ShiftModifier;
            word = word.mid(2);
        }
        keys.append({names.value(word, Qt::Key_unknown), modifiers});
    }
    return keys;
}

// The caller owns the returned object; dragFiles wraps it in a unique_ptr. Each path becomes a
// local-file URL.
QMimeData *filesMime(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
}

} // namespace

// Runs the file manage page against the simulator inside a real window. init() gives each test a
// fresh rig, scripted host and window, with the preset tab loaded with 100 rows. Dialogs, pickers
// and prompts take their answers from the host's queues, so a test queues answers before the click
// that asks for them. Device effects are checked through request counts and stored names in the
// simulator.
class TestFileManage : public QObject
{
    Q_OBJECT

private:
    // Loaded once in initTestCase(), then set up and checked again around every test.
    SimTestFixture _fixture;
    // A reference into _fixture, valid for the fixture's lifetime, which covers the whole run.
    Sim &_sim = _fixture.sim;
    // Made and connected in init(), and destroyed in cleanup() after the window, so the page never
    // outlives the data it points into.
    std::unique_ptr<Rig> _rig;
    // Replaced for every test, so its recorded prompts, toasts and progress start empty.
    std::unique_ptr<ScriptedUiHost> _host;
    // Owns the page and the navigator as child widgets. Resetting it deletes both.
    std::unique_ptr<QWidget> _window;
    // Owned by _window; only a borrowed pointer, nulled in cleanup().
    RootNavigator *_navigator = nullptr;
    // Owned by _window through the layout; borrowed here.
    FileManagePage *_page = nullptr;

    DeviceDataProvider &data() { return *_rig->data; }
    FileManageListWidget *list() const { return _page->list(); }
    FileManageControlPad *pad() const { return _page->controlPad(); }

    // Null, with a warning, for a position the list has no row for. Callers QVERIFY the result.
    FileManageListItemWidget *row(int position) const
    {
        FileManageListItemWidget *item = list()->row(position);
        if (!item)
            qWarning("no row at %d", position);
        return item;
    }

    // Clicks the centre of the row's bar, with any modifiers, so Shift ranges can be exercised.
    void clickRow(int position, Qt::KeyboardModifiers modifiers = {})
    {
        FileManageListItemWidget *item = row(position);
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton, modifiers, item->barRect().center());
    }

    // The guide's items are taken in the same order as FileManageRules::tabs(), so the tab's index
    // picks its item.
    void clickTab(FileManageEnum tab)
    {
        const int position = FileManageRules::tabs().indexOf(tab);
        QTest::mouseClick(_page->guide()->items().at(position), Qt::LeftButton);
    }

    // Returns false only when the current tab has no such button. A disabled button is still
    // clicked and counts as true.
    bool clickButton(Action action)
    {
        FileManageControlButton *button = pad()->button(action);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // In the order rows entered the selection, not sorted.
    QList<int> selection() const { return _rig->data->selectSet(); }

    // Read from the row widgets, ascending by position, so it shows what the user sees rather than
    // the data.
    QList<int> shownSelection() const
    {
        QList<int> selected;
        for (int p = 0; p < list()->rowCount(); ++p) {
            if (list()->row(p)->isSelected())
                selected << p;
        }
        return selected;
    }

    // Opens the page on a tab and waits for that tab's list from the device.
    void openOn(FileManageEnum tab)
    {
        // The preset tab is already loaded by init(), so no answer is waited for.
        if (tab != FileManageEnum::presetManage) {
            // Each slot tab waits for its own answer from the device: 0x20 for the IR tab, 0x24
            // otherwise.
            const int command = tab == FileManageEnum::irManage ? 0x20 : 0x24;
            // Counted before the click, so only an answer caused by this switch ends the wait.
            const qsizetype before = _rig->answers.count(command);
            clickTab(tab);
            QVERIFY(waitUntil([&] { return _rig->answers.count(command) > before; }));
            // The flush lets the page rebuild its list from that answer before the tab is checked.
            QVERIFY(flushBus());
        }
        QCOMPARE(_page->currentTab(), tab);
    }

    // Null when nothing is open or the top route holds another dialog.
    ImportSelectDialog *importDialog() const
    {
        NavigatorRoute *route = _navigator->topRoute();
        return route ? qobject_cast<ImportSelectDialog *>(route->content()) : nullptr;
    }

    // Exports the presets at the positions through the page into the folder and
    // waits for their files; the paths in position order.
    QStringList exportThroughThePage(const QList<int> &positions, const QString &folder)
    {
        // Each click adds its row to the selection, so the positions must start unselected.
        for (const int position : positions)
            clickRow(position);
        // Queued before the click, because the export asks for a folder as soon as it starts.
        _host->folderAnswers.enqueue(folder);
        // The toast count is taken before the click, so an older toast does not end the wait.
        const qsizetype toastsBefore = _host->toasts.size();
        clickButton(Action::exportPresets);
        // On timeout it returns an empty list, so the caller's size check fails.
        if (!waitUntil([&] { return _host->toasts.size() > toastsBefore; }))
            return {};
        QStringList paths;
        for (const int position : positions) {
            // The file name is the row's label, a dash, its name and ".prst". For example position
            // 0 gives "P01-My Clean.prst".
            const QString path = QDir(folder).filePath(row(position)->number() + u'-'
                                                       + row(position)->name() + u".prst"_s);
            // Each file is awaited separately, because files are written after the toast.
            if (!waitUntil([&] { return QFileInfo::exists(path); }))
                return {};
            paths << path;
        }
        // A second click unticks each row again.
        for (const int position : positions)
            clickRow(position); // leaves nothing selected
        return paths;
    }

    // After an import the device reports its changed list, which clears the
    // selection; chosen again, the slot is one that can be renamed and deleted.
    void expectSlotInUse(int position)
    {
        // The selection is empty again once the device's new list has arrived.
        QVERIFY(waitUntil([&] { return selection().isEmpty(); }));
        clickRow(position);
        QVERIFY(enabled(Action::rename));
        QVERIFY(enabled(Action::remove));
    }

    void typeKeys(const QString &script)
    {
        // Shift is held down across the keys that take it, as a hand holds it
        // (QTest's own clicks would let it go after every key).
        bool shiftDown = false;
        for (const ScriptKey &key : parseKeys(script)) {
            // A misspelt key word fails the test and prints the whole script.
            QVERIFY2(key.key != Qt::Key_unknown, qPrintable(script));
            const bool shift = key.modifiers.testFlag(Qt::ShiftModifier);
            // Shift changes state only when the next key differs. "S+Down S+Down Up" sends one
            // Shift press before the first Down and one release before Up.
            if (shift != shiftDown) {
                if (shift)
                    QTest::keyPress(list(), Qt::Key_Shift);
                else
                    QTest::keyRelease(list(), Qt::Key_Shift);
                shiftDown = shift;
            }
            // Press and release are sent straight to the list with the key's own modifiers.
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key.key, key.modifiers);
                QApplication::sendEvent(list(), &event);
            }
        }
        // A script that ends on a Shift key would otherwise leave Shift held for the next test.
        if (shiftDown)
            QTest::keyRelease(list(), Qt::Key_Shift);
    }

    // Drags the files over the list's viewport to the point, and drops them
    // there unless only hovering; answers whether the drag was taken.
    bool dragFiles(const QStringList &paths, QPoint at, bool drop)
    {
        // Keeps the mime data alive for all three events and frees it afterwards.
        std::unique_ptr<QMimeData> mime(filesMime(paths));
        // Drag events go to the viewport, the widget that takes the drops.
        QWidget *target = list()->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // When the enter is refused, neither move nor drop is sent and the drag counts as not
        // taken.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        if (drop) {
            QDropEvent dropped(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &dropped);
        }
        // The move's acceptance is the answer, even when a drop followed.
        return move.isAccepted();
    }

    // Presses the row, moves the pointer past the drag distance with the button
    // held and lets go: a drag when the row starts one, else a click.
    void pressAndMoveRow(int position)
    {
        FileManageListItemWidget *item = row(position);
        QVERIFY(item);
        // Scrolled into view first, so the press lands on the visible row.
        list()->ensureWidgetVisible(item);
        const QPoint start = item->barRect().center();
        QTest::mousePress(item, Qt::LeftButton, {}, start);
        // The pointer moves 8 pixels past the system drag distance horizontally, and 4 down, which
        // is beyond the threshold in any case.
        const QPoint end = start + QPoint(QApplication::startDragDistance() + 8, 4);
        // No button caused the move, but LeftButton is in the held buttons, as it is mid-drag.
        QMouseEvent move(QEvent::MouseMove, end, item->mapToGlobal(end), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(item, &move);
        QTest::mouseRelease(item, Qt::LeftButton, {}, end);
    }

    // Stands in for a file manager: takes the drag's files, as a drop into the
    // folder does, and copies them there. The drags seen and the names taken.
    struct DropTarget
    {
        // How many drags the page started through the runner.
        int drags = 0;
        // Whether the last drag carried the page's own PresetDragData.
        bool ownData = false;
        // Names of files copied successfully, in the drag's URL order.
        QStringList copied;
        // The pixmap the last drag showed under the pointer.
        QPixmap picture;
    };
    void dropDragsInto(const QString &folder, DropTarget &target, bool drop = true)
    {
        // Replaces the page's drag runner. The lambda keeps a reference to target, so target must
        // outlive every drag the test starts.
        _page->setDragRunner([folder, &target, drop](QDrag *drag) {
            ++target.drags;
            target.ownData = PresetDragData::isOwn(drag->mimeData());
            target.picture = drag->pixmap();
            // A drag let go nowhere copies nothing, and the page is told it was ignored.
            if (!drop)
                return Qt::IgnoreAction;
            for (const QUrl &url : drag->mimeData()->urls()) {
                const QFileInfo file(url.toLocalFile());
                // QFile::copy does not overwrite an existing file, so only names that were
                // actually copied are recorded.
                if (QFile::copy(file.filePath(), QDir(folder).filePath(file.fileName())))
                    target.copied << file.fileName();
            }
            // CopyAction is reported even when a copy failed; callers check copied instead.
            return Qt::CopyAction;
        });
    }

    static QByteArray bytesOf(const QString &path)
    {
        // Returns an empty array when the file cannot be opened.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QPoint rowPoint(int position) const
    {
        FileManageListItemWidget *item = list()->row(position);
        // Scrolled into view first, so the mapped point lies inside the viewport.
        list()->ensureWidgetVisible(item);
        // In viewport coordinates, which is where the drag events are sent.
        return item->mapTo(list()->viewport(), item->barRect().center());
    }

    // A .prst file of the preset at the position, written by an export.
    QString exportedFile(int position, const QString &folder)
    {
        // An empty string comes back when the export failed. The export's toast is cleared, so the
        // caller's toast checks start from zero.
        const QStringList files = exportThroughThePage({position}, folder);
        _host->toasts.clear();
        return files.value(0);
    }

    QMenu *openMenuOn(int position)
    {
        FileManageListItemWidget *item = row(position);
        list()->ensureWidgetVisible(item);
        // A right-click at the bar's centre, which also makes that row the selection and the
        // current row.
        QTest::mouseClick(item, Qt::RightButton, {}, item->barRect().center());
        // Null when the page opened no menu.
        QMenu *menu = _page->contextMenu();
        if (menu)
            (void)QTest::qWaitForWindowExposed(menu);
        return menu;
    }

    // Texts in menu order. With enabledOnly, disabled actions are left out.
    QStringList menuActions(QMenu *menu, bool enabledOnly) const
    {
        QStringList names;
        for (QAction *action : menu->actions()) {
            if (!enabledOnly || action->isEnabled())
                names << action->text();
        }
        return names;
    }

    // The IR and tone-model imports show the file first; "Import" sends it.
    bool acceptPreview()
    {
        const auto preview = [this] {
            NavigatorRoute *route = _navigator->topRoute();
            return route ? qobject_cast<ImportPreviewDialog *>(route->content()) : nullptr;
        };
        // False when no preview appeared within the wait.
        if (!waitUntil([&] { return preview() != nullptr; }))
            return false;
        QTest::mouseClick(preview()->importButton(), Qt::LeftButton);
        return true;
    }

    bool enabled(Action action) const
    {
        // A missing button counts as disabled.
        FileManageControlButton *button = pad()->button(action);
        return button && button->isEnabled();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A load failure stops the run with the fixture's error text.
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        // As at start-up: the tone-model import listens to the conversion's progress.
        TcHelper::init();
        // As the window's start does when it installs its UI host.
        AccessibleRoles::install();
    }

    void init()
    {
        // Resets the fixture's state, including the simulator, before anything is built on it.
        _fixture.init();
        _host = std::make_unique<ScriptedUiHost>();
        _rig = std::make_unique<Rig>();
        // Every test starts connected to the same device.
        QVERIFY(_rig->connect(_sim, cinderDeck));
        // The slots' module ids come from the catalogue loaded on connection.
        QVERIFY(waitUntil([this] { return _rig->modules->userIrFxids.size() == 5; }));

        _window = std::make_unique<QWidget>();
        // A fixed 950 by 740, so the rows per page and the drag points are the same on every run.
        _window->resize(950, 740);
        auto *layout = new QVBoxLayout(_window.get());
        // The page works on the rig's data and modules, which stay alive until cleanup() resets
        // the window first.
        _page = new FileManagePage(_rig->data.get(), _rig->modules.get(), _window.get());
        layout->addWidget(_page);
        // The import select dialog opens over the whole window; prompts, pickers
        // and progress stay with the scripted host.
        _navigator = new RootNavigator(_window.get());
        // Dialogs opened through RootNavigator::current() land in this window.
        RootNavigator::setCurrent(_navigator);
        _window->show();
        _window->activateWindow();
        // Key events go to the focused widget only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        // Entering the preset tab asked the device for its presets.
        QVERIFY(waitUntil([this] { return list()->rowCount() == 100; }));
    }

    void cleanup()
    {
        // Destroys page and navigator before the rig they point into.
        _window.reset();
        _page = nullptr;
        _navigator = nullptr;
        _rig.reset();
        _host.reset();
        // The fixture's own checks after the test can fail this test.
        QVERIFY(_fixture.cleanup());
    }

    // ---- what the page shows ----------------------------------------------------

    void presetTabShowsTheDevicesPresets()
    {
        QCOMPARE(_page->title()->text(), u"Preset Manage"_s);
        // The preset tab's guide item is first, at position 0.
        QCOMPARE(_page->guide()->highlightedPosition(), 0);
        QVERIFY(_page->guide()->items().at(0)->isSelected());
        // The list has the focus as soon as the page opens.
        QVERIFY(list()->hasFocus());
        QCOMPARE(row(0)->number(), u"P01"_s);
        QCOMPARE(row(0)->name(), u"My Clean"_s);
        QCOMPARE(row(2)->name(), u"My Lead"_s);
        QCOMPARE(row(49)->number(), u"P50"_s);
        // Position 50 is the first factory preset, F01.
        QCOMPARE(row(50)->number(), u"F01"_s);
        QCOMPARE(row(99)->number(), u"F50"_s);
        // The last row's name is read from the device, not fixed in the test.
        QCOMPARE(row(99)->name(), _sim.storedPresetName(cinderDeck, 99));
        // Preset rows carry check boxes, since several can be selected.
        QVERIFY(row(0)->showsCheckBox());
        QVERIFY(row(0)->checkBox()->isVisible());

        QStringList labels;
        for (FileManageControlButton *button : pad()->buttons())
            labels << button->text();
        // Exactly four buttons, in this order, on the preset tab.
        QCOMPARE(labels, (QStringList {u"Import"_s, u"Export"_s, u"Rename"_s, u"Reset"_s}));
    }

    void slotTabsShowTheirSlots_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("clones") << FileManageEnum::soundCloneManage << u"Clone Manage"_s
                                << QStringList {u"Tweed Capture"_s, u""_s, u"Crunch Capture"_s,
                                                u""_s, u"Lead Capture"_s};
        QTest::newRow("IRs") << FileManageEnum::irManage << u"IR Manage"_s
                             << QStringList {u"Studio 412"_s, u"User IR 2"_s, u"Bright Room"_s,
                                             u"User IR 4"_s, u"Dark Vintage"_s};
    }

    void slotTabsShowTheirSlots()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        openOn(tab);
        QCOMPARE(_page->title()->text(), title);
        QCOMPARE(list()->rowCount(), 5);
        for (int p = 0; p < 5; ++p) {
            // Slots are labelled two digits from 01: position 0 is "01".
            QCOMPARE(row(p)->number(), u"0%1"_s.arg(p + 1));
            QCOMPARE(row(p)->name(), names.at(p));
            // The slots 2 and 4 are empty: they say so, dimmed, whatever their name.
            QCOMPARE(row(p)->isEmptySlot(), p == 1 || p == 3);
            QCOMPARE(row(p)->shownName(), row(p)->isEmptySlot() ? u"(empty)"_s : names.at(p));
            // Slot rows have no check box, since only one slot is selected at a time.
            QVERIFY(!row(p)->showsCheckBox());
        }
        QStringList labels;
        for (FileManageControlButton *button : pad()->buttons())
            labels << button->text();
        // The slot tabs replace Export and Reset with Delete.
        QCOMPARE(labels, (QStringList {u"Import"_s, u"Rename"_s, u"Delete"_s}));
    }

    void rowHoverFillsTheBar()
    {
        FileManageListItemWidget *item = row(4);
        QVERIFY(!item->isHovered());
        // An alpha of 0 means no fill before hover.
        QCOMPARE(item->barFill().alpha(), 0);
        // Sent directly, so the test does not depend on the real pointer position.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), item->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(item, &enter);
        QVERIFY(item->isHovered());
        QCOMPARE(item->barFill(), FileManageListItemWidget::hoverFill());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(item, &leave);
        QVERIFY(!item->isHovered());
    }

    // A hovered row never looks selected, on every tab: the clone and IR rows
    // have no check box to tell them apart.
    void hoverLooksOtherThanSelection_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::newRow("presets") << FileManageEnum::presetManage;
        QTest::newRow("IRs") << FileManageEnum::irManage;
    }

    void hoverLooksOtherThanSelection()
    {
        QFETCH(FileManageEnum, tab);
        openOn(tab);
        clickRow(0);
        FileManageListItemWidget *selected = row(0);
        FileManageListItemWidget *hovered = row(2);
        // Set directly: no pointer event is needed for the look.
        hovered->setHovered(true);
        QVERIFY(selected->isSelected());
        QVERIFY(!hovered->isSelected());
        QCOMPARE(selected->barFill(), FileManageListItemWidget::selectedFill());
        QCOMPARE(hovered->barFill(), FileManageListItemWidget::hoverFill());
        QVERIFY(hovered->barFill() != selected->barFill());
        // Hovered and selected: still the selection's look.
        selected->setHovered(true);
        QCOMPARE(selected->barFill(), FileManageListItemWidget::selectedFill());
        // The two differ on screen, not only in their colour values.
        const QImage picture = row(0)->parentWidget()->grab().toImage();
        // A quarter of the bar's width to the right of its centre, moved into the parent's
        // coordinates by the row's geometry.
        const QPoint inSelected = selected->geometry().topLeft() + selected->barRect().center()
            + QPoint(selected->barRect().width() / 4, 0);
        const QPoint inHovered = hovered->geometry().topLeft() + hovered->barRect().center()
            + QPoint(hovered->barRect().width() / 4, 0);
        // The image is in device pixels, so logical points are scaled by its ratio.
        const qreal ratio = picture.devicePixelRatio();
        QVERIFY(picture.pixelColor(inSelected * ratio) != picture.pixelColor(inHovered * ratio));
    }

    // ---- selection by mouse and keyboard ------------------------------------------

    void presetClicksAddAndRemoveOneByOne()
    {
        clickRow(4);
        clickRow(1);
        // Click order: 4 entered first.
        QCOMPARE(selection(), (QList<int> {4, 1}));
        // The widgets report 1 and 4 ascending.
        QCOMPARE(shownSelection(), (QList<int> {1, 4}));
        clickRow(4);
        // A second click on 4 removes it and keeps 1.
        QCOMPARE(selection(), QList<int> {1});
        // The check box takes its next state, as the row does.
        QTest::mouseClick(row(7)->checkBox(), Qt::LeftButton);
        QCOMPARE(selection(), (QList<int> {1, 7}));
        QVERIFY(row(7)->checkBox()->value());
        QTest::mouseClick(row(1)->checkBox(), Qt::LeftButton);
        QCOMPARE(selection(), QList<int> {7});
        QVERIFY(!row(1)->isSelected());
    }

    void shiftClicksSelectRangesFromTheirAnchor()
    {
        // The press goes to the list, which tracks held keys itself.
        QTest::keyPress(list(), Qt::Key_Shift);
        clickRow(3, Qt::ShiftModifier);
        // With no earlier anchor, the first Shift-click sets it to the clicked row.
        QCOMPARE(list()->rangeAnchor(), 3);
        clickRow(7, Qt::ShiftModifier);
        // Anchor 3 to 7 selects 3, 4, 5, 6 and 7.
        QCOMPARE(sorted(selection()), range(3, 7));
        // Still held: the anchor stays at 3, the range reaches down to 1.
        clickRow(1, Qt::ShiftModifier);
        QCOMPARE(sorted(selection()), range(1, 7));
        QCOMPARE(list()->rangeAnchor(), 3);

        // Letting go of Shift drops the anchor to -1.
        QTest::keyRelease(list(), Qt::Key_Shift);
        QCOMPARE(list()->rangeAnchor(), -1);

        // A new range starts from the position that entered the selection last (2).
        QTest::keyPress(list(), Qt::Key_Shift);
        clickRow(10, Qt::ShiftModifier);
        // 10 is then joined to the new anchor at 2 as one range.
        QCOMPARE(list()->rangeAnchor(), 2);
        QCOMPARE(sorted(selection()), range(1, 10));
        // The selection and the shown rows agree on 1 to 10.
        QCOMPARE(shownSelection(), range(1, 10));

        // A shift-click that unticks removes its whole range (anchor 2 to 5).
        clickRow(5, Qt::ShiftModifier);
        // 2 to 5 leave, so 1 and 6 to 10 remain.
        QCOMPARE(sorted(selection()), QList<int> {1} + range(6, 10));
        QTest::keyRelease(list(), Qt::Key_Shift);
    }

    void anyKeyReleasedWhileShiftIsHeldEndsTheRange()
    {
        QTest::keyPress(list(), Qt::Key_Shift);
        clickRow(2, Qt::ShiftModifier);
        QCOMPARE(list()->rangeAnchor(), 2);
        // The B release while Shift is down ends the range, not only Shift's release.
        QTest::keyClick(list(), Qt::Key_B, Qt::ShiftModifier);
        QCOMPARE(list()->rangeAnchor(), -1);
        QTest::keyRelease(list(), Qt::Key_Shift);
    }

    void shiftLetGoElsewhereEndsTheRange()
    {
        QTest::keyPress(list(), Qt::Key_Shift);
        clickRow(2, Qt::ShiftModifier);
        QCOMPARE(list()->rangeAnchor(), 2);
        // The release goes to another widget: the list must not keep Shift held.
        _page->guide()->items().at(0)->setFocus();
        QVERIFY(!list()->hasFocus());
        QCOMPARE(list()->rangeAnchor(), -1);
        // The list forgets every key it thought was held.
        QVERIFY(list()->pressedKeys().isEmpty());
        list()->setFocus();
        clickRow(6);
        // A plain click after that adds a row rather than extending a range.
        QCOMPARE(sorted(selection()), (QList<int> {2, 6}));
    }

    void selectAllThenNone_data()
    {
        // The modifier key is stored as int, so the column type does not need a Qt::Key
        // registration.
        QTest::addColumn<int>("modifierKey");
        QTest::addColumn<Qt::KeyboardModifier>("modifier");
        QTest::newRow("Ctrl+A") << int(Qt::Key_Control) << Qt::ControlModifier;
        QTest::newRow("Cmd+A") << int(Qt::Key_Meta) << Qt::MetaModifier;
    }

    void selectAllThenNone()
    {
        QFETCH(int, modifierKey);
        QFETCH(Qt::KeyboardModifier, modifier);
        // One row is selected first, so Ctrl+A goes from a partial selection to all.
        clickRow(5);
        QTest::keyPress(list(), Qt::Key(modifierKey));
        QTest::keyClick(list(), Qt::Key_A, modifier);
        // All 100 rows, including the factory presets.
        QCOMPARE(sorted(selection()), range(0, 99));
        QCOMPARE(shownSelection(), range(0, 99));
        QVERIFY(enabled(Action::exportPresets));
        // Rename takes exactly one preset.
        QVERIFY(!enabled(Action::rename));

        // Held A repeats change nothing.
        QTest::keyPress(list(), Qt::Key_A, modifier);
        QTest::keyEvent(QTest::Press, list(), Qt::Key_A, modifier, -1);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, modifier, u"a"_s, true);
        QApplication::sendEvent(list(), &repeat);
        QTest::keyRelease(list(), Qt::Key_A, modifier);
        QCOMPARE(selection(), QList<int>());

        // After the release, the next press selects all again.
        QTest::keyClick(list(), Qt::Key_A, modifier);
        QCOMPARE(selection().size(), 100);
        QTest::keyRelease(list(), Qt::Key(modifierKey));

        // A alone selects nothing.
        QTest::keyClick(list(), Qt::Key_A);
        QCOMPARE(selection().size(), 100);
    }

    // During a search, Ctrl+A takes the rows shown; a reset that includes
    // rows the search hides says how many.
    void selectAllDuringASearch()
    {
        // Typed into the search field; its filter runs as the text changes.
        QTest::keyClicks(_page->searchField(), u"my c"_s);
        // Only positions 0 and 1 match.
        QCOMPARE(list()->shownPositions(), (QList<int> {0, 1}));
        list()->setFocus();
        // Selects only the shown rows.
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(sorted(selection()), (QList<int> {0, 1}));
        // All shown rows are selected, so the next press clears them.
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection(), QList<int>());

        _page->searchField()->clear();
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        // With no search active, all 100 are selected.
        QCOMPARE(selection().size(), 100);
        QTest::keyClicks(_page->searchField(), u"my c"_s);
        // The reset runs on all 100 while only 0 and 1 are shown.
        QVERIFY(clickButton(Action::reset));
        // The page's reset prompt is recorded by the scripted host.
        QVERIFY(waitUntil([&] { return !_host->prompts.isEmpty(); }));
        // The factory presets have nothing to return to and are left out.
        QCOMPARE(_host->prompts.first().content,
                 u"Reset 50 presets? 48 of them are hidden by the search."_s);
    }

    // A reset leaves nothing selected: the focus goes back to the list, not to
    // the disabled Reset button it came from. Through the window's own dialogs.
    void focusFallsBackToTheListAfterReset()
    {
        // The window's real host with its own navigator and toasts, for this test only.
        AppUiHost *real = AppUiHost::install(_window.get());
        // Puts the scripted host and the test's navigator back however the test ends.
        const auto restore = qScopeGuard([this] {
            UiHostRegistry::install(_host.get());
            RootNavigator::setCurrent(_navigator);
        });
        clickRow(3);
        FileManageControlButton *reset = pad()->button(Action::reset);
        // The focus is given as if tabbed to, which is how a keyboard user reaches the button.
        reset->setFocus(Qt::TabFocusReason);
        QTest::keyClick(reset, Qt::Key_Return);
        // One route: the prompt is open.
        QVERIFY(waitUntil([real] { return real->navigator()->routeCount() == 1; }));
        // The prompt's "OK" takes Return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Done when the button is disabled because nothing is selected, the prompt is closed and a
        // toast shows.
        QVERIFY(waitUntil([&] {
            return !reset->isEnabled() && real->navigator()->routeCount() == 0
                && real->toasts()->currentToast();
        }));
        QCOMPARE(real->toasts()->currentToast()->textElement()->text(), u"Reset success"_s);
        QVERIFY(flushBus());
        // On failure, the message names the widget that took the focus instead.
        QVERIFY2(list()->hasFocus(),
                 QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                             : "no focus");
        // The list has a current row to act on.
        QVERIFY(list()->currentPosition() >= 0);
    }

    void keysStayWithTheList()
    {
        // An unhandled letter is still accepted by the list, so it does not travel to parent
        // widgets.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u"x"_s);
        QApplication::sendEvent(list(), &press);
        QVERIFY(press.isAccepted());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, u"x"_s);
        QApplication::sendEvent(list(), &release);
        QVERIFY(release.isAccepted());
    }

    void slotTabsSelectOneItem_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::newRow("clones") << FileManageEnum::soundCloneManage;
        QTest::newRow("IRs") << FileManageEnum::irManage;
    }

    void slotTabsSelectOneItem()
    {
        QFETCH(FileManageEnum, tab);
        openOn(tab);
        clickRow(0);
        QCOMPARE(selection(), QList<int> {0});
        clickRow(2);
        // A second click replaces the selected slot instead of adding to it.
        QCOMPARE(selection(), QList<int> {2});
        QCOMPARE(shownSelection(), QList<int> {2});
        // Shift means nothing here, and neither does Ctrl+A.
        QTest::keyPress(list(), Qt::Key_Shift);
        // Shift-click behaves like a plain click here and selects only 4.
        clickRow(4, Qt::ShiftModifier);
        QTest::keyRelease(list(), Qt::Key_Shift);
        QCOMPARE(selection(), QList<int> {4});
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection(), QList<int> {4});
        // Clicking the selected slot again clears it.
        clickRow(4);
        QCOMPARE(selection(), QList<int>());
    }

    void switchingTabsClearsTheSelection()
    {
        clickRow(1);
        clickRow(3);
        openOn(FileManageEnum::irManage);
        QCOMPARE(selection(), QList<int>());
        QVERIFY(list()->hasFocus());
        QVERIFY(!enabled(Action::import));
        // Something is selected on the IR tab, so switching back has something to clear.
        clickRow(0);

        // Counted before the switch, so only the new answer ends the wait.
        const qsizetype before = _rig->answers.count(0x40);
        clickTab(FileManageEnum::presetManage);
        QCOMPARE(_page->title()->text(), u"Preset Manage"_s);
        // The held presets show at once; the device's answer refreshes them.
        QCOMPARE(list()->rowCount(), 100);
        QCOMPARE(selection(), QList<int>());
        QCOMPARE(shownSelection(), QList<int>());
        // Wait until the device's answer for this switch has arrived.
        QVERIFY(waitUntil([&] { return _rig->answers.count(0x40) > before; }));
        QVERIFY(flushBus());
        // The refresh from the device selects nothing again.
        QCOMPARE(shownSelection(), QList<int>());
        QVERIFY(list()->hasFocus());
    }

    // ---- the action bar -------------------------------------------------------------

    void presetButtonsFollowTheSelection_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<bool>>("expected"); // import, export, rename, reset
        QTest::newRow("none") << QList<int>() << QList<bool> {true, false, false, false};
        QTest::newRow("one") << QList<int> {3} << QList<bool> {true, true, true, true};
        QTest::newRow("two") << QList<int> {3, 8} << QList<bool> {true, true, false, true};
        // 3 is unticked again, leaving only 8, so Rename and Reset work.
        QTest::newRow("two, one unticked")
            << QList<int> {3, 8, 3} << QList<bool> {true, true, true, true};
        // A factory preset has no factory content to return to.
        QTest::newRow("a factory preset")
            << QList<int> {52} << QList<bool> {true, true, true, false};
        QTest::newRow("factory presets only")
            << QList<int> {52, 99} << QList<bool> {true, true, false, false};
        // One user preset among the selection is enough for Reset.
        QTest::newRow("a user and a factory preset")
            << QList<int> {52, 3} << QList<bool> {true, true, false, true};
    }

    void presetButtonsFollowTheSelection()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, expected);
        for (const int position : std::as_const(clicks))
            clickRow(position);
        const QList<Action> actions {Action::import, Action::exportPresets, Action::rename,
                                     Action::reset};
        // The expected flags are in the same order as actions.
        for (int i = 0; i < actions.size(); ++i)
            QCOMPARE(enabled(actions.at(i)), expected.at(i));

        // Colours: white or grey; the destructive button red, or red at 70 %.
        QCOMPARE(pad()->button(Action::import)->colour(), AppStyle::textPrimary());
        QCOMPARE(pad()->button(Action::exportPresets)->colour(),
                 expected.at(1) ? AppStyle::textPrimary() : AppStyle::grey());
        QCOMPARE(pad()->button(Action::rename)->colour(),
                 expected.at(2) ? AppStyle::textPrimary() : AppStyle::grey());
        // Reset is red when enabled and faded red when disabled.
        QCOMPARE(pad()->button(Action::reset)->colour(),
                 expected.at(3) ? AppStyle::error() : faded(AppStyle::error()));
    }

    void slotButtonsFollowTheSelection_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<bool>>("expected"); // import, rename, delete
        // The same four rows for both slot tabs, named by the tab.
        for (const auto tab : {FileManageEnum::soundCloneManage, FileManageEnum::irManage}) {
            const char *name = tab == FileManageEnum::irManage ? "IR" : "clone";
            QTest::addRow("%s, none", name)
                << tab << QList<int>() << QList<bool> {false, false, false};
            // Slot 0 is in use on both tabs.
            QTest::addRow("%s, in use", name)
                << tab << QList<int> {0} << QList<bool> {true, true, true};
            // Slot 1 is empty on both tabs: only Import can fill it.
            QTest::addRow("%s, empty", name)
                << tab << QList<int> {1} << QList<bool> {true, false, false};
            // Clicking slot 2 twice leaves no slot selected.
            QTest::addRow("%s, unticked", name)
                << tab << QList<int> {2, 2} << QList<bool> {false, false, false};
        }
    }

    void slotButtonsFollowTheSelection()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, expected);
        openOn(tab);
        for (const int position : std::as_const(clicks))
            clickRow(position);
        QCOMPARE(enabled(Action::import), expected.at(0));
        QCOMPARE(enabled(Action::rename), expected.at(1));
        QCOMPARE(enabled(Action::remove), expected.at(2));
        // Delete is red or faded red, like Reset on the preset tab.
        QCOMPARE(pad()->button(Action::remove)->colour(),
                 expected.at(2) ? AppStyle::error() : faded(AppStyle::error()));
    }

    void slotButtonsNeedTheCatalogue()
    {
        openOn(FileManageEnum::irManage);
        // Cleared after the tab has loaded, so only the buttons' check of the ids changes.
        _rig->modules->userIrFxids.clear();
        clickRow(0);
        // Without the slot's module id no request could reach the right slot.
        QVERIFY(!enabled(Action::import));
        QVERIFY(!enabled(Action::rename));
        QVERIFY(!enabled(Action::remove));
    }

    void disabledButtonsDoNothing()
    {
        // Counted first, so the check below ignores requests made before this test.
        const int renamesBefore = _sim.requestCount(0x4c);
        // Nothing is selected, so all three buttons are disabled. The clicks still land, because
        // clickButton only needs the button to exist.
        QVERIFY(clickButton(Action::exportPresets));
        QVERIFY(clickButton(Action::rename));
        QVERIFY(clickButton(Action::reset));
        QVERIFY(flushBus());
        // Not even a busy overlay appeared.
        QCOMPARE(_host->busyOverlaysShown, 0);
        QCOMPARE(_host->prompts.size(), 0);
        QCOMPARE(_host->inputTitles.size(), 0);
        // No new request under 0x4c reached the simulator.
        QCOMPARE(_sim.requestCount(0x4c), renamesBefore);
    }

    // ---- rename, delete, reset ---------------------------------------------------------

    void renameShowsTheNewNameAtOnce_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        // Titles use the row's label: position 2 is P03, and slot positions 0 and 4 are 01 and 05.
        QTest::newRow("preset") << FileManageEnum::presetManage << 2 << u"Rename P03"_s;
        QTest::newRow("clone") << FileManageEnum::soundCloneManage << 0 << u"Rename Clone 01"_s;
        QTest::newRow("IR") << FileManageEnum::irManage << 4 << u"Rename IR 05"_s;
    }

    void renameShowsTheNewNameAtOnce()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(int, position);
        QFETCH(QString, title);
        openOn(tab);
        clickRow(position);
        // Queued before the click, so the input dialog gets this answer.
        _host->inputAnswers.enqueue(u"Clean Tone"_s);
        QVERIFY(clickButton(Action::rename));
        QVERIFY(waitUntil([&] { return row(position)->name() == u"Clean Tone"_s; }));
        // The dialog was opened once, with the row's title.
        QCOMPARE(_host->inputTitles, QStringList {title});

        // The device stores it too.
        if (tab == FileManageEnum::presetManage) {
            QVERIFY(waitUntil(
                [&] { return _sim.storedPresetName(cinderDeck, position) == u"Clean Tone"_s; }));
        } else {
            // Slot tabs store names by kind and position in the simulator.
            const int kind = tab == FileManageEnum::irManage ? kindIrs : kindClones;
            QVERIFY(waitUntil([&] {
                return _sim.storedSlot(cinderDeck, kind, position).second == u"Clean Tone"_s;
            }));
        }
        // A rename that worked shows no toast.
        QCOMPARE(_host->toasts.size(), 0);
    }

    // The field takes what the device keeps of the name; a factory preset is
    // renamed only once the user agreed, told what that means.
    void renameOfAFactoryPresetIsAskedFirst_data()
    {
        QTest::addColumn<ScriptedUiHost::PromptAnswer>("answer");
        QTest::addColumn<QString>("expected");
        // Cancelling the prompt keeps the factory name.
        QTest::newRow("cancelled") << ScriptedUiHost::PromptAnswer::cancel << u"Blue Drive"_s;
        QTest::newRow("agreed") << ScriptedUiHost::PromptAnswer::confirm << u"Mine"_s;
    }

    void renameOfAFactoryPresetIsAskedFirst()
    {
        QFETCH(ScriptedUiHost::PromptAnswer, answer);
        QFETCH(QString, expected);
        // Position 52 is the factory preset F03.
        clickRow(52);
        QCOMPARE(row(52)->name(), u"Blue Drive"_s);
        _host->inputAnswers.enqueue(u"Mine"_s);
        // The answer for the prompt that follows the typed name.
        _host->promptAnswers.enqueue(answer);
        QVERIFY(clickButton(Action::rename));
        QVERIFY(waitUntil([&] { return _host->prompts.size() == 1; }));
        QVERIFY2(_host->prompts.first().content.contains(u"Reset of P03"_s),
                 qPrintable(_host->prompts.first().content));
        // The input dialog was given a maximum of 10 characters.
        QCOMPARE(_host->inputMaxLengths, QList<int> {10});
        // The flush lets the rename's requests go out before the stored name is checked.
        QVERIFY(flushBus());
        QVERIFY(waitUntil([&] { return _sim.storedPresetName(cinderDeck, 52) == expected; }));
        QCOMPARE(row(52)->name(), expected);
    }

    void renameCancelledChangesNothing()
    {
        // No input answer is queued, so the test expects the dialog once and nothing sent.
        clickRow(0);
        const int before = _sim.requestCount(0x4c);
        QVERIFY(clickButton(Action::rename));
        QVERIFY(flushBus());
        QCOMPARE(_host->inputTitles.size(), 1);
        QCOMPARE(row(0)->name(), u"My Clean"_s);
        // No new request under 0x4c reached the simulator.
        QCOMPARE(_sim.requestCount(0x4c), before);
    }

    void deleteEmptiesTheSlot_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QString>("title");
        // What the device's list names an emptied slot; it differs by tab.
        QTest::addColumn<QString>("emptyName");
        QTest::addColumn<QString>("content");
        // The clone row names its content "Crunch Capture" and label 03, in curly quotes.
        QTest::newRow("clone") << FileManageEnum::soundCloneManage << u"Delete Clone"_s
                               << u"Empty"_s
                               << u"Delete \u201CCrunch Capture\u201D (03)? This action cannot be "
                                  u"undone"_s;
        QTest::newRow("IR")
            << FileManageEnum::irManage << u"Delete IR"_s << u"User IR 3"_s
            << u"Delete \u201CBright Room\u201D (03)? This action cannot be undone"_s;
    }

    void deleteEmptiesTheSlot()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QString, title);
        QFETCH(QString, emptyName);
        QFETCH(QString, content);
        openOn(tab);
        clickRow(2);
        // The delete prompt is confirmed.
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        QVERIFY(clickButton(Action::remove));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->prompts.size(), 1);
        QCOMPARE(_host->prompts.first().title, title);
        QCOMPARE(_host->prompts.first().content, content);
        // A tap on the barrier can close this prompt.
        QVERIFY(_host->prompts.first().barrierDismissible);
        QCOMPARE(_host->toasts.size(), 1);
        QCOMPARE(_host->toasts.first(), qMakePair(u"Delete success"_s, ToastMessageType::success));
        QCOMPARE(row(2)->name(), emptyName);
        // Whatever its name, an emptied slot shows "(empty)".
        QCOMPARE(row(2)->shownName(), u"(empty)"_s);
        // The slot is empty now: nothing left to rename or delete.
        QVERIFY(!enabled(Action::rename));
        QVERIFY(!enabled(Action::remove));
        // An emptied slot can still be filled by Import.
        QVERIFY(enabled(Action::import));

        const int kind = tab == FileManageEnum::irManage ? kindIrs : kindClones;
        // The first flag of the stored slot is true once the device has emptied it.
        QVERIFY(waitUntil([&] { return _sim.storedSlot(cinderDeck, kind, 2).first; }));
    }

    void deleteCancelledKeepsTheSlot()
    {
        openOn(FileManageEnum::irManage);
        clickRow(0);
        // The prompt is closed by its barrier: neither confirmed nor cancelled.
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::barrier);
        QVERIFY(clickButton(Action::remove));
        QVERIFY(flushBus());
        QCOMPARE(_host->prompts.size(), 1);
        QCOMPARE(_host->toasts.size(), 0);
        QCOMPARE(row(0)->name(), u"Studio 412"_s);
        // No request under 0x23 was sent.
        QCOMPARE(_sim.requestCount(0x23), 0);
    }

    void resetRestoresFactoryNames()
    {
        // P04 at position 3 resets to the content of F04 at position 53; that name is what it
        // should show afterwards.
        const QString factory3 = _sim.storedPresetName(cinderDeck, 53);
        clickRow(3);
        QTest::keyPress(list(), Qt::Key_Shift);
        // A Shift-click from 3 to 1 selects 1, 2 and 3.
        clickRow(1, Qt::ShiftModifier);
        QTest::keyRelease(list(), Qt::Key_Shift);
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        QVERIFY(clickButton(Action::reset));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->prompts.size(), 1);
        QCOMPARE(_host->prompts.first().title, u"Warning"_s);
        // The prompt names P02 to P04 in list order.
        QCOMPARE(_host->prompts.first().content, u"Reset 3 presets: P02, P03, P04?"_s);
        QCOMPARE(_host->toasts.first(), qMakePair(u"Reset success"_s, ToastMessageType::success));
        QCOMPARE(_host->busyOverlaysShown, 1);
        // Every busy route the host opened was closed again.
        QCOMPARE(_host->routes, 0);
        QCOMPARE(row(3)->name(), factory3);
        // One request under 0x1f per preset: three.
        QCOMPARE(_sim.requestCount(0x1f), 3);
        QVERIFY(waitUntil([&] { return _sim.storedPresetName(cinderDeck, 3) == factory3; }));
    }

    void resetLeavesTheFactoryPresetsOut()
    {
        // Names of our own on both kinds, so that a reset would show.
        data().renamePreset(3, u"Mine"_s);
        // A factory preset renamed through the data, so a reset of it would show.
        data().renamePreset(52, u"Own F03"_s);
        QVERIFY(waitUntil([&] { return _sim.storedPresetName(cinderDeck, 52) == u"Own F03"_s; }));
        QVERIFY(flushBus());
        // F04's name, which P04 takes on reset.
        const QString factory4 = _sim.storedPresetName(cinderDeck, 53);
        // F11 at position 60 should keep its name.
        const QString factory11 = _sim.storedPresetName(cinderDeck, 60);
        // A mix in click order: F11, P04, F03, F12.
        for (const int position : {60, 3, 52, 61})
            clickRow(position);
        QCOMPARE(selection(), (QList<int> {60, 3, 52, 61}));
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        QVERIFY(clickButton(Action::reset));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        // The factory presets left out are named in order, with neighbours joined into a run: F11
        // and F12 become "F11-F12".
        QCOMPARE(_host->toasts,
                 (QList<QPair<QString, ToastMessageType>> {
                     {u"Reset success. Factory presets cannot be reset and were left out: F03, "
                      u"F11-F12"_s,
                      ToastMessageType::warning}}));
        QCOMPARE(_host->routes, 0);
        // Only the user preset was asked for, and only it changed on the device.
        QCOMPARE(_sim.requestCount(0x1f), 1);
        // The one request carries position 3 as a little-endian 32-bit value.
        QCOMPARE(_sim.lastPayload(0x1f), le32(3));
        QVERIFY(waitUntil([&] { return _sim.storedPresetName(cinderDeck, 3) == factory4; }));
        // The left-out factory preset keeps its own name on the device.
        QCOMPARE(_sim.storedPresetName(cinderDeck, 52), u"Own F03"_s);
        QCOMPARE(_sim.storedPresetName(cinderDeck, 60), factory11);
    }

    void resetOfNeighbouringFactoryPresetsNamesTheirRun()
    {
        for (const int position : {0, 50, 51, 52, 55})
            clickRow(position);
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        QVERIFY(clickButton(Action::reset));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first().first,
                 u"Reset success. Factory presets cannot be reset and were left out: F01-F03, "
                 u"F06"_s);
        // Only position 0, the user preset, is asked for.
        QCOMPARE(_sim.requestCount(0x1f), 1);
    }

    void resetUnansweredFails()
    {
        clickRow(0);
        // The simulator's send report for 0x1f is dropped, so the reset gets no answer it accepts.
        _sim.dropSendReport(0x1f, -1);
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        QVERIFY(clickButton(Action::reset));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Reset fail"_s, ToastMessageType::warning));
        // The failure still leaves no route open.
        QCOMPARE(_host->routes, 0);
    }

    // ---- export and import through the stand-in ----------------------------------------

    void exportWritesTheSelectedPresets()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // P01 and P04 use neither a user IR nor a clone: no warning.
        clickRow(3);
        clickRow(0);
        // P04's file name depends on the name the device sent.
        const QString fourth = u"P04-"_s + row(3)->name() + u".prst"_s;
        _host->folderAnswers.enqueue(folder.path());
        QVERIFY(clickButton(Action::exportPresets));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Export success"_s, ToastMessageType::success));
        // Exactly one busy overlay for the whole export.
        QCOMPARE(_host->busyOverlaysShown, 1);
        QCOMPARE(_host->routes, 0);
        // The selected presets need no warning, so no prompt.
        QCOMPARE(_host->prompts.size(), 0);
        // Written on a worker after the toast.
        QVERIFY(waitUntil([&] {
            return QFileInfo::exists(folder.filePath(u"P01-My Clean.prst"_s))
                && QFileInfo::exists(folder.filePath(fourth));
        }));
    }

    void exportWithoutAFolderWarns()
    {
        // No folder answer is queued, so the folder picker comes back empty.
        clickRow(0);
        QVERIFY(clickButton(Action::exportPresets));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(),
                 qMakePair(u"No export path selected"_s, ToastMessageType::warning));
        QCOMPARE(_host->routes, 0);
        // No request under 0x4f was sent, since the export stopped before reading anything.
        QCOMPARE(_sim.requestCount(0x4f), 0);
    }

    void exportOfAPresetThatUsesAClone_data()
    {
        QTest::addColumn<ScriptedUiHost::PromptAnswer>("answer");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("written");
        QTest::newRow("Cancel: left out")
            << ScriptedUiHost::PromptAnswer::cancel << u"Export cancel"_s << false;
        QTest::newRow("OK: without the clone")
            << ScriptedUiHost::PromptAnswer::confirm << u"Export success"_s << true;
    }

    void exportOfAPresetThatUsesAClone()
    {
        QFETCH(ScriptedUiHost::PromptAnswer, answer);
        QFETCH(QString, toast);
        QFETCH(bool, written);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        clickRow(52); // F03 uses the clone slot
        _host->folderAnswers.enqueue(folder.path());
        _host->promptAnswers.enqueue(answer);
        QVERIFY(clickButton(Action::exportPresets));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->prompts.size(), 1);
        QCOMPARE(_host->prompts.first().title, u"Warning"_s);
        // The text comes from PresetUtils, so a change of wording there is followed here.
        QCOMPARE(_host->prompts.first().content,
                 QString::fromUtf16(PresetUtils::exportCloneWarning));
        // This warning cannot be dismissed by the barrier; it must be answered.
        QVERIFY(!_host->prompts.first().barrierDismissible);
        QCOMPARE(_host->toasts.first().first, toast);
        QCOMPARE(_host->routes, 0);
        const QString path = folder.filePath(u"F03-"_s + row(52)->name() + u".prst"_s);
        if (written)
            QVERIFY(waitUntil([&] { return QFileInfo::exists(path); }));
        else
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void importPutsTheFilesWhereTheUserChose()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Read before the import, which replaces other slots but not this one.
        const QString fourth = row(3)->name();
        const QStringList files = exportThroughThePage({0, 3}, folder.path());
        QCOMPARE(files.size(), 2);
        // The export's toast is cleared, so only the import's toast is awaited.
        _host->toasts.clear();
        const int busyBefore = _host->busyOverlaysShown;

        // The picker answers with both exported files, in position order.
        _host->fileAnswers.enqueue(files);
        QVERIFY(clickButton(Action::import));
        QVERIFY(waitUntil([&] { return importDialog() != nullptr; }));
        QCOMPARE(_host->busyOverlaysShown, busyBefore + 1);
        QCOMPARE(_host->routes, 0); // the busy overlay closed before the dialog opened
        ImportSelectDialog *dialog = importDialog();
        QCOMPARE(dialog->files(), files);
        // The request counts the files: two files, two locations.
        QCOMPARE(dialog->requestText(),
                 u"Please select 2 storage locations to import the presets"_s);

        // Location 10 by hand, then "Auto Select" adds 11.
        StCheckBoxListTile *ten = dialog->locationTiles().at(10);
        QTest::mouseClick(ten, Qt::LeftButton, {}, ten->rect().center());
        StCheckBoxListTile *autoSelect = dialog->autoSelectTile();
        QTest::mouseClick(autoSelect, Qt::LeftButton, {}, autoSelect->rect().center());
        // Positions 10 and 11, which show as P11 and P12.
        QCOMPARE(dialog->state().locations(), (QList<int> {10, 11}));
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);

        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import success"_s, ToastMessageType::success));
        // The progress followed the acknowledgements up to 2 of 2, then closed.
        QVERIFY(!_host->progressUpdates.isEmpty());
        QCOMPARE(_host->progressUpdates.first().title, u"Import Preset"_s);
        QCOMPARE(_host->progressUpdates.first().message,
                 u"Importing, please do not disconnect the device"_s);
        // Before any acknowledgement the count reads 0/2.
        QCOMPARE(_host->progressUpdates.first().countText, u"0/2"_s);
        QCOMPARE(_host->progressUpdates.last().countText, u"2/2"_s);
        QCOMPARE(_host->progressUpdates.last().fraction, 1.0);
        // The progress dialog was closed once and none is left open.
        QCOMPARE(_host->progressOpen, 0);
        QCOMPARE(_host->progressClosed, 1);
        QVERIFY(waitUntil([&] { return _navigator->routeCount() == 0; }));

        // The list shows the new names, and the device holds them.
        QCOMPARE(row(10)->name(), u"My Clean"_s);
        QCOMPARE(row(11)->name(), fourth);
        QCOMPARE(_sim.storedPresetName(cinderDeck, 10), u"My Clean"_s);
        QCOMPARE(_sim.storedPresetName(cinderDeck, 11), fourth);
    }

    void importWithNothingPickedEndsQuietly()
    {
        // No file answer is queued, so the picker comes back empty.
        QVERIFY(clickButton(Action::import));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(),
                 qMakePair(u"Please select a preset file"_s, ToastMessageType::warning));
        QCOMPARE(_host->routes, 0);
        QVERIFY(flushBus());
        // The import select dialog never opened.
        QCOMPARE(_navigator->routeCount(), 0);
    }

    void importOfABrokenFileChangesNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList files = exportThroughThePage({4}, folder.path());
        QCOMPARE(files.size(), 1);
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The XOR changes byte 30 of the exported file.
        bytes[30] = char(bytes[30] ^ 0x5a); // a payload byte: the checksum no longer fits
        QVERIFY(file.seek(0));
        // Rewritten in place at the same length, so only that byte differs.
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        _host->toasts.clear();

        _host->fileAnswers.enqueue(files);
        QVERIFY(clickButton(Action::import));
        QVERIFY(waitUntil([&] { return importDialog() != nullptr; }));
        ImportSelectDialog *dialog = importDialog();
        // Auto select picks the locations without clicking tiles.
        dialog->onTapAutoSelect(true);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(
            _host->toasts.first(),
            qMakePair(u"Import failed, please check file content"_s, ToastMessageType::warning));
        QVERIFY(waitUntil([&] { return _navigator->routeCount() == 0; }));
        // The progress dialog was not left open.
        QCOMPARE(_host->progressOpen, 0);
        QCOMPARE(_sim.requestCount(0x4f), 1); // the export's read only
        // Row 0 keeps its name.
        QCOMPARE(row(0)->name(), u"My Clean"_s);
    }

    // ---- IR import through the stand-in ---------------------------------------------------

    void irImportFillsTheSelectedSlot()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile wav(folder.filePath(u"Cab Room.wav"_s));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        // Built in memory by WavBuilder and written whole, so the import reads a well-formed mono
        // 24-bit file.
        wav.write(WavBuilder::mono24(WavBuilder::ramp(300, 1000)));
        wav.close();

        openOn(FileManageEnum::irManage);
        clickRow(1); // an empty slot: only "Import" works
        // On an empty slot Import works but Rename does not.
        QVERIFY(enabled(Action::import));
        QVERIFY(!enabled(Action::rename));
        _host->fileAnswers.enqueue({wav.fileName()});
        _host->inputAnswers.enqueue(u"Cab Room"_s); // the name made from the file's, kept
        QVERIFY(clickButton(Action::import));
        // The preview must be accepted before anything is sent.
        QVERIFY(acceptPreview());
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import success"_s, ToastMessageType::success));
        QCOMPARE(_host->busyOverlaysShown, 1);
        QCOMPARE(_host->routes, 0);
        // The device keeps the name made from the file's; the row shows it.
        QVERIFY(waitUntil([&] {
            // The flag false means the slot is in use, and the name is the one typed.
            return _sim.storedSlot(cinderDeck, kindIrs, 1) == std::pair(false, u"Cab Room"_s);
        }));
        QVERIFY(waitUntil([&] { return row(1)->name() == u"Cab Room"_s; }));
        expectSlotInUse(1);
    }

    void irImportCancelledOrRefusedWarns_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: the picker is closed
        QTest::addColumn<QString>("toast");
        QTest::newRow("picker closed") << QByteArray() << u"Import cancel"_s;
        QTest::newRow("not a WAV file")
            << QByteArray("not a wave at all, just text that is long enough to read")
            << u"Broken.wav is not a valid IR file"_s;
    }

    void irImportCancelledOrRefusedWarns()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, toast);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Without content no file is made and no picker answer queued, so the picker comes back
        // empty.
        if (!content.isEmpty()) {
            QFile wav(folder.filePath(u"Broken.wav"_s));
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write(content);
            wav.close();
            _host->fileAnswers.enqueue({wav.fileName()});
        }
        openOn(FileManageEnum::irManage);
        clickRow(0);
        QVERIFY(clickButton(Action::import));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(toast, ToastMessageType::warning));
        // A warning toast, and no route left open.
        QCOMPARE(_host->routes, 0);
        QCOMPARE(row(0)->name(), u"Studio 412"_s);
        // No request under 0x21 was sent.
        QCOMPARE(_sim.requestCount(0x21), 0);
    }

    void cloneImportConvertsTheToneModel()
    {
        // The example tone model from the source tree; missing, the test fails with its path.
        const QString model = SourceTree::path(QStringLiteral("examples/nam/tiny_linear.nam"));
        QVERIFY2(QFileInfo::exists(model), qPrintable(model + u" is missing"_s));
        openOn(FileManageEnum::soundCloneManage);
        clickRow(1); // an empty slot
        _host->fileAnswers.enqueue({model});
        // The file's base name cut to 10 characters, the length the name field takes elsewhere in
        // these tests.
        _host->inputAnswers.enqueue(u"tiny_linea"_s);
        QVERIFY(clickButton(Action::import));
        QVERIFY(acceptPreview());
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import success"_s, ToastMessageType::success));
        // The conversion showed its own progress over the busy overlay; both closed.
        QCOMPARE(_host->progressClosed, 1);
        QCOMPARE(_host->progressOpen, 0);
        QCOMPARE(_host->routes, 0);
        // The row shows the typed name.
        QCOMPARE(row(1)->name(), u"tiny_linea"_s);
        QVERIFY(waitUntil([&] {
            return _sim.storedSlot(cinderDeck, kindClones, 1) == std::pair(false, u"tiny_linea"_s);
        }));
        expectSlotInUse(1);
    }

    void cloneImportCancelledWarns()
    {
        openOn(FileManageEnum::soundCloneManage);
        clickRow(0);
        // No file answer is queued, so the picker comes back empty and the import is cancelled.
        QVERIFY(clickButton(Action::import));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import cancel"_s, ToastMessageType::warning));
        QCOMPARE(_host->routes, 0);
        QCOMPARE(row(0)->name(), u"Tweed Capture"_s);
        // No request under 0x25 was sent.
        QCOMPARE(_sim.requestCount(0x25), 0);
    }

    // ---- paths that are no file to import ----------------------------------------------

    // Each import checks the picked path before anything opens it: a FIFO would
    // stall the window, a link to /dev/zero read until memory runs out. Each ends
    // with a warning that names the file and why, no overlay left open, nothing sent.
    void importOfAPathThatIsNoFileWarns_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QString>("kind"); // as OddFiles::make takes it
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The command that must see no request for that tab.
        QTest::addColumn<int>("command"); // the transfer that must not be sent

        const QString notRegular = u"not a regular file (a pipe, a device or a socket)"_s;
        const QString folder = u"a folder, not a file"_s;
        // One byte over the kind's maximum, so the size check is at its edge.
        auto large = [](UserPath::Kind kind) -> QString {
            return u"large:"_s + QString::number(UserPath::maxBytes(kind) + 1);
        };
        struct Tab
        {
            const char *title;
            FileManageEnum tab;
            QString extension;
            UserPath::Kind kind;
            QString tooLarge;
            int command;
        };
        // Each tab's extension, size limit text and transfer command.
        const QList<Tab> tabs {
            {"preset", FileManageEnum::presetManage, u"prst"_s, UserPath::Kind::presetFile,
             u"larger than any preset file (at most 64 KiB)"_s, DeviceCommand::presetTransfer},
            {"IR", FileManageEnum::irManage, u"wav"_s, UserPath::Kind::irWav,
             u"larger than any IR file (at most 64 MiB)"_s, DeviceCommand::irImport},
            {"clone", FileManageEnum::soundCloneManage, u"nam"_s, UserPath::Kind::toneModel,
             u"larger than any tone model (at most 64 MiB)"_s, DeviceCommand::cloneImport},
        };
        // Four rows per tab, twelve in all, named "tab: case".
        for (const Tab &t : tabs) {
            QTest::addRow("%s: FIFO", t.title)
                << t.tab << u"fifo"_s << QString(u"x."_s + t.extension) << notRegular << t.command;
            QTest::addRow("%s: link to /dev/zero", t.title)
                << t.tab << u"zero"_s << QString(u"zero."_s + t.extension) << notRegular
                << t.command;
            QTest::addRow("%s: folder", t.title)
                << t.tab << u"folder"_s << QString(u"folder."_s + t.extension) << folder
                << t.command;
            QTest::addRow("%s: too large", t.title)
                << t.tab << large(t.kind) << QString(u"large."_s + t.extension) << t.tooLarge
                << t.command;
        }
    }

    void importOfAPathThatIsNoFileWarns()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QFETCH(int, command);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(name);
        // OddFiles::make builds the odd path; a failure names the kind.
        QVERIFY2(OddFiles::make(kind, path), qPrintable(kind));
        // Should the program open the FIFO after all, it reads an empty file once
        // the wait below has given up, and the test fails instead of hanging.
        std::optional<OddFiles::FifoRelease> release;
        if (kind == u"fifo"_s)
            release.emplace(path, std::chrono::milliseconds(5000));

        openOn(tab);
        // The slot tabs import into a selected slot, so the empty slot 1 is chosen.
        if (tab != FileManageEnum::presetManage)
            clickRow(1); // an empty slot
        _host->fileAnswers.enqueue({path});
        QVERIFY(clickButton(Action::import));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        // The toast reads the file name, a colon and the reason.
        QCOMPARE(_host->toasts.first(),
                 qMakePair(QString(name + u": "_s + reason), ToastMessageType::warning));
        QCOMPARE(_host->routes, 0);
        QCOMPARE(_host->progressOpen, 0);
        QVERIFY(flushBus());
        // Nothing is left open in the window's navigator.
        QCOMPARE(_navigator->routeCount(), 0);
        // The check must end the import before any transfer.
        QCOMPARE(_sim.requestCount(command), 0);
    }

    // ---- keyboard ------------------------------------------------------------------------

    void keysMoveTheCurrentRowAndSelect_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("selected"); // sorted

        const auto presets = FileManageEnum::presetManage;
        // Two Downs from the first row land on position 2, with nothing selected.
        QTest::newRow("down twice") << presets << u"Down Down"_s << 2 << QList<int>();
        QTest::newRow("down stops at the end") << presets << u"End Down"_s << 99 << QList<int>();
        QTest::newRow("up stops at the start") << presets << u"Up Up"_s << 0 << QList<int>();
        QTest::newRow("end then home") << presets << u"End Home"_s << 0 << QList<int>();
        // Space ticks rows 1 and 3 and leaves 2 unticked between them.
        QTest::newRow("space ticks the current row")
            << presets << u"Down Space Down Down Space"_s << 3 << QList<int> {1, 3};
        QTest::newRow("space unticks it again")
            << presets << u"Down Space Space"_s << 1 << QList<int>();
        // The anchor is row 1 and each Shift+Down extends the range: 1 to 4.
        QTest::newRow("shift extends from the anchor")
            << presets << u"Down S+Down S+Down S+Down"_s << 4 << range(1, 4);
        QTest::newRow("shift back shrinks the range")
            << presets << u"Down Down S+Down S+Down S+Up"_s << 3 << range(2, 3);
        // Anchor 2, out to 3, then back past the anchor to 0. The range turns over to 0 to 2.
        QTest::newRow("shift past the anchor turns the range")
            << presets << u"Down Down S+Down S+Up S+Up S+Up"_s << 0 << range(0, 2);
        // Escape clears the ticks and leaves the current row at 2.
        QTest::newRow("escape clears")
            << presets << u"Space S+Down S+Down Esc"_s << 2 << QList<int>();
        QTest::newRow("shift with home") << presets << u"Down Down S+Home"_s << 0 << range(0, 2);
        const auto irs = FileManageEnum::irManage;
        QTest::newRow("IRs: space selects the slot")
            << irs << u"Down Space"_s << 1 << QList<int> {1};
        QTest::newRow("IRs: space again keeps it")
            << irs << u"Down Space Space"_s << 1 << QList<int> {1};
        QTest::newRow("IRs: one slot at a time")
            << irs << u"Space Down Down Space"_s << 2 << QList<int> {2};
        // On a slot tab Shift+Down moves the one selected slot with the current row.
        QTest::newRow("IRs: shift moves the selection")
            << irs << u"Space S+Down S+Down"_s << 2 << QList<int> {2};
    }

    void keysMoveTheCurrentRowAndSelect()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QString, keys);
        QFETCH(int, current);
        QFETCH(QList<int>, selected);
        openOn(tab);
        // The focus is given explicitly, so the first row is framed.
        list()->setFocus();
        // The list with the focus starts on its first row, framed.
        QCOMPARE(list()->currentPosition(), 0);
        QVERIFY(row(0)->showsFocusMark());
        typeKeys(keys);
        QCOMPARE(list()->currentPosition(), current);
        QVERIFY(row(current)->isCurrent());
        QVERIFY(row(current)->showsFocusMark());
        QCOMPARE(sorted(selection()), selected);
        QCOMPARE(shownSelection(), selected);
        // The current row is on screen.
        const QRect shown(list()->widget()->mapFrom(list()->viewport(), QPoint(0, 0)),
                          list()->viewport()->size());
        QVERIFY(shown.contains(row(current)->geometry()));
    }

    void pageKeysMoveByAScreen()
    {
        // One row's pitch: bar height plus the gap between rows.
        const int pitch = FileManageListItemWidget::barHeight + FileManageListWidget::rowSpacing;
        // Whole rows that fit. For example, a 500-pixel viewport with a 50-pixel pitch gives 10.
        const int perPage = list()->viewport()->height() / pitch;
        // A page must move more than one row for the test to mean anything.
        QVERIFY(perPage > 1);
        list()->setFocus();
        typeKeys(u"PgDn"_s);
        // One page down from row 0 lands exactly perPage rows below.
        QCOMPARE(list()->currentPosition(), perPage);
        typeKeys(u"PgDn PgUp"_s);
        // PgDn then PgUp returns to where it started.
        QCOMPARE(list()->currentPosition(), perPage);
        typeKeys(u"PgUp PgUp"_s);
        // Two pages up from perPage stop at 0, not below.
        QCOMPARE(list()->currentPosition(), 0);
    }

    void theFocusMarkGoesWithTheFocus()
    {
        list()->setFocus();
        typeKeys(u"Down"_s);
        QVERIFY(row(1)->showsFocusMark());
        // With the focus elsewhere the frame goes, but the row stays current.
        _page->searchField()->setFocus();
        QVERIFY(!row(1)->showsFocusMark());
        QVERIFY(row(1)->isCurrent());
        // A click makes the clicked row the current one.
        clickRow(5);
        // The click gives the focus back to the list.
        QVERIFY(list()->hasFocus());
        QCOMPARE(list()->currentPosition(), 5);
        QVERIFY(row(5)->showsFocusMark());
        // Only one row is current at a time.
        QVERIFY(!row(1)->isCurrent());
    }

    // A press selects all unless all are selected: the first press after the
    // selection was cleared by a tab switch selects, where a toggle would clear.
    void selectAllWithOnePressAfterATabSwitch()
    {
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection().size(), 100);
        openOn(FileManageEnum::irManage);
        // The preset list's answer after switching back is awaited, so its refresh cannot undo the
        // check.
        const qsizetype before = _rig->answers.count(0x40);
        clickTab(FileManageEnum::presetManage);
        QVERIFY(waitUntil([&] { return _rig->answers.count(0x40) > before; }));
        QVERIFY(flushBus());
        QCOMPARE(selection(), QList<int>());
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection().size(), 100);
        // Cleared by Escape, then selected again at once.
        QTest::keyClick(list(), Qt::Key_Escape);
        QCOMPARE(selection(), QList<int>());
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection().size(), 100);
        // Some selected: a press selects the rest.
        clickRow(7);
        // Two of 100 selected: the next press selects all, not none.
        clickRow(8);
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection().size(), 100);
        // With all selected, the next press clears them.
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection(), QList<int>());
    }

    void keysAskThePageToAct_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("input"); // the input dialog's title, or ""
        QTest::addColumn<QString>("prompt"); // the prompt's title, or ""
        QTest::newRow("F2 renames a preset")
            << FileManageEnum::presetManage << int(Qt::Key_F2) << 3 << u"Rename P04"_s << QString();
        QTest::newRow("F2 renames an IR")
            << FileManageEnum::irManage << int(Qt::Key_F2) << 0 << u"Rename IR 01"_s << QString();
        // F2 on an empty slot opens no dialog at all.
        QTest::newRow("F2 on an empty slot: nothing to rename")
            << FileManageEnum::irManage << int(Qt::Key_F2) << 1 << QString() << QString();
        QTest::newRow("Delete asks first")
            << FileManageEnum::soundCloneManage << int(Qt::Key_Delete) << 0 << QString()
            << u"Delete Clone"_s;
        // Presets have no Delete, so the key opens nothing.
        QTest::newRow("Delete of a preset: no such thing")
            << FileManageEnum::presetManage << int(Qt::Key_Delete) << 3 << QString() << QString();
        QTest::newRow("Delete of an empty slot: nothing")
            << FileManageEnum::irManage << int(Qt::Key_Delete) << 3 << QString() << QString();
    }

    void keysAskThePageToAct()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(int, key);
        QFETCH(int, position);
        QFETCH(QString, input);
        QFETCH(QString, prompt);
        openOn(tab);
        clickRow(position);
        // The key goes to the list, which passes the action to the page.
        QTest::keyClick(list(), Qt::Key(key));
        QVERIFY(flushBus());
        // At most one input dialog, and only when a title is expected.
        QCOMPARE(_host->inputTitles, input.isEmpty() ? QStringList() : QStringList {input});
        QCOMPARE(_host->prompts.size(), prompt.isEmpty() ? 0 : 1);
        if (!prompt.isEmpty())
            QCOMPARE(_host->prompts.first().title, prompt);
    }

    void enterPressesTheFocusedButton()
    {
        FileManageControlButton *import = pad()->button(Action::import);
        import->setFocus(Qt::TabFocusReason);
        QVERIFY(import->hasFocus());
        QTest::keyClick(import, Qt::Key_Return);
        // The preset import's picker was asked and, closed, said so.
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        // An empty picker answer ends in this toast.
        QCOMPARE(_host->toasts.first().first, u"Please select a preset file"_s);
        // A disabled button takes no Enter.
        _host->toasts.clear();
        FileManageControlButton *reset = pad()->button(Action::reset);
        // Enter on a disabled button opens no prompt.
        QTest::keyClick(reset, Qt::Key_Enter);
        QVERIFY(flushBus());
        QCOMPARE(_host->prompts.size(), 0);
    }

    void tabGoesInReadingOrderBackToTheList_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("presets") << FileManageEnum::presetManage
                                 << QStringList {u"guide0"_s,           u"guide1"_s,
                                                 u"guide2"_s,           u"historyGuideItem"_s,
                                                 u"fileManageSearch"_s, u"importButton"_s,
                                                 u"exportButton"_s,     u"renameButton"_s,
                                                 u"resetButton"_s,      u"fileManageList"_s};
        QTest::newRow("IRs") << FileManageEnum::irManage
                             << QStringList {u"guide0"_s,       u"guide1"_s,
                                             u"guide2"_s,       u"historyGuideItem"_s,
                                             u"importButton"_s, u"renameButton"_s,
                                             u"deleteButton"_s, u"fileManageList"_s};
    }

    void tabGoesInReadingOrderBackToTheList()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QStringList, order);
        openOn(tab);
        // With a row selected, every button of the bar is enabled and can take the focus.
        clickRow(0); // every button of the bar works now
        const QList<FileGuideItem *> guide = _page->guide()->items();
        // Guide items have no useful object names, so they are named by their index.
        const auto nameOf = [&guide](QWidget *widget) -> QString {
            const qsizetype index = guide.indexOf(widget);
            return index >= 0 ? u"guide"_s + QString::number(index) : widget->objectName();
        };
        QStringList visited;
        // One Tab press per expected entry, always from the widget that holds the focus.
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            visited << nameOf(focus);
        }
        QCOMPARE(visited, order);
        // After the last entry the focus is back on the list.
        QVERIFY(list()->hasFocus());
    }

    // ---- mouse -----------------------------------------------------------------------------

    void doubleClickRenamesTheRow_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::newRow("clone") << FileManageEnum::soundCloneManage << 2 << u"Rename Clone 03"_s;
        QTest::newRow("IR") << FileManageEnum::irManage << 0 << u"Rename IR 01"_s;
    }

    void doubleClickRenamesTheRow()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(int, position);
        QFETCH(QString, title);
        openOn(tab);
        // The other row's name should survive the rename.
        const QString other = row(1)->name();
        clickRow(1); // something else selected first: the double-clicked row is renamed
        _host->inputAnswers.enqueue(u"Twice"_s);
        FileManageListItemWidget *item = row(position);
        // A click before the double click, as a real mouse sends them.
        QTest::mouseClick(item, Qt::LeftButton, {}, item->barRect().center());
        QTest::mouseDClick(item, Qt::LeftButton, {}, item->barRect().center());
        QVERIFY(waitUntil([&] { return row(position)->name() == u"Twice"_s; }));
        QCOMPARE(_host->inputTitles, QStringList {title});
        // The double-clicked row becomes the only selection.
        QCOMPARE(selection(), QList<int> {position});
        QCOMPARE(row(1)->name(), other);
    }

    // A preset's row shows what the preset holds, by double click and from its menu.
    void presetDetailsOpenFromTheRow_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("double click") << false;
        QTest::newRow("context menu") << true;
    }

    void presetDetailsOpenFromTheRow()
    {
        QFETCH(bool, fromMenu);
        // Another row is selected first, so the test shows the dialog is for the row acted on.
        clickRow(1);
        if (fromMenu) {
            QMenu *menu = openMenuOn(52);
            QVERIFY(menu);
            QAction *details = menu->findChild<QAction *>(u"detailsAction"_s);
            QVERIFY(details);
            // The menu item is triggered without a mouse.
            details->trigger();
        } else {
            FileManageListItemWidget *item = row(52);
            QTest::mouseClick(item, Qt::LeftButton, {}, item->barRect().center());
            QTest::mouseDClick(item, Qt::LeftButton, {}, item->barRect().center());
        }
        ChainDialog *shown = nullptr;
        // Waits until a ChainDialog is the top route and keeps it.
        QVERIFY(waitUntil([&] {
            NavigatorRoute *route = _navigator->topRoute();
            shown = route ? qobject_cast<ChainDialog *>(route->content()) : nullptr;
            return shown != nullptr;
        }));
        // The panel's heading names the row's preset.
        QVERIFY2(shown->panel()->heading().contains(row(52)->name()),
                 qPrintable(shown->panel()->heading()));
        // Opening the details selects that row alone.
        QCOMPARE(selection(), QList<int> {52});
        QVERIFY(_host->inputTitles.isEmpty()); // nothing renamed
        // Its bytes have passed through: the row now shows that it uses a clone.
        QCOMPARE(row(52)->useTags(), QStringList {u"Clone"_s});
    }

    void contextMenuOffersWhatApplies_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("working");
        // A horizontal ellipsis, not three dots.
        const QString compare = u"Compare with File\u2026"_s;
        QTest::newRow("user preset") << FileManageEnum::presetManage << 4
                                     << QStringList {u"Details"_s, compare,    u"Rename"_s,
                                                     u"Export"_s,  u"Reset"_s, u"Import here"_s}
                                     << QStringList {u"Details"_s, compare,    u"Rename"_s,
                                                     u"Export"_s,  u"Reset"_s, u"Import here"_s};
        // The factory preset lists Reset but cannot use it.
        QTest::newRow("factory preset")
            << FileManageEnum::presetManage << 55
            << QStringList {u"Details"_s, compare,    u"Rename"_s,
                            u"Export"_s,  u"Reset"_s, u"Import here"_s}
            << QStringList {u"Details"_s, compare, u"Rename"_s, u"Export"_s, u"Import here"_s};
        QTest::newRow("IR in use") << FileManageEnum::irManage << 0
                                   << QStringList {u"Rename"_s, u"Import here"_s, u"Delete"_s}
                                   << QStringList {u"Rename"_s, u"Import here"_s, u"Delete"_s};
        // The empty clone slot lists everything, but only "Import here" works.
        QTest::newRow("empty clone slot")
            << FileManageEnum::soundCloneManage << 3
            << QStringList {u"Rename"_s, u"Import here"_s, u"Delete"_s}
            << QStringList {u"Import here"_s};
    }

    void contextMenuOffersWhatApplies()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(int, position);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, working);
        openOn(tab);
        QMenu *menu = openMenuOn(position);
        QVERIFY(menu);
        // All actions in menu order, then only the enabled ones.
        QCOMPARE(menuActions(menu, false), actions);
        QCOMPARE(menuActions(menu, true), working);
        // The row under the click is what the menu acts on.
        QCOMPARE(selection(), QList<int> {position});
        QCOMPARE(list()->currentPosition(), position);
        // Closed so no menu is left open for cleanup.
        menu->close();
    }

    // "Compare": two ticked presets with each other, one with a .prst file.
    void compareShowsWhatDiffers()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Exported first so the second half has a file of P05.
        const QString file = exportedFile(4, dir.path());
        QVERIFY(!file.isEmpty());
        // Waits for a CompareDialog on top; null on timeout.
        const auto compared = [this]() -> CompareDialog * {
            CompareDialog *shown = nullptr;
            if (!waitUntil([&] {
                    NavigatorRoute *route = _navigator->topRoute();
                    shown = route ? qobject_cast<CompareDialog *>(route->content()) : nullptr;
                    return shown != nullptr;
                }))
                return nullptr;
            return shown;
        };

        // Two ticked presets make the action compare them with each other.
        clickRow(4);
        clickRow(52);
        QMenu *menu = openMenuOn(52);
        QVERIFY(menu);
        QAction *compare = menu->findChild<QAction *>(u"compareAction"_s);
        QVERIFY(compare && compare->isEnabled());
        // With two ticked, the action is "Compare", without a file.
        QCOMPARE(compare->text(), u"Compare"_s);
        compare->trigger();
        CompareDialog *shown = compared();
        QVERIFY(shown);
        // The title names both labels: P05 at position 4 and F03 at 52.
        QVERIFY2(shown->findChild<StText *>(u"compareTitle"_s)->text() == u"Compare P05 with F03"_s,
                 qPrintable(shown->findChild<StText *>(u"compareTitle"_s)->text()));
        const QStringList lines = shown->linesText()->toPlainText().split(u'\n');
        QVERIFY(!lines.isEmpty());
        // Every difference line starts with "slot ", "volume: " or "bpm: ".
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(u"slot "_s) || line.startsWith(u"volume: "_s)
                         || line.startsWith(u"bpm: "_s),
                     qPrintable(line));
        QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
        // The dialog closes before the second comparison.
        QVERIFY(waitUntil([this] { return _navigator->routeCount() == 0; }));

        // The preset against its own export: nothing differs.
        list()->clearSelection();
        clickRow(4);
        menu = openMenuOn(4);
        QVERIFY(menu);
        compare = menu->findChild<QAction *>(u"compareAction"_s);
        QCOMPARE(compare->text(), u"Compare with File\u2026"_s);
        // The picker answers with the preset's own export.
        _host->fileAnswers.enqueue({file});
        compare->trigger();
        shown = compared();
        QVERIFY(shown);
        // A preset against its own export: no differences.
        QCOMPARE(shown->linesText()->toPlainText(), u"The two presets are the same"_s);
    }

    void contextMenuKeepsASelectionItIsPartOf()
    {
        clickRow(3);
        clickRow(4);
        clickRow(8);
        QMenu *menu = openMenuOn(4);
        QVERIFY(menu);
        // The right-click on a selected row keeps the whole selection.
        QCOMPARE(selection(), (QList<int> {3, 4, 8}));
        QAction *reset = menu->findChild<QAction *>(u"resetAction"_s);
        QVERIFY(reset);
        reset->trigger();
        QVERIFY(waitUntil([&] { return !_host->prompts.isEmpty(); }));
        // The reset acts on all three, named in list order.
        QCOMPARE(_host->prompts.first().content, u"Reset 3 presets: P04, P05, P09?"_s);
    }

    void contextMenuImportsHere_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::newRow("preset") << FileManageEnum::presetManage;
        QTest::newRow("IR") << FileManageEnum::irManage;
    }

    void contextMenuImportsHere()
    {
        QFETCH(FileManageEnum, tab);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString file;
        QString expected;
        // Preset 20 and IR slot 3 are the targets.
        int position = 0;
        if (tab == FileManageEnum::presetManage) {
            expected = row(4)->name();
            file = exportedFile(4, folder.path());
            position = 20;
        } else {
            QFile wav(folder.filePath(u"Room Here.wav"_s));
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write(WavBuilder::mono24(WavBuilder::ramp(300, 1000)));
            wav.close();
            file = wav.fileName();
            expected = u"Room Here"_s;
            position = 3;
        }
        QVERIFY(!file.isEmpty());
        openOn(tab);
        QMenu *menu = openMenuOn(position);
        QVERIFY(menu);
        _host->fileAnswers.enqueue({file});
        // An IR import also asks for a name.
        if (tab != FileManageEnum::presetManage)
            _host->inputAnswers.enqueue(expected);
        QAction *here = menu->findChild<QAction *>(u"importHereAction"_s);
        QVERIFY(here);
        here->trigger();
        // The IR import shows its preview first.
        if (tab != FileManageEnum::presetManage)
            QVERIFY(acceptPreview());
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import success"_s, ToastMessageType::success));
        QVERIFY(waitUntil([&] { return row(position)->name() == expected; }));
    }

    // ---- what the page tells ---------------------------------------------------------------

    void statusLineNamesModelFirmwareAndSelection()
    {
        const QString firmware = data().globalModel().firmWareVersion;
        QVERIFY(!firmware.isEmpty());
        // The head names the model and firmware, separated by middle dots with two spaces each
        // side.
        const QString head = u"Cinder Deck  \u00B7  Firmware "_s + firmware + u"  \u00B7  "_s;
        QCOMPARE(_page->statusLine()->text(), head + u"0 selected"_s);
        clickRow(1);
        clickRow(60);
        // The count follows clicks on both user and factory rows.
        QCOMPARE(_page->statusLine()->text(), head + u"2 selected"_s);
        // The search hides one of them: the selection keeps it and says so.
        QTest::keyClicks(_page->searchField(), u"my crunch"_s);
        // Position 60 is hidden while position 1 still shows.
        QCOMPARE(list()->shownPositions().contains(60), false);
        QCOMPARE(_page->statusLine()->text(),
                 head + u"2 selected, 1 of them hidden by the search"_s);
        _page->searchField()->clear();
        // Clearing the search drops the hidden note.
        QCOMPARE(_page->statusLine()->text(), head + u"2 selected"_s);
        QTest::keyClick(list(), Qt::Key_Escape);
        // Escape on the list clears the selection and the count.
        QCOMPARE(_page->statusLine()->text(), head + u"0 selected"_s);
    }

    void searchFiltersByNameOrLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("a name, any case") << u"my c"_s << QList<int> {0, 1};
        // A label search finds F07 at position 56.
        QTest::newRow("a label") << u"F07"_s << QList<int> {56};
        QTest::newRow("nothing") << u"no such preset"_s << QList<int>();
        // The spaces around the text are trimmed before matching.
        QTest::newRow("spaces around") << u"  My Lead "_s << QList<int> {2};
    }

    void searchFiltersByNameOrLabel()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, shown);
        // A selection made before the search.
        clickRow(3);
        QTest::keyClicks(_page->searchField(), text);
        QCOMPARE(list()->shownPositions(), shown);
        for (int p = 0; p < list()->rowCount(); ++p)
            QCOMPARE(row(p)->isVisible(), shown.contains(p));
        QCOMPARE(selection(), QList<int> {3}); // kept, though hidden
        // The keys walk the shown rows only.
        list()->setFocus();
        typeKeys(u"Home"_s);
        // Home goes to the first shown row, or -1 when none is shown.
        QCOMPARE(list()->currentPosition(), shown.value(0, -1));
        typeKeys(u"End"_s);
        // End goes to the last shown row, or -1.
        QCOMPARE(list()->currentPosition(), shown.isEmpty() ? -1 : shown.last());
        // Another tab shows every slot and no search.
        openOn(FileManageEnum::irManage);
        // The search field is hidden on the IR tab.
        QVERIFY(_page->searchField()->isHidden());
        // All five slots show.
        QCOMPARE(list()->shownPositions(), range(0, 4));
    }

    void disabledButtonsSayWhy_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("tips"); // in bar order
        const QString pick = u"Select a preset first"_s;
        // Import always works on the preset tab, so its tip is empty.
        QTest::newRow("nothing selected") << FileManageEnum::presetManage << QList<int>()
                                          << QStringList {u""_s, pick, pick, pick};
        QTest::newRow("two selected")
            << FileManageEnum::presetManage << QList<int> {1, 2}
            << QStringList {u""_s, u""_s, u"Select only one preset to rename"_s, u""_s};
        // Two factory presets: Rename needs one preset and Reset has nothing to reset to.
        QTest::newRow("factory presets")
            << FileManageEnum::presetManage << QList<int> {50, 51}
            << QStringList {u""_s, u""_s, u"Select only one preset to rename"_s,
                            u"Factory presets have no factory content to reset to"_s};
        // No slot selected disables all three slot buttons.
        QTest::newRow("no slot") << FileManageEnum::irManage << QList<int>()
                                 << QStringList {u"Select a slot first"_s, u"Select a slot first"_s,
                                                 u"Select a slot first"_s};
        // An empty slot can take an import only.
        QTest::newRow("empty slot")
            << FileManageEnum::irManage << QList<int> {1}
            << QStringList {u""_s, u"This slot is empty"_s, u"This slot is empty"_s};
    }

    void disabledButtonsSayWhy()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, tips);
        openOn(tab);
        for (const int position : std::as_const(clicks))
            clickRow(position);
        QStringList shown;
        for (FileManageControlButton *button : pad()->buttons()) {
            shown << button->toolTip();
            // A tooltip appears exactly when its button is disabled.
            QCOMPARE(button->toolTip().isEmpty(), button->isEnabled());
        }
        QCOMPARE(shown, tips);
    }

    void resetPromptNamesItsPresets_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("content");
        // One preset is named as "preset P09".
        QTest::newRow("one") << QList<int> {8} << u"Reset preset P09?"_s;
        // Clicked out of order but named in list order, up to five.
        QTest::newRow("five, named in list order")
            << QList<int> {9, 1, 3, 2, 4} << u"Reset 5 presets: P02, P03, P04, P05, P10?"_s;
        // Six presets give only the count.
        QTest::newRow("six: the count") << range(10, 15) << u"Reset 6 presets?"_s;
        // Factory presets are left out of the reset, and of its prompt.
        QTest::newRow("a factory preset aside") << QList<int> {3, 52} << u"Reset preset P04?"_s;
    }

    void resetPromptNamesItsPresets()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, content);
        for (const int position : std::as_const(clicks))
            clickRow(position);
        QVERIFY(clickButton(Action::reset));
        // The flush lets the prompt arrive before it is read.
        QVERIFY(flushBus());
        QCOMPARE(_host->prompts.size(), 1);
        QCOMPARE(_host->prompts.first().content, content);
    }

    void exportSaysWhatHappenedToEachPart_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<ScriptedUiHost::PromptAnswer>>("answers"); // IR, then clone
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("success");
        using A = ScriptedUiHost::PromptAnswer;
        // F02 uses a user IR, F03 a clone.
        QTest::newRow("whole") << QList<int> {0, 3} << QList<A>() << u"Export success"_s << true;
        // Position 51 uses a user IR; cancelling its warning leaves it out: 2 exported, 1 left
        // out.
        QTest::newRow("IR users left out")
            << QList<int> {0, 3, 51} << QList<A> {A::cancel}
            << u"Exported 2 presets; 1 left out because they use a user IR"_s << false;
        // Both warnings cancelled: positions 51 and 52 are left out, and only position 0 is
        // exported.
        QTest::newRow("both kinds left out")
            << QList<int> {0, 51, 52} << QList<A> {A::cancel, A::cancel}
            << u"Exported 1 presets; 1 left out because they use a user IR; 1 left out because "
               u"they use a sound clone"_s
            << false;
        // Confirming the IR warning keeps the preset in.
        QTest::newRow("taken without their IR")
            << QList<int> {0, 51} << QList<A> {A::confirm} << u"Export success"_s << true;
    }

    void exportSaysWhatHappenedToEachPart()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<ScriptedUiHost::PromptAnswer>, answers);
        QFETCH(QString, toast);
        QFETCH(bool, success);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const int position : std::as_const(clicks))
            clickRow(position);
        _host->folderAnswers.enqueue(folder.path());
        // The answers are queued in the order the warnings come: IR, then clone.
        for (const auto answer : std::as_const(answers))
            _host->promptAnswers.enqueue(answer);
        QVERIFY(clickButton(Action::exportPresets));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(),
                 qMakePair(toast, success ? ToastMessageType::success : ToastMessageType::warning));
        // Left-out presets are not failures: no failure list appears.
        QCOMPARE(_host->failureLists.size(), 0);
    }

    // ---- retry what failed -------------------------------------------------------------------

    void exportRetriesWhatFailed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        clickRow(0);
        clickRow(3);
        // One request is lost: the device never sends every preset, and the export fails.
        _sim.loseRequest(DeviceCommand::presetTransfer, 1);
        _host->folderAnswers.enqueue(folder.path());
        // The failure list's "Retry failed" will be pressed.
        _host->retryAnswers.enqueue(true);
        QVERIFY(clickButton(Action::exportPresets));
        // Two toasts: the failure, then the retry's success.
        QVERIFY(waitUntil([&] { return _host->toasts.size() >= 2; }));
        QCOMPARE(
            _host->toasts.first(),
            qMakePair(u"Exported 0 presets; 2 could not be exported"_s, ToastMessageType::warning));
        QCOMPARE(_host->failureLists.size(), 1);
        const ScriptedUiHost::FailureList &failed = _host->failureLists.first();
        QCOMPARE(failed.title, u"Export Preset"_s);
        QVERIFY(failed.canRetry);
        const QString reason = u"The device did not send the preset in time"_s;
        // Each failed item is named by label and name, with the same reason.
        QCOMPARE(failed.failed,
                 (QList<FailedItem> {{u"P01 My Clean"_s, reason},
                                     {u"P04 "_s + row(3)->name(), reason}}));
        // "Retry failed" exported those two into the same folder, with no new picker.
        QCOMPARE(_host->toasts.at(1), qMakePair(u"Export success"_s, ToastMessageType::success));
        QVERIFY(waitUntil(
            [&] { return QDir(folder.path()).entryList({u"*.prst"_s}, QDir::Files).size() == 2; }));
        QCOMPARE(_host->failureLists.size(), 1);
        // The retry reused the folder: the queued answer was taken once and none was asked again.
        QVERIFY(_host->folderAnswers.isEmpty());
    }

    void importRetriesWhatTheDeviceDidNotConfirm()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString fourth = row(3)->name();
        const QStringList files = exportThroughThePage({0, 3}, folder.path());
        QCOMPARE(files.size(), 2);
        _host->toasts.clear();
        // The two reads before the writes (the history keeps what they replace), and
        // the first write, are lost.
        _sim.loseRequest(DeviceCommand::presetTransfer, 3);
        // The failure list's retry will be pressed.
        _host->retryAnswers.enqueue(true);
        // Runs the import directly into positions 30 and 31. The task is kept in a variable so it
        // lives while the test waits.
        QCoro::Task<> importing = ImportSelectDialog::runImport(files, {30, 31});
        QVERIFY(waitUntil([&] { return _host->toasts.size() >= 2; }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import fail"_s, ToastMessageType::warning));
        QCOMPARE(_host->failureLists.size(), 1);
        const ScriptedUiHost::FailureList &failed = _host->failureLists.first();
        QCOMPARE(failed.failed.size(), 2);
        // The first file was bound for position 30, which shows as P31.
        QCOMPARE(failed.failed.first().name,
                 QFileInfo(files.first()).fileName() + u" \u2192 P31"_s);
        QCOMPARE(failed.failed.first().reason, u"The device did not confirm the preset in time"_s);
        QCOMPARE(_host->toasts.at(1), qMakePair(u"Import success"_s, ToastMessageType::success));
        QVERIFY(waitUntil([&] {
            return _sim.storedPresetName(cinderDeck, 30) == u"My Clean"_s
                && _sim.storedPresetName(cinderDeck, 31) == fourth;
        }));
    }

    void importOfAFileThatFailsItsCheckListsItWithoutRetry()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile broken(folder.filePath(u"Short.prst"_s));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Nine bytes: too short to pass the file check.
        broken.write("too short");
        broken.close();
        QCoro::Task<> importing = ImportSelectDialog::runImport({broken.fileName()}, {30});
        QVERIFY(waitUntil([&] { return !_host->failureLists.isEmpty(); }));
        QCOMPARE(_host->failureLists.first().failed.size(), 1);
        QCOMPARE(_host->failureLists.first().failed.first().name, u"Short.prst"_s);
        QVERIFY(!_host->failureLists.first().failed.first().reason.isEmpty());
        // A file that fails its check is not offered for retry.
        QVERIFY(!_host->failureLists.first().canRetry);
    }

    // The dialog the batches share: the real widget, its list and its two buttons.
    void failureListDialogRetriesOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("Retry failed") << true;
        QTest::newRow("Close") << false;
    }

    void failureListDialogRetriesOnlyWhenAsked()
    {
        QFETCH(bool, retry);
        int retries = 0;
        // Opened directly with two failed items and a callback that counts retries.
        NavigatorRoute *route = FailureListDialog::show(
            _navigator, u"Export Preset"_s, u"Exported 1 presets; 2 could not be exported"_s,
            {{u"P01 My Clean"_s, u"disk full"_s}, {u"P02 My Crunch"_s, u"disk full"_s}},
            [&retries] { ++retries; });
        auto *dialog = qobject_cast<FailureListDialog *>(route->content());
        QVERIFY(dialog);
        QCOMPARE(dialog->itemTexts().size(), 2);
        // Each item reads "name: reason".
        QCOMPARE(dialog->itemTexts().first()->text(), u"P01 My Clean: disk full"_s);
        QVERIFY(dialog->retryButton());
        // The dialog reads to assistive technology as a dialog named by its title.
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(dialog);
        QVERIFY(panel);
        QCOMPARE(panel->role(), QAccessible::Dialog);
        QCOMPARE(panel->text(QAccessible::Name), u"Export Preset"_s);
        QTest::mouseClick(retry ? dialog->retryButton() : dialog->closeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return _navigator->routeCount() == 0; }));
        QVERIFY(flushBus());
        // The callback runs once after Retry and never after Close.
        QCOMPARE(retries, retry ? 1 : 0);
    }

    // ---- drag and drop ------------------------------------------------------------------------

    void dropsGoWhereTheyFit_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::addColumn<QStringList>("names"); // files made in a folder
        QTest::addColumn<int>("overRow"); // -1: below the rows
        QTest::addColumn<int>("highlightedRow"); // while dragging, -1: none
        QTest::addColumn<bool>("wholeList"); // the list as a whole shows it takes them
        QTest::addColumn<QString>("toast"); // the refusal, or ""
        // The preset tab's refusal text for files it cannot take.
        const QString presetsHere =
            u"Drop .prst preset files here: on the list to choose their places, or one file on "
            u"a preset to replace it"_s;
        QTest::newRow("two presets on the list")
            << FileManageEnum::presetManage << QStringList {u"a.prst"_s, u"b.prst"_s} << 4 << -1
            << true << QString();
        // The import takes ".prst" as it is written only: the drop says so at once.
        QTest::newRow("a preset file ending in upper case")
            << FileManageEnum::presetManage << QStringList {u"A.PRST"_s} << 4 << -1 << false
            << presetsHere;
        // A WAV file is refused on the preset list.
        QTest::newRow("a WAV on the preset list")
            << FileManageEnum::presetManage << QStringList {u"room.wav"_s} << 4 << -1 << false
            << presetsHere;
        // Firmware is sent to its own page.
        QTest::newRow("firmware on the preset list")
            << FileManageEnum::presetManage << QStringList {u"fw.bin"_s} << 4 << -1 << false
            << u"Firmware files go on the firmware update page"_s;
        QTest::newRow("a tone model on an IR slot")
            << FileManageEnum::irManage << QStringList {u"amp.nam"_s} << 2 << -1 << false
            << u"Drop one .wav file on an IR slot"_s;
        QTest::newRow("a WAV on a clone slot")
            << FileManageEnum::soundCloneManage << QStringList {u"room.wav"_s} << 2 << -1 << false
            << u"Drop one .nam tone model on a clone slot"_s;
        QTest::newRow("two WAVs on an IR slot")
            << FileManageEnum::irManage << QStringList {u"a.wav"_s, u"b.wav"_s} << 2 << -1 << false
            << u"Drop one .wav file on an IR slot"_s;
        // A drop below the slots, on no row, is refused.
        QTest::newRow("a WAV below the IR slots")
            << FileManageEnum::irManage << QStringList {u"a.wav"_s} << -1 << -1 << false
            << u"Drop one .wav file on an IR slot"_s;
        // A hover over an IR slot highlights that slot; no drop is made.
        QTest::newRow("a WAV on an IR slot (hover only)")
            << FileManageEnum::irManage << QStringList {u"a.wav"_s} << 2 << 2 << false << QString();
    }

    void dropsGoWhereTheyFit()
    {
        QFETCH(FileManageEnum, tab);
        QFETCH(QStringList, names);
        QFETCH(int, overRow);
        QFETCH(int, highlightedRow);
        QFETCH(bool, wholeList);
        QFETCH(QString, toast);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList paths;
        for (const QString &name : std::as_const(names)) {
            paths << folder.filePath(name);
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte is enough; only names and counts are judged by the drag.
            file.write("x");
        }
        openOn(tab);
        const QPoint at =
            overRow >= 0 ? rowPoint(overRow) : QPoint(10, list()->viewport()->height() - 5);
        // Hover only: enter and move, no drop.
        QVERIFY(dragFiles(paths, at, false));
        QCOMPARE(list()->dropRow(), highlightedRow);
        for (int p = 0; p < list()->rowCount(); ++p)
            QCOMPARE(row(p)->isDropTarget(), p == highlightedRow);
        QCOMPARE(list()->takesDropAsAWhole(), wholeList);
        if (highlightedRow >= 0)
            return; // the import of a real file is the next test's
        // The same drag, now dropped.
        QVERIFY(dragFiles(paths, at, true));
        // After the drop no row or list stays highlighted.
        QCOMPARE(list()->dropRow(), -1);
        QVERIFY(!list()->takesDropAsAWhole());
        QVERIFY(flushBus());
        if (toast.isEmpty()) {
            // The import select dialog, with the dropped files, as Import opens it.
            QVERIFY(waitUntil([&] { return importDialog() != nullptr; }));
            // The dropped files go to the dialog as they are, in drag order.
            QCOMPARE(importDialog()->files(), paths);
            QCOMPARE(_host->toasts.size(), 0);
        } else {
            QCOMPARE(
                _host->toasts,
                (QList<QPair<QString, ToastMessageType>> {{toast, ToastMessageType::warning}}));
            // A refusal opens nothing.
            QCOMPARE(_navigator->routeCount(), 0);
        }
    }

    void dropOnARowImportsThere_data()
    {
        QTest::addColumn<FileManageEnum>("tab");
        QTest::newRow("a preset file on a preset") << FileManageEnum::presetManage;
        QTest::newRow("a WAV on an IR slot") << FileManageEnum::irManage;
        QTest::newRow("a tone model on a clone slot") << FileManageEnum::soundCloneManage;
    }

    void dropOnARowImportsThere()
    {
        QFETCH(FileManageEnum, tab);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString path;
        QString expected;
        // Slots take the drop at position 1; presets at 12.
        int position = 1;
        int kind = -1;
        switch (tab) {
        case FileManageEnum::presetManage:
            expected = row(3)->name();
            // A preset file is made by exporting P04.
            path = exportedFile(3, folder.path());
            position = 12;
            break;
        case FileManageEnum::irManage: {
            QFile wav(folder.filePath(u"Dropped.wav"_s));
            QVERIFY(wav.open(QIODevice::WriteOnly));
            // The WAV file is written, so the drop has a valid IR file.
            wav.write(WavBuilder::mono24(WavBuilder::ramp(300, 1000)));
            path = wav.fileName();
            expected = u"Dropped"_s;
            kind = kindIrs;
            break;
        }
        case FileManageEnum::soundCloneManage:
            path = SourceTree::path(QStringLiteral("examples/nam/tiny_linear.nam"));
            QVERIFY2(QFileInfo::exists(path), qPrintable(path + u" is missing"_s));
            expected = u"tiny_linea"_s;
            kind = kindClones;
            break;
        }
        QVERIFY(!path.isEmpty());
        openOn(tab);
        // An IR or a clone gets the name the user gives it, made from the file's
        // name and editable before anything is sent.
        QString suggested;
        if (tab != FileManageEnum::presetManage) {
            suggested = expected;
            // "Mine " and the first five letters of the suggestion. For example "Dropped" gives
            // "Mine Dropp", exactly 10 characters.
            expected = u"Mine "_s + expected.left(5);
            _host->inputAnswers.enqueue(expected);
        }
        // Dropped on the row's bar, so that row is the target.
        QVERIFY(dragFiles({path}, rowPoint(position), true));
        // A dropped IR or tone model is shown first, as a picked one is.
        if (tab != FileManageEnum::presetManage)
            QVERIFY(acceptPreview());
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import success"_s, ToastMessageType::success));
        if (!suggested.isEmpty())
            QCOMPARE(_host->inputMaxLengths, QList<int> {10});
        QVERIFY(waitUntil([&] { return row(position)->name() == expected; }));
        // Slot tabs are checked through the stored slot, presets through the stored name.
        if (kind >= 0)
            QVERIFY(waitUntil([&] {
                return _sim.storedSlot(cinderDeck, kind, position) == std::pair(false, expected);
            }));
        else
            QCOMPARE(_sim.storedPresetName(cinderDeck, position), expected);
    }

    void dragsOfNoFilesAreNotTaken()
    {
        QMimeData text;
        text.setText(u"just words"_s);
        QDragEnterEvent enter(rowPoint(2), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &enter);
        // Plain text carries no files, so the drag is refused.
        QVERIFY(!enter.isAccepted());
        QMimeData remote;
        // A remote URL is no local file, so it is refused too.
        remote.setUrls({QUrl(u"https://example.com/a.prst"_s)});
        QDragEnterEvent remoteEnter(rowPoint(2), Qt::CopyAction, &remote, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &remoteEnter);
        QVERIFY(!remoteEnter.isAccepted());
    }

    // ---- presets dragged out as files ---------------------------------------------------

    void dragOutWritesPresetsWhereTheyAreDropped_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("dragged");
        // Pressing a selected row drags the whole selection, in list order: 0 then 3.
        QTest::newRow("the selection, from one of its rows")
            << QList<int> {3, 0} << 3 << QList<int> {0, 3};
        // Pressing a row outside the selection drags that row alone.
        QTest::newRow("a row outside the selection, alone")
            << QList<int> {0} << 5 << QList<int> {5};
        QTest::newRow("a row with nothing selected") << QList<int>() << 4 << QList<int> {4};
    }

    void dragOutWritesPresetsWhereTheyAreDropped()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, pressed);
        QFETCH(QList<int>, dragged);
        QTemporaryDir desktop, exported;
        QVERIFY(desktop.isValid() && exported.isValid());
        // Exported elsewhere first, so the dragged files can be compared with what an export
        // writes.
        const QStringList expected = exportThroughThePage(dragged, exported.path());
        QCOMPARE(expected.size(), dragged.size());
        _host->toasts.clear();
        // Counted here, so only the drag's requests are compared below.
        const int requestsBefore = _sim.requestCount(DeviceCommand::presetTransfer);
        for (const int position : std::as_const(clicks))
            clickRow(position);
        // Kept to show the drag did not change the selection.
        const QList<int> selectedBefore = selection();

        DropTarget target;
        dropDragsInto(desktop.path(), target);
        // The press and move start the drag through the runner set above.
        pressAndMoveRow(pressed);
        QCOMPARE(target.drags, 1);
        QVERIFY(target.ownData);
        // The drag shows a picture under the pointer.
        QVERIFY(!target.picture.isNull());
        // Each preset lands as the file the export writes, named and filled alike.
        QStringList names;
        for (const QString &path : expected)
            names << QFileInfo(path).fileName();
        // The copied names are the names an export writes.
        QCOMPARE(target.copied, names);
        for (const QString &path : expected)
            QCOMPARE(bytesOf(QDir(desktop.path()).filePath(QFileInfo(path).fileName())),
                     bytesOf(path));
        // One transfer request per dragged preset.
        QCOMPARE(_sim.requestCount(DeviceCommand::presetTransfer) - requestsBefore,
                 int(dragged.size()));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts,
                 (QList<QPair<QString, ToastMessageType>> {
                     {u"Export success"_s, ToastMessageType::success}}));
        QCOMPARE(_host->prompts.size(), 0);
        // The busy overlay has closed.
        QCOMPARE(_host->busyOverlaysOpen, 0);
        // The press that became a drag is no click: the selection is as it was.
        QCOMPARE(selection(), selectedBefore);
    }

    void dragOutOfPresetsThatUseAnIrOrACloneWarnsAfterTheDrop()
    {
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        // F02 uses a user IR, F03 a clone: no question can be asked while the
        // pointer drags, so both go without them and the warnings follow.
        clickRow(51);
        clickRow(52);
        DropTarget target;
        dropDragsInto(desktop.path(), target);
        pressAndMoveRow(51);
        // Both files arrive, without their IR or clone.
        QCOMPARE(target.copied.size(), 2);
        // Three toasts: the success and one warning per kind.
        QVERIFY(waitUntil([&] { return _host->toasts.size() >= 3; }));
        QCOMPARE(_host->prompts.size(), 0);
        QCOMPARE(_host->toasts.at(0), qMakePair(u"Export success"_s, ToastMessageType::success));
        QCOMPARE(
            _host->toasts.at(1),
            qMakePair(QString::fromUtf16(PresetUtils::exportIrWarning), ToastMessageType::warning));
        QCOMPARE(_host->toasts.at(2),
                 qMakePair(QString::fromUtf16(PresetUtils::exportCloneWarning),
                           ToastMessageType::warning));
    }

    void dragOutLetGoNowhereEndsQuietly()
    {
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        DropTarget target;
        // The drop runner ignores the drag, so nothing is copied.
        dropDragsInto(desktop.path(), target, false);
        clickRow(1);
        pressAndMoveRow(1);
        QCOMPARE(target.drags, 1);
        // The export that began with the drag still ends, behind the busy overlay.
        QVERIFY(waitUntil(
            [&] { return _host->busyOverlaysShown > 0 && _host->busyOverlaysOpen == 0; }));
        QVERIFY(flushBus());
        QCOMPARE(_host->toasts.size(), 0);
        QCOMPARE(_host->failureLists.size(), 0);
        // Nothing arrived in the folder.
        QCOMPARE(QDir(desktop.path()).entryList(QDir::Files), QStringList());
    }

    void dragOutThatTheDeviceDoesNotAnswerListsTheFailures()
    {
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        Durations::Override durations;
        // The wait tick is set to 5 ms for this test.
        durations->waitTick = std::chrono::milliseconds(5);
        _sim.loseRequest(DeviceCommand::presetTransfer, 1);
        DropTarget target;
        dropDragsInto(desktop.path(), target);
        clickRow(0);
        clickRow(3);
        pressAndMoveRow(0);
        // No file reached the target, since no preset arrived.
        QCOMPARE(target.copied, QStringList());
        QVERIFY(waitUntil([&] { return _host->failureLists.size() == 1; }));
        QCOMPARE(
            _host->toasts.first(),
            qMakePair(u"Exported 0 presets; 2 could not be exported"_s, ToastMessageType::warning));
        // Where the files were to go is the drop target's: no retry is offered.
        QVERIFY(!_host->failureLists.first().canRetry);
        // Both presets are listed as failed.
        QCOMPARE(_host->failureLists.first().failed.size(), 2);
    }

    void slotRowsAndOwnDragsStartOrTakeNoDragOut()
    {
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        DropTarget target;
        dropDragsInto(desktop.path(), target);
        // Presets dragged out never come back in: the list does not even ask
        // for their files (which would wait for an export that never began).
        Durations::Override durations;
        durations->waitTick = std::chrono::milliseconds(5);
        // A drag export of position 0, wrapped as the page's own drag data.
        auto run = std::make_shared<PresetDragExport>(QList<int> {0}, desktop.path());
        PresetDragData own(run);
        QDragEnterEvent enter(rowPoint(2), Qt::CopyAction, &own, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &enter);
        // The list refuses its own presets.
        QVERIFY(!enter.isAccepted());
        // The export was never started by the list.
        QVERIFY(!run->isFinished());
        // On a slot tab a pressed and moved row is a click that selects it.
        openOn(FileManageEnum::irManage);
        pressAndMoveRow(2);
        // No drag was started from the slot row.
        QCOMPARE(target.drags, 0);
        // The press and move selected slot 2, as a click does.
        QCOMPARE(selection(), QList<int> {2});
    }

    // ---- what presets are known to use --------------------------------------------------

    void presetsKnownToUseAnIrOrACloneCarryAMark()
    {
        // Nothing is known before a preset's bytes have passed through.
        for (const int position : {0, 51, 52})
            QCOMPARE(row(position)->useTags(), QStringList());
        QTemporaryDir folder, desktop;
        QVERIFY(folder.isValid() && desktop.isValid());
        // An export makes it known (the warnings' "OK" keeps them in).
        for (int i = 0; i < 2; ++i)
            _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        const QStringList files = exportThroughThePage({0, 51, 52}, folder.path());
        QCOMPARE(files.size(), 3);
        QCOMPARE(row(0)->useTags(), QStringList());
        // After the export, position 51 is known to use a user IR.
        QCOMPARE(row(51)->useTags(), QStringList {u"User IR"_s});
        QCOMPARE(row(52)->useTags(), QStringList {u"Clone"_s});
        QCOMPARE(row(51)->toolTip(), u"Uses a user IR"_s);
        QCOMPARE(row(52)->toolTip(), u"Uses a sound clone"_s);
        QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(row(51));
        QVERIFY(readable);
        // The tag is also read out as the row's description.
        QCOMPARE(readable->text(QAccessible::Description), u"Uses a user IR"_s);

        // An import carries it to the preset's new place...
        _host->toasts.clear();
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        // The IR-using preset's file is dropped on row 4.
        QVERIFY(dragFiles({files.at(1)}, rowPoint(4), true));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        QCOMPARE(_host->toasts.first(), qMakePair(u"Import success"_s, ToastMessageType::success));
        // The tag moves with the preset to row 4.
        QVERIFY(waitUntil([&] { return row(4)->useTags() == QStringList {u"User IR"_s}; }));

        // ...and a reset forgets it: the factory content is not known yet.
        _host->toasts.clear();
        // The selection clears once the device's new list has arrived.
        QVERIFY(waitUntil([&] { return selection().isEmpty(); }));
        clickRow(4);
        _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        QVERIFY(clickButton(Action::reset));
        QVERIFY(waitUntil([&] { return !_host->toasts.isEmpty(); }));
        // A reset clears the tag and the tooltip.
        QCOMPARE(row(4)->useTags(), QStringList());
        QCOMPARE(row(4)->toolTip(), QString());
        // The tag stays with the preset at 51.
        QCOMPARE(row(51)->useTags(), QStringList {u"User IR"_s});
    }

    // ---- what a screen reader reads
    // ---------------------------------------------------------------

    void rowsAndButtonsReadAsWhatTheyAre()
    {
        clickRow(2);
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row(2));
        QVERIFY(item);
        // A row reads as a list item named by its label and name.
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), u"P03 My Lead"_s);
        QVERIFY(item->state().selected);
        // A ticked row is both selected and checked.
        QVERIFY(item->state().checked);
        QAccessibleInterface *other = QAccessible::queryAccessibleInterface(row(3));
        // Row 3 was not clicked and is not selected.
        QVERIFY(!other->state().selected);

        QAccessibleInterface *button =
            QAccessible::queryAccessibleInterface(pad()->button(Action::reset));
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), u"Reset"_s);
        QAccessibleInterface *disabled =
            QAccessible::queryAccessibleInterface(pad()->button(Action::rename));
        // A second row is ticked, so Rename is disabled.
        clickRow(4);
        QVERIFY(disabled->state().disabled);
        // The disabled button's tooltip is read as its description.
        QCOMPARE(disabled->text(QAccessible::Description), u"Select only one preset to rename"_s);

        QAccessibleInterface *search = QAccessible::queryAccessibleInterface(_page->searchField());
        QCOMPARE(search->role(), QAccessible::EditableText);
        // The search field reads as editable text with a name.
        QCOMPARE(search->text(QAccessible::Name), u"Search by name or label"_s);
        QAccessibleInterface *listView = QAccessible::queryAccessibleInterface(list());
        // The list is named after its tab.
        QCOMPARE(listView->text(QAccessible::Name), u"Preset Manage"_s);

        openOn(FileManageEnum::irManage);
        QAccessibleInterface *empty = QAccessible::queryAccessibleInterface(row(1));
        // An empty slot reads as its label and "(empty)".
        QCOMPARE(empty->text(QAccessible::Name), u"02 (empty)"_s);
        // Slot rows are not checkable.
        QVERIFY(!empty->state().checkable);
    }

    void newTextsAreInChinese()
    {
        // Chinese texts are loaded before the page is made.
        ZkLocalizations::load(u"zh"_s);
        // English is loaded again however the test ends.
        const auto back = qScopeGuard([] { ZkLocalizations::load(u"en"_s); });
        // A page made now speaks Chinese: the empty slot, the search and the status.
        auto *page = new FileManagePage(_rig->data.get(), _rig->modules.get(), _window.get());
        // The extra page is deleted at the end of the test.
        const auto gone = qScopeGuard([page] { delete page; });
        QCOMPARE(page->searchField()->placeholderText(), u"按名称或编号搜索"_s);
        QVERIFY(page->statusLine()->text().endsWith(u"已选择 0 个"_s));
        // Switched directly, without a click on the guide.
        page->changeTab(FileManageEnum::irManage);
        QVERIFY(waitUntil([&] { return page->list()->rowCount() == 5; }));
        QCOMPARE(page->list()->row(1)->shownName(), u"（空）"_s);
    }

    // ---- the list follows the device ----------------------------------------------------

    void aNameChangedOnTheDeviceShows()
    {
        clickRow(4);
        // The name changes on the device, not through the page.
        _sim.renamePresetOnDevice(cinderDeck, 4, "Fresh");
        QVERIFY(waitUntil([&] { return row(4)->name() == u"Fresh"_s; }));
        // The selection survives the refresh.
        QCOMPARE(shownSelection(), QList<int> {4});
    }
};

// Expands to the test binary's entry point for this class.
BREVANE_TEST_MAIN(TestFileManage)

} // namespace tst_file_manage

#include "tst_file_manage.moc"
