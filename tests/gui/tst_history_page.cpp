// The history page and the toast's "Undo" with real widgets over a simulated
// device: the guide entry opens the page, the operations show newest first and
// expand to their entries, a row's "Undo" puts the device back, and the success
// toast after an import offers "Undo" that does the same.
#include "test_main.h"

#include "../core/data_fixture.h"

#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "history/history_recorder.h"
#include "irs/import_ir_helper.h"
#include "pages/file_manage/file_manage_actions.h"
#include "pages/file_manage/file_manage_guide_widget.h"
#include "pages/history/history_actions.h"
#include "pages/history/history_page.h"
#include "resource/localizations.h"
#include "runtime/durations.h"
#include "style/app_style.h"
#include "wav_builder.h"
#include "widget/app_ui_host.h"
#include "widget/st_text.h"
#include "widget/toast.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace tst_history_page {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

// The device name the fixture's sim knows; it goes to Rig::connect and to every stored-state query
// below.
const char *const port = "Cinder Deck";

} // namespace

// Each test builds a window with the file-manage guide and an AppUiHost whose toasts offer Undo,
// over a rig connected to the sim with preset, IR and clone lists fetched. The history database is
// a fresh file per test, so recorded(n) counts only this test's operations.
class TestHistoryPage : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    // Declared after _fixture because members are initialised in declaration order; placed above
    // it, this reference would bind to a fixture not yet constructed.
    SimControl &_sim = _fixture.sim;
    // Reset in cleanup() after the window, so no widget outlives the data it shows.
    std::unique_ptr<Rig> _rig;
    std::unique_ptr<QWidget> _window;
    AppUiHost *_host = nullptr;
    // The guide is created with _window as its parent and dies with it; neither pointer is
    // cleared, so both are valid only between init() and cleanup().
    FileManageGuideWidget *_guide = nullptr;
    std::unique_ptr<QTemporaryDir> _dir;

    // Finds the page by object name among the window's children; it is null when the guide entry
    // did not open the page inside this window.
    HistoryPage *openedPage() { return _window->findChild<HistoryPage *>(u"historyPage"_s); }

    // Polls until the history lists exactly count operations, waiting for pending writes before
    // each read so an operation still being written is counted; an extra operation makes the wait
    // fail as surely as a missing one.
    bool recorded(int count)
    {
        return waitUntil([count] {
            HistoryRecorder::instance().waitForWrites();
            return QCoro::waitFor(HistoryRecorder::instance().list()).size() == count;
        });
    }

