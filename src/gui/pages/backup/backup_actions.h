#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class RootNavigator;

// The window's two entries for the whole device: "Back Up Device" and
// "Restore from Backup" (in the guide column's menu).
namespace BackupActions {

// Where the window keeps its backups and looks for them: the folder the user
// chose last, else the per-user "backups" folder the command line also uses.
QString backupsFolder();
void storeBackupsFolder(const QString &folder);

// Backs the connected device up into backupsFolder() behind a progress dialog
// that can be cancelled, and tells the outcome in a toast. One at a time: a
// second request while one runs is ignored. True when a backup was made.
QCoro::Task<bool> backUpDevice();

// Opens the restore dialog over the window; a toast instead when no device is
// connected.
void openRestore(RootNavigator *navigator);

// True when a device with file management is connected; otherwise shows
// "Not Connected" and answers false.
bool deviceReady();

} // namespace BackupActions
