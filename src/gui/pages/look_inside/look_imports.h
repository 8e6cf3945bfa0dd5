#pragma once

#include "irs/import_ir_helper.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The look before an import: the IR and tone-model imports of the file manage
// page show what a picked file holds, and send it only after "Import".
namespace LookImports {

// The open-file dialog for one WAV file, then its preview over the window. What
// the import sends, or a cancelled pick when the user chose "Cancel"; a file
// that cannot be previewed comes back refused as the import would refuse it.
QCoro::Task<IRPickerResult> pickAndPreviewIr();
// The preview of a WAV file chosen another way (dropped on a slot), as above.
QCoro::Task<IRPickerResult> previewIr(QString path);

// The card of a picked tone model; true for "Import". A file whose card cannot
// be read goes on to the import's own check, which says what is wrong with it.
QCoro::Task<bool> confirmToneModel(QString path);

} // namespace LookImports
