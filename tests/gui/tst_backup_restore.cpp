// Backup and restore from the window's menu against a simulated "Cinder Deck":
// the backup behind its progress dialog (and its Cancel), the list of backups,
// a partial restore of ticked presets, "Retry failed", and a damaged backup
// refused before anything is sent. Pickers and progress go through the scripted
// UI host; the restore dialog is a real widget clicked with the mouse.
#include "test_main.h"

#include "../core/backup_fixture.h"

#include "backup/device_backup.h"
#include "pages/backup/backup_actions.h"
#include "pages/backup/restore_dialog.h"
#include "pages/home/home_menu_widget.h"
#include "resource/localizations.h"
#include "test_files.h"
#include "usb_tools/device_commands.h"
#include "utils/sp_utils.h"
#include "wav_builder.h"
#include "widget/progress_panel.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_text.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace tst_backup_restore {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

constexpr const char *cinderDeck = "Cinder Deck";
// A backup, a comparison or a restore reads or writes every preset: in the
// sanitizer build on a busy machine that takes longer than the usual wait.
constexpr int wholeDeviceMs = 60000;

} // namespace

class TestBackupRestore : public BackupFixture
{
    Q_OBJECT

private:
    // Owns the whole test window: the menu and the navigator are created as its children, so
    // resetting it in cleanup deletes both.
    std::unique_ptr<QWidget> _window;
    // Set in init and left dangling after cleanup resets the window, so it is only valid inside a
    // test slot.
    RootNavigator *_navigator = nullptr;
    HomeMenuWidget *_menu = nullptr;

    // Looks the action up by its objectName among the menu's child actions. When it is missing,
    // QVERIFY2 records the failure and returns from this helper only, so the calling test goes on.
    void trigger(const QString &entry)
    {
        QAction *action = _menu->menu()->findChild<QAction *>(entry);
        QVERIFY2(action, qPrintable(entry));
        action->trigger();
    }

    // Answers the navigator's top route content only when it is a RestoreDialog, otherwise null.
    // Tests use null to see that the dialog has closed.
    RestoreDialog *dialog() const
    {
        NavigatorRoute *route = _navigator->topRoute();
        return route ? qobject_cast<RestoreDialog *>(route->content()) : nullptr;
    }

    // Backs up through the menu and answers the backup's folder.
    QString backUpFromTheMenu()
    {
        // The toast count is taken first so the wait looks for a new toast rather than one left
        // over from an earlier step.
        const qsizetype toasts = _ui->toasts.size();
        trigger(u"menuBackUp"_s);
        if (!waitUntil([&] { return _ui->toasts.size() > toasts; }, wholeDeviceMs))
            return {};
        // Answers an empty string on timeout, or when the folder does not list exactly one backup,
        // so callers must start from an empty backups folder.
        const QList<DeviceBackup::ListedBackup> listed = DeviceBackup::list(_dir->path());
        return listed.size() == 1 ? listed.first().folder : QString();
    }

    // Opens the restore dialog from the menu, chooses the newest backup and waits
    // for the comparison with the device.
    RestoreDialog *openAndCompare()
    {
        // Answers null when no dialog opened, it lists no backups, or Next is disabled. Otherwise
        // it clicks Next and waits until the dialog stops being busy, whatever stage it then
        // shows.
        trigger(u"menuRestore"_s);
        RestoreDialog *shown = dialog();
        if (!shown || shown->backupRows().isEmpty() || !shown->nextButton()->isEnabled())
            return nullptr;
        QTest::mouseClick(shown->nextButton(), Qt::LeftButton);
        if (!waitUntil([&] { return !shown->isBusy(); }, wholeDeviceMs))
            return nullptr;
        return shown;
    }

    // Both helpers drop a leading 4 bytes, and backupContent also drops the file header first.
    // This leaves matching byte ranges that can be compared directly.
    QByteArray storedContent(int position) { return storedPayload(cinderDeck, position).sliced(4); }

    QByteArray backupContent(const QString &folder, int position)
    {
        // The manifest comes from the first backup listed in _dir, not from folder, so folder must
        // be that same backup for the file name to be right.
        const BackupManifest::Manifest manifest = DeviceBackup::list(_dir->path()).first().manifest;
        return TestFiles::readAll(folder + u'/' + manifest.presets[position].file)
            .sliced(PrstFile::headerSize + 4);
    }

