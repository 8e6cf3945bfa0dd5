#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The file manage page's transfers between the device and files. Like the other
// workflows of the page (file_manage_actions.h) each takes what it needs by
// value and runs to its end on its own, even when the page goes away meanwhile.
namespace FileManageActions {

// Busy overlay, preset file picker, then the import select dialog over the
// page (when the page is still there and files were picked).
QCoro::Task<> importPresets(QPointer<QWidget> page);
// Busy overlay, folder picker, export with its two warnings, one toast.
QCoro::Task<> exportPresets(QList<int> positions);
// Busy overlay, the import into the selected slot, one toast with its message.
QCoro::Task<> importClone(int fxid, int position);
QCoro::Task<> importIr(int fxid, int position);

} // namespace FileManageActions
