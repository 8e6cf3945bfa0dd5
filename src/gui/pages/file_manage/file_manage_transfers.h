#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class PresetDragExport;
struct ExportPresetResult;

// The file manage page's transfers between the device and files. Like the other
// workflows of the page (file_manage_actions.h) each takes what it needs by
// value and runs to its end on its own, even when the page goes away meanwhile.
namespace FileManageActions {

// Busy overlay, preset file picker, then the import select dialog over the
// page (when the page is still there and files were picked).
QCoro::Task<> importPresets(QPointer<QWidget> page);
// One preset file straight to a position, after the import's checks and
// warnings; the picker asks for the file first in importPresetHere.
QCoro::Task<> importPresetFileAt(QString file, int position);
QCoro::Task<> importPresetHere(int position);
// A dropped file into a slot: the slot's import with that file instead of the
// picker's, and its toast.
QCoro::Task<> importIrFile(int fxid, int position, QString path);
QCoro::Task<> importCloneFile(int fxid, int position, QString path);
// Busy overlay, folder picker, export with its two warnings, one toast.
QCoro::Task<> exportPresets(QList<int> positions);
// The export into a chosen folder: one toast that says what happened to each
// part; presets that failed are listed with their reasons and "Retry failed"
// exports those again into the same folder.
QCoro::Task<> exportPresetsInto(QList<int> positions, QString folder);
// What an export did, in a line: "Exported 80 presets; 20 left out because
// they use a user IR". "Export success" when everything went.
QString exportSummary(const ExportPresetResult &result);
// After a drag of presets out: the busy overlay while its export still runs,
// then, when the drag was dropped, the export's toast and the warnings of the
// presets that went without their user IR or sound clone. A drag let go
// nowhere ends quietly.
QCoro::Task<> afterDragOut(std::shared_ptr<PresetDragExport> run, bool dropped);
// The picture under the pointer while presets are dragged: their title in a
// rounded tag, drawn for the screen's pixel ratio.
QPixmap dragPicture(const QString &title, qreal pixelRatio);
// Busy overlay, the import into the selected slot, one toast with its message.
QCoro::Task<> importClone(int fxid, int position);
QCoro::Task<> importIr(int fxid, int position);

} // namespace FileManageActions