    // Preset transfers both ways: the requests that read a preset and the writes.
    int presetTransfers() { return _sim.requestCount(DeviceCommand::presetTransfer); }

    // Matches on the tile's "label" property, such as "P04" or "ir:02", and answers null when no
    // tile carries it.
    StCheckBoxListTile *tile(RestoreDialog *shown, const QString &label)
    {
        for (StCheckBoxListTile *t : shown->presetTiles())
            if (t->property("label").toString() == label)
                return t;
        return nullptr;
    }

private Q_SLOTS:
    // Runs once before all tests: the fixture data must load, and preferences are initialised
    // before any backup folder is stored.
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        PreferenceUtils::init();
    }

    // Order matters here. The fixture is set up, backups are pointed at its temporary folder, and
    // the model is connected before the window is built. The navigator is then made current so the
    // restore dialog opens on it. Waiting for exposure lets the later mouse clicks reach real,
    // visible widgets.
    void init()
    {
        QVERIFY(setUp());
        BackupActions::storeBackupsFolder(_dir->path());
        QVERIFY(connectModel(cinderDeck));
        _window = std::make_unique<QWidget>();
        _window->resize(950, 740);
        auto *layout = new QVBoxLayout(_window.get());
        _menu = new HomeMenuWidget(_window.get());
        layout->addWidget(_menu);
        _navigator = new RootNavigator(_window.get());
        RootNavigator::setCurrent(_navigator);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // The current navigator is cleared before the window that owns it is destroyed. Preferences
    // are cleared so that a folder chosen by one test is not the starting folder of the next.
    void cleanup()
    {
        RootNavigator::setCurrent(nullptr);
        _window.reset();
        PreferenceUtils::store().clear();
        QVERIFY(tearDown());
    }

    // The device has 100 presets, so the last progress update reads 100/100. Every update carried
    // a Cancel callback, and progressOpen back at zero means the progress was closed.
    void backupFromTheMenuIsListedForRestore()
    {
        const QString folder = backUpFromTheMenu();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(_ui->toasts.last().second, ToastMessageType::success);
        QCOMPARE(_ui->lastToast(), u"Backup saved: "_s + QFileInfo(folder).fileName());
        // The progress counted the presets and offered Cancel throughout.
        QVERIFY(!_ui->progressUpdates.isEmpty());
        QCOMPARE(_ui->progressUpdates.last().countText, u"100/100"_s);
        for (const ProgressInfo &info : std::as_const(_ui->progressUpdates))
            QVERIFY(info.cancel);
        QCOMPARE(_ui->progressOpen, 0);

        // With exactly one backup the dialog starts on the backups stage with that row already
        // ticked. The first line is the manifest's creation time in local time.
        trigger(u"menuRestore"_s);
        RestoreDialog *shown = dialog();
        QVERIFY(shown);
        QCOMPARE(shown->stage(), RestoreDialog::Stage::backups);
        QCOMPARE(shown->backupRows().size(), 1);
        BackupRow *row = shown->backupRows().first();
        QVERIFY(row->isChecked());
        const BackupManifest::Manifest &manifest = row->backup().manifest;
        QCOMPARE(row->firstLine(),
                 manifest.created.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(row->secondLine(),
                 u"Cinder Deck ("_s + manifest.model + u")  \u00b7  Firmware "_s + manifest.firmware
                     + u"  \u00b7  100 presets"_s);
        QVERIFY(!manifest.firmware.isEmpty());
        QVERIFY(shown->emptyText().isEmpty());
        QVERIFY(shown->nextButton()->isEnabled());
    }

    // The connection lives as long as context, so it ends when the test returns. The callback
    // cancels as soon as progress reports 3/100.
    void cancelledBackupLeavesNothing()
    {
        QObject context;
        connect(_ui.get(), &ScriptedUiHost::progressChanged, &context, [this] {
            const ProgressInfo info = _ui->progressUpdates.last();
            if (info.countText == u"3/100"_s && info.cancel)
                info.cancel();
        });
        trigger(u"menuBackUp"_s);
        QVERIFY(waitUntil([&] { return !_ui->toasts.isEmpty(); }, wholeDeviceMs));
        QCOMPARE(_ui->lastToast(), u"Backup cancelled; nothing was kept"_s);
        // Hidden entries are counted too, so not even a partial or temporary file may remain in
        // the backups folder.
        QCOMPARE(QDir(_dir->path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 0);
        QCOMPARE(_ui->progressOpen, 0);
    }

    // Clicking twice must call the Cancel callback once and leave the button disabled.
    void progressPanelCancelsOnce()
    {
        int calls = 0;
        ProgressPanel panel({u"Back Up Device"_s, u"Writing"_s, 0.5, u"1/2"_s, [&calls] {
                                 ++calls;
                             }});
        panel.show();
        QVERIFY(panel.cancelButton()->isVisible());
        QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
        QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
        QCOMPARE(calls, 1);
        QVERIFY(!panel.cancelButton()->isEnabled());
        // A workflow that cannot stop shows no Cancel.
        panel.setInfo({u"Import"_s, u"Sending"_s, 0.5, u"1/2"_s});
        QVERIFY(!panel.cancelButton()->isVisible());
    }

    void partialRestoreSendsOnlyTheTickedChangedPresets()
    {
        const QString folder = backUpFromTheMenu();
        QVERIFY(!folder.isEmpty());
        // Positions are zero based and labels one based: positions 1, 3 and 5 show up as P02, P04
        // and P06.
        _sim.renamePresetOnDevice(cinderDeck, 1, "Renamed One");
        _sim.renamePresetOnDevice(cinderDeck, 3, "Renamed Two");
        _sim.renamePresetOnDevice(cinderDeck, 5, "Renamed Three");
        // P04's renamed content is kept so the test can later check that the unticked preset was
        // left alone.
        const QByteArray renamedTwo = storedContent(3);

        const int before = presetTransfers();
        RestoreDialog *shown = openAndCompare();
        QVERIFY(shown);
        QCOMPARE(shown->stage(), RestoreDialog::Stage::presets);
        // Comparing reads every preset and writes none.
        QCOMPARE(presetTransfers() - before, 100);
        QCOMPARE(storedContent(3), renamedTwo);
        QCOMPARE(shown->changedLabels(), (QStringList {u"P02"_s, u"P04"_s, u"P06"_s}));
        QCOMPARE(shown->tickedLabels(), shown->changedLabels());
        QCOMPARE(shown->presetTiles().size(), 100);
        QCOMPARE(shown->presetsLine(), u"3 of 100 presets differ from the device and are ticked"_s);
        QVERIFY(tile(shown, u"P04"_s)
                    ->title()
                    ->text()
                    .endsWith(u"\u00b7  changed (now \u201cRenamed Two\u201d)"_s));
        QCOMPARE(tile(shown, u"P01"_s)->objectName(), u"presetTile"_s);

        // P04 is left as it is now, P01 (unchanged) is ticked as well.
        QTest::mouseClick(tile(shown, u"P04"_s), Qt::LeftButton);
        QTest::mouseClick(tile(shown, u"P01"_s), Qt::LeftButton);
        QCOMPARE(shown->tickedLabels(), (QStringList {u"P01"_s, u"P02"_s, u"P06"_s}));
        const int compared = presetTransfers();
        QTest::mouseClick(shown->restoreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return shown->stage() == RestoreDialog::Stage::summary; }, wholeDeviceMs));

        // The three ticked presets read again, and the two that differ sent.
        QCOMPARE(presetTransfers() - compared, 3 + 2);
        QCOMPARE(storedContent(1), backupContent(folder, 1));
        QCOMPARE(storedContent(5), backupContent(folder, 5));
        QCOMPARE(storedContent(3), renamedTwo);
        QVERIFY(shown->summaryText().contains(u"Restored: P02, P06"_s));
        QVERIFY(shown->summaryText().contains(u"Unchanged: 1 presets"_s));
        QVERIFY(!shown->retryButton()->isVisible());
        QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
        // Close removes the dialog's route, so dialog() answers null again.
        QVERIFY(waitUntil([&] { return !dialog(); }, wholeDeviceMs));
    }

    // An IR slot whose file the backup keeps is listed after the presets,
    // ticked, and put back with them.
    void aSlotWithItsFileInTheBackupIsTickedAndRestored()
    {
        const QString folder = backUpFromTheMenu();
        QVERIFY(!folder.isEmpty());
        // According to the simulator, the first member of the pair is true while the slot is
        // empty. After the restore the test expects false together with the name.
        QVERIFY(_sim.storedSlot(cinderDeck, 4, 1).first); // IR slot 02 is empty
        // The backup as one made after "MyCab" was imported into IR slot 02.
        QVERIFY(QDir(folder).mkpath(u"sources"_s));
        // Slot files sit in a "sources" subfolder of the backup, named after the slot number and
        // the IR name.
        QVERIFY(TestFiles::writeFile(folder + u"/sources/IR 02 - MyCab.wav"_s,
                                     WavBuilder::mono24(WavBuilder::ramp(100, 77))));
        const QString manifestPath = folder + u"/backup.json"_s;
        BackupManifest::Manifest manifest =
            *BackupManifest::read(TestFiles::readAll(manifestPath)).manifest;
        QVERIFY(manifest.irSlots.size() > 1);
        // Entry 1 of irSlots describes IR slot 02. Rewriting it and saving the manifest makes the
        // backup claim a MyCab file for that slot.
        manifest.irSlots[1] = {2, u"MyCab"_s, true};
        QVERIFY(TestFiles::writeFile(manifestPath, BackupManifest::write(manifest)));

        RestoreDialog *shown = openAndCompare();
        QVERIFY(shown);
        QCOMPARE(shown->stage(), RestoreDialog::Stage::presets);
        // No preset was changed, so the slot is the only difference. It is listed under an "ir:"
        // label and ticked by default.
        QCOMPARE(shown->changedLabels(), QStringList {u"ir:02"_s});
        QCOMPARE(shown->tickedLabels(), QStringList {u"ir:02"_s});
        StCheckBoxListTile *slot = tile(shown, u"ir:02"_s);
        QVERIFY(slot);
        QCOMPARE(slot->title()->text(), u"IR slot 02 MyCab  \u00b7  changed (now (empty))"_s);
        QVERIFY2(shown->presetsLine().contains(u"1 IR and clone slots differ"_s),
                 qPrintable(shown->presetsLine()));

        QTest::mouseClick(shown->restoreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return shown->stage() == RestoreDialog::Stage::summary; }, wholeDeviceMs));
        QVERIFY2(shown->summaryText().contains(u"Restored: ir:02"_s),
                 qPrintable(shown->summaryText()));
        // Both the slot's name and its IR block on the device must be filled after the restore.
        QCOMPARE(_sim.storedSlot(cinderDeck, 4, 1), (std::pair<bool, QString> {false, u"MyCab"_s}));
        QVERIFY(!_sim.storedIrBlock(cinderDeck, 1).isEmpty());
    }

    void retryFailedRestoresWhatFailed()
    {
        const QString folder = backUpFromTheMenu();
        QVERIFY(!folder.isEmpty());
        _sim.renamePresetOnDevice(cinderDeck, 1, "Renamed One");
        _sim.renamePresetOnDevice(cinderDeck, 3, "Renamed Two");
        RestoreDialog *shown = openAndCompare();
        QVERIFY(shown);
        // The first write never reaches the device.
        QObject context;
        // While the first of the two writes is in progress (1/2), one preset transfer is dropped.
        // P02 fails with no acknowledgement, while P04 still goes through.
        connect(_ui.get(), &ScriptedUiHost::progressChanged, &context, [this] {
            if (_ui->progressUpdates.last().countText == u"1/2"_s)
                _sim.loseRequest(DeviceCommand::presetTransfer, 1);
        });
        QTest::mouseClick(shown->restoreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return shown->stage() == RestoreDialog::Stage::summary; }, wholeDeviceMs));
        context.disconnect();
        QVERIFY(shown->summaryText().contains(u"P02: the device did not acknowledge it"_s));
        QVERIFY(shown->summaryText().contains(u"Restored: P04"_s));
        QVERIFY(shown->retryButton()->isVisible());
        // The failed preset still differs from the backup after the first run.
        QVERIFY(storedContent(1) != backupContent(folder, 1));

        const int before = presetTransfers();
        // Retry handles only what failed: one read of P02 and one write, which leaves both renamed
        // presets matching the backup.
        QTest::mouseClick(shown->retryButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !shown->isBusy() && !shown->retryButton()->isVisible(); }, wholeDeviceMs));
        QCOMPARE(presetTransfers() - before, 1 + 1); // read again, then sent
        QVERIFY(shown->summaryText().contains(u"Restored: P02"_s));
        for (const int p : {1, 3})
            QCOMPARE(storedContent(p), backupContent(folder, p));
    }

    void damagedBackupIsRefusedWithNothingSent()
    {
        const QString folder = backUpFromTheMenu();
        QVERIFY(!folder.isEmpty());
        const BackupManifest::Manifest manifest = DeviceBackup::list(_dir->path()).first().manifest;
        const QString file = folder + u'/' + manifest.presets[7].file;
        QByteArray bytes = TestFiles::readAll(file);
        // Flipping the lowest bit of the last byte of preset file 7 damages it without changing
        // the file's size.
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
        QVERIFY(TestFiles::writeFile(file, bytes));

        const int before = _sim.requestCount(-1);
        const int transfers = presetTransfers();
        RestoreDialog *shown = openAndCompare();
        QVERIFY(shown);
        // The damage is found right after Next, so openAndCompare lands directly on the summary,
        // and the summary names the damaged file.
        QCOMPARE(shown->stage(), RestoreDialog::Stage::summary);
        QVERIFY(shown->summaryText().startsWith(
            u"This backup cannot be restored; nothing was sent:"_s));
        QVERIFY(shown->summaryText().contains(manifest.presets[7].file));
        // Only the three lists were asked for.
        QCOMPARE(_sim.requestCount(-1) - before, 3);
        // No preset was read or written.
        QCOMPARE(presetTransfers(), transfers);
    }

    void anotherFolderIsChosenAndRemembered()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        trigger(u"menuRestore"_s);
        RestoreDialog *shown = dialog();
        QVERIFY(shown);
        // The fixture's folder is empty at this point, so the dialog shows the empty text and Next
        // stays disabled.
        QCOMPARE(shown->emptyText(), u"No backups found in this folder"_s);
        QVERIFY(!shown->nextButton()->isEnabled());

        // The scripted host answers the next folder picker with this path, and clicking Change
        // folder takes it.
        _ui->folderAnswers.enqueue(other.path());
        QTest::mouseClick(shown->changeFolderButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return shown->folder() == other.path() && !shown->isBusy(); }, wholeDeviceMs));
        // The chosen folder is also stored as the backups folder, which is why the next backup
        // from the menu lands there.
        QCOMPARE(BackupActions::backupsFolder(), other.path());
        // The next backup goes there.
        const qsizetype toasts = _ui->toasts.size();
        trigger(u"menuBackUp"_s);
        QVERIFY(waitUntil([&] { return _ui->toasts.size() > toasts; }, wholeDeviceMs));
        QCOMPARE(DeviceBackup::list(other.path()).size(), 1);
        // The dialog does not reread by itself, so reloadBackups is needed before the new backup
        // appears as a row.
        shown->reloadBackups();
        QCOMPARE(shown->backupRows().size(), 1);
    }

    void withoutADeviceNothingOpens()
    {
        _sim.unplug(cinderDeck);
        // The menu actions must run only after the device manager has dropped the device, not
        // while the unplug is still on its way.
        QVERIFY(waitUntil([] { return !ZkDeviceManager::instance().getCurrentDevice(); }, wholeDeviceMs));
        trigger(u"menuBackUp"_s);
        trigger(u"menuRestore"_s);
        // After the bus is flushed, each of the two actions has left one Not Connected toast.
        // Neither opened a dialog or wrote a file.
        QVERIFY(flushBus());
        QCOMPARE(_ui->toasts.size(), 2);
        QCOMPARE(_ui->lastToast(), u"Not Connected"_s);
        QVERIFY(!dialog());
        QCOMPARE(QDir(_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    }
};

BREVANE_TEST_MAIN(TestBackupRestore)

} // namespace tst_backup_restore

#include "tst_backup_restore.moc"