private Q_SLOTS:
    // Loads the fixture once, failing with its error text, and loads the English strings every
    // text comparison below relies on.
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        ZkLocalizations::load(u"en"_s);
    }

    // The history path is set before any change is made. The rig waits for the user IR fxids and
    // the three lists, and offerUndoOnToasts hooks the host before any test shows a toast.
    void init()
    {
        _fixture.init();
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        HistoryRecorder::instance().setPath(_dir->filePath(u"history.sqlite"_s));
        _rig = std::make_unique<Rig>();
        QVERIFY(_rig->connect(_sim, port));
        QVERIFY(waitUntil([this] { return !_rig->modules->userIrFxids.isEmpty(); }));
        QVERIFY(_rig->fetch(DeviceCommand::presetList) && _rig->fetch(DeviceCommand::irList)
                && _rig->fetch(DeviceCommand::cloneList));
        _window = std::make_unique<QWidget>();
        _window->resize(950, 740);
        auto *layout = new QVBoxLayout(_window.get());
        _guide = new FileManageGuideWidget({}, _window.get());
        layout->addWidget(_guide);
        _host = AppUiHost::install(_window.get());
        HistoryActions::offerUndoOnToasts(_host);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Pending history writes are awaited before the path is cleared, so no write is still in
    // flight when the next test points the recorder at a new file.
    void cleanup()
    {
        _window.reset();
        _rig.reset();
        HistoryRecorder::instance().waitForWrites();
        HistoryRecorder::instance().setPath({});
        QVERIFY(_fixture.cleanup());
    }

    // Two renames are made and the page is opened from the guide entry. Row 0 is the later rename:
    // renamePreset(3) shows as "P04", while renamePreset(2) shows as "P03" in the older row's
    // entry, with the old and new names.
    void theGuideEntryOpensTheHistoryNewestFirst()
    {
        const QString original = _sim.storedPresetName(port, 2);
        _rig->data->renamePreset(2, u"First"_s);
        _rig->data->renamePreset(3, u"Second"_s);
        QVERIFY(recorded(2));

        auto *entry = _guide->findChild<QAbstractButton *>(u"historyGuideItem"_s);
        QVERIFY(entry);
        QCOMPARE(entry->text(), u"History"_s);
        QTest::mouseClick(entry, Qt::LeftButton);
        HistoryPage *page = openedPage();
        QVERIFY(page);
        QVERIFY(waitUntil([page] { return page->isLoaded(); }));
        QTreeWidget *list = page->list();
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY2(list->topLevelItem(0)->text(2).contains(u"P04"_s),
                 qPrintable(list->topLevelItem(0)->text(2)));
        QVERIFY(list->topLevelItem(0)->text(2).startsWith(u"Preset rename"_s));
        QCOMPARE(list->topLevelItem(0)->text(1), QString::fromLatin1(port));
        QCOMPARE(list->topLevelItem(0)->text(3), u"1"_s);

        QTreeWidgetItem *older = list->topLevelItem(1);
        older->setExpanded(true);
        QVERIFY(waitUntil([older] { return older->childCount() == 1; }));
        QCOMPARE(older->child(0)->text(2), u"P03: "_s + original + u" → First"_s);

        // "Undo" of the older row: the device gets its name back, and the undo
        // shows at the top.
        const QRect cell = list->visualItemRect(older);
        // Column 4 holds the Undo link (rowsThatCannotBeUndoneSayWhy reads "Undone" there); the
        // click lands 10 px into that column on the older row's vertical centre.
        const int x = list->header()->sectionViewportPosition(4) + 10;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
        QVERIFY(
            waitUntil([this, &original] { return _sim.storedPresetName(port, 2) == original; }));
        // The undo is itself recorded, so the list grows to three rows with the undo newest.
        QVERIFY(waitUntil(
            [page] { return page->isLoaded() && page->list()->topLevelItemCount() == 3; }));
        QVERIFY(page->list()->topLevelItem(0)->text(2).startsWith(u"Undo"_s));
    }

    void theSuccessToastOffersUndo()
    {
        QList<qint64> samples;
        // For i = 1: 7919 % 20000 = 7919, so the sample is (7919 − 10000) × 100 = −208100; every
        // value lies between −1,000,000 and 999,900.
        for (int i = 0; i < 700; ++i)
            samples << ((i * 7919) % 20000 - 10000) * 100;
        using namespace WavBuilder;
        const QString wav = _dir->filePath(u"Room.wav"_s);
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("data", pcm(samples, 3))}));
        file.close();
        // first is true while IR slot 1 is empty; after the import it is false, and the Undo must
        // make it true again.
        QVERIFY(_sim.storedSlot(port, kindIrs, 1).first); // empty before

        const ImportIrResult result = QCoro::waitFor(ImportIRHelper::importPicked(
            ImportIRHelper::readIrFiles({wav}), _rig->modules->userIrFxids.value(1), 1));
        QVERIFY(result.success);
        // The Undo comes once the history has written the operation, which on a
        // busy machine takes longer than the shortened toast lives.
        Durations::Override longToast;
        longToast->toast = Durations::ms(60000);
        FileManageActions::showOutcome(result.message, result.success);
        // A QPointer, so a toast that expires and is deleted reads as null instead of dangling;
        // the wait ends either way, and the next QVERIFY tells which happened.
        const QPointer<ToastWidget> toast = _host->toasts()->currentToast();
        QVERIFY(toast);
        QVERIFY(waitUntil([&toast] { return !toast || toast->actionButton() != nullptr; }));
        QVERIFY(toast);
        QAbstractButton *undo = toast->actionButton();
        QCOMPARE(undo->text(), u"Undo"_s);
        QVERIFY(!_sim.storedSlot(port, kindIrs, 1).first);

        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY(waitUntil([this] { return _sim.storedSlot(port, kindIrs, 1).first; }));
        // After the undo the slot is empty again and the host shows a new "Undo success" toast.
        QVERIFY(waitUntil([this] {
            return _host->toasts()->currentToast()
                && _host->toasts()->currentToast()->textElement()->text() == u"Undo success"_s;
        }));
    }

    // A history that cannot be opened is no empty history: the page names it
    // and why, and a change made meanwhile says it is not recorded.
    void aHistoryThatCannotBeOpenedIsSaid()
    {
        const QString path = _dir->filePath(u"history.sqlite"_s);
        // A directory made at the database's own path keeps the recorder from opening it; the
        // rename that follows must then raise a toast saying it is not in the history.
        QVERIFY(QDir().mkpath(path));
        _rig->data->renamePreset(5, u"Other"_s);
        HistoryRecorder::instance().waitForWrites();
        QVERIFY(waitUntil([this] {
            ToastWidget *toast = _host->toasts()->currentToast();
            return toast && toast->textElement()->text().contains(u"not in the history"_s);
        }));
        HistoryPage *page = HistoryPage::open();
        QVERIFY(page);
        QVERIFY(waitUntil([page] { return page->isLoaded(); }));
        auto *said = page->findChild<StText *>(u"historyEmpty"_s);
        QVERIFY(said && said->isVisible());
        // The page's empty-state text must say the history cannot be opened and name the exact
        // path, not just show an empty list.
        QVERIFY2(said->text().contains(u"cannot be opened"_s) && said->text().contains(path),
                 qPrintable(said->text()));
        QCOMPARE(page->list()->topLevelItemCount(), 0);
    }

    // A batch stopped before it finished shows as such.
    void aStoppedOperationShowsAsSuch()
    {
        // Only start() is awaited and the batch is never finished, so the one row the page lists
        // must be marked as stopped.
        HistoryHooks::PresetBatch batch(HistoryKind::restore, {2}, {{1, 2, 3, 4}}, {{1, 2, 3, 5}});
        QCoro::waitFor(batch.start());
        HistoryPage *page = HistoryPage::open();
        QVERIFY(page);
        QVERIFY(waitUntil([page] { return page->isLoaded(); }));
        QCOMPARE(page->list()->topLevelItemCount(), 1);
        QVERIFY2(page->list()->topLevelItem(0)->text(2).contains(u"(stopped before it finished)"_s),
                 qPrintable(page->list()->topLevelItem(0)->text(2)));
    }

    // A clone this program did not put there cannot come back once deleted: its
    // toast offers no "Undo" that would fail.
    void aDeleteThatCannotBeUndoneOffersNothing()
    {
        QVERIFY(!_rig->data->soundCloneList().value(0).isEmpty);
        // The toast is up before the delete is recorded, as after an import, so the missing Undo
        // button comes from what was recorded, not from a missing toast.
        ExString::showSuccessToast(u"Delete success"_s);
        _rig->data->deleteSC({_rig->modules->cloneFxids.value(0)}, {0});
        QVERIFY(recorded(1));
        QVERIFY(flushBus());
        QVERIFY(_host->toasts()->currentToast());
        QVERIFY(!_host->toasts()->currentToast()->actionButton());
    }

    // Rows that cannot be undone, or were undone already, keep a grey "Undo"
    // with the reason, and neither a click nor a key undoes them.
    void rowsThatCannotBeUndoneSayWhy()
    {
        // Builds three operations: a rename, its undo and a clone delete. The page then lists them
        // newest first, and the undo row is the only one left undoable, in accent colour with no
        // reason text.
        const QString original = _sim.storedPresetName(port, 2);
        _rig->data->renamePreset(2, u"First"_s);
        QVERIFY(recorded(1));
        const qint64 rename = QCoro::waitFor(HistoryRecorder::instance().list()).first().id;
        QVERIFY(QCoro::waitFor(HistoryActions::undo(rename)));
        QVERIFY(recorded(2));
        _rig->data->deleteSC({_rig->modules->cloneFxids.value(0)}, {0});
        QVERIFY(recorded(3));

        HistoryPage *page = HistoryPage::open();
        QVERIFY(page);
        QVERIFY(waitUntil([page] { return page->isLoaded(); }));
        QTreeWidget *list = page->list();
        // Newest first: the delete, the undo, the rename.
        QVERIFY(waitUntil([page] { return !page->undoBlock(0).isEmpty(); }));
        QVERIFY2(page->undoBlock(0).contains(u"Clone 01"_s), qPrintable(page->undoBlock(0)));
        QVERIFY(page->undoBlock(1).isEmpty());
        QCOMPARE(page->undoBlock(2), u"This operation has been undone"_s);
        QCOMPARE(list->topLevelItem(2)->text(4), u"Undone"_s);
        QCOMPARE(list->topLevelItem(1)->foreground(4).color(), AppStyle::accent());
        // The delete row and the undone rename are grey, and each tooltip repeats the reason the
        // row cannot be undone.
        for (const int row : {0, 2}) {
            QCOMPARE(list->topLevelItem(row)->foreground(4).color(), AppStyle::grey());
            QCOMPARE(list->topLevelItem(row)->toolTip(4), page->undoBlock(row));
        }

        // A click on a grey link and Enter on its row change nothing.
        const QRect cell = list->visualItemRect(list->topLevelItem(2));
        const int x = list->header()->sectionViewportPosition(4) + 10;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(2));
        // Enter on the grey row, after the click, must add no operation and leave the name as the
        // earlier undo restored it; the toast gives the reason instead.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(flushBus());
        HistoryRecorder::instance().waitForWrites();
        QCOMPARE(QCoro::waitFor(HistoryRecorder::instance().list()).size(), 3);
        QCOMPARE(_sim.storedPresetName(port, 2), original);
        // The keyboard user hears why.
        QVERIFY(_host->toasts()->currentToast());
        QCOMPARE(_host->toasts()->currentToast()->textElement()->text(),
                 u"This operation has been undone"_s);
    }

    void keysOnARowUndoIt_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    // Each key, pressed on the focused current row (the only rename), undoes it: the name comes
    // back and the undo adds a second row.
    void keysOnARowUndoIt()
    {
        QFETCH(int, key);
        const QString original = _sim.storedPresetName(port, 2);
        _rig->data->renamePreset(2, u"Keyed"_s);
        QVERIFY(recorded(1));
        HistoryPage *page = HistoryPage::open();
        QVERIFY(page);
        QVERIFY(waitUntil([page] { return page->isLoaded(); }));
        QTreeWidget *list = page->list();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key(key));
        QVERIFY(
            waitUntil([this, &original] { return _sim.storedPresetName(port, 2) == original; }));
        QVERIFY(waitUntil(
            [page] { return page->isLoaded() && page->list()->topLevelItemCount() == 2; }));
    }

    // A warning toast is up while an operation is recorded, yet it gains no Undo button; only
    // success toasts are offered one.
    void aWarningToastOffersNothing()
    {
        ExString::showWarningToast(u"Import fail"_s);
        _rig->data->renamePreset(5, u"Other"_s);
        QVERIFY(recorded(1));
        QVERIFY(flushBus());
        QVERIFY(_host->toasts()->currentToast());
        QVERIFY(!_host->toasts()->currentToast()->actionButton());
    }
};

BREVANE_TEST_MAIN(TestHistoryPage)

} // namespace tst_history_page

#include "tst_history_page.moc"
