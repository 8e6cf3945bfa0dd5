/*
 * Runs the window's whole-device backup and restore entries. It picks the backups folder from the
 * preferences store and checks that a device with file management is connected. For a backup it
 * drives DeviceBackup and reports the outcome in toasts. backUpDevice reads the device's lists
 * before it backs up. A file-scope flag, cleared by a guard object on every exit, keeps a second
 * backup from starting while one is in flight.
 */
#include "backup_actions.h"

#include "backup/device_backup.h"
#include "extension/ex_string.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"
#include "restore_dialog.h"
#include "usb_tools/ZkDeviceManager.h"
#include "utils/sp_utils.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

constexpr const char16_t *backupFolderKey = u"backup_folder";

// Set for the whole run of backUpDevice; a call that finds it set returns false at once.
bool backupRunning = false;

} // namespace

QString BackupActions::backupsFolder()
{
    const QString stored =
        PreferenceUtils::store().value(QString::fromUtf16(backupFolderKey)).toString();
    // A chosen folder that has gone away falls back to the default one.
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return DeviceBackup::defaultParent();
}

void BackupActions::storeBackupsFolder(const QString &folder)
{
    PreferenceUtils::store().setValue(QString::fromUtf16(backupFolderKey), folder);
}

bool BackupActions::deviceReady()
{
    const DeviceDataProvider *data = DeviceDataProvider::current();
    // A device counts as connected only when the data provider exists and has a firmware version
    // for it.
    if (!ZkDeviceManager::instance().getCurrentDevice() || !data
        || data->globalModel().firmWareVersion.isEmpty()) {
        ExString::showWarningToast(tr(u"Not Connected"));
        return false;
    }
    // The lists a backup reads and a restore writes are those of file management.
    if (!data->fileManageOffered()) {
        ExString::showWarningToast(
            tr(u"This firmware does not offer file management: update the firmware first"));
        return false;
    }
    return true;
}

QCoro::Task<bool> BackupActions::backUpDevice()
{
    // The running check comes before deviceReady, so a second request while one runs shows no
    // toast at all.
    if (backupRunning || !deviceReady())
        co_return false;
    backupRunning = true;
    const struct Done
    {
        // The guard's destructor clears the flag on every co_return, the early return after a
        // failed list read included.
        ~Done() { backupRunning = false; }
    } done;

    // The backup is not attempted when the device's lists do not arrive.
    QCoro::Task<bool> reading = DeviceBackup::readLists();
    if (!co_await reading) {
        ExString::showWarningToast(tr(u"The device did not send its lists"));
        co_return false;
    }
    // A fresh cancel flag is handed on; nothing in this function sets it.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    QCoro::Task<DeviceBackup::BackupResult> backingUp =
        DeviceBackup::backUp(backupsFolder(), cancel);
    const DeviceBackup::BackupResult result = co_await backingUp;
    if (result.success) {
        ExString::showSuccessToast(tr(u"Backup saved") + u": "_s
                                   + QFileInfo(result.folder).fileName());
        // A successful backup can still have skipped source files; their count comes as a warning
        // after the success toast.
        if (!result.skippedSources.isEmpty())
            ExString::showWarningToast(
                tr(u"%1 source files of IRs and clones could not be copied into the backup")
                    .arg(result.skippedSources.size()));
    } else if (result.cancelled) {
        ExString::showWarningToast(tr(u"Backup cancelled; nothing was kept"));
    } else {
        ExString::showWarningToast(tr(u"Backup failed") + u": "_s + result.error);
    }
    co_return result.success;
}

void BackupActions::openRestore(RootNavigator *navigator)
{
    if (!navigator || !deviceReady())
        return;
    RestoreDialog::open(navigator, backupsFolder());
}
