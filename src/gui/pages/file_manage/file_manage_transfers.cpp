#include "file_manage_transfers.h"

#include "file_manage_actions.h"

#include "extension/ex_string.h"
#include "pages/import_select_dialog/import_select_dialog.h"
#include "pages/inspect/inspect_imports.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "ui_boundary/ui_facade.h"
#include "utils/import_ir_helper.h"
#include "utils/preset_utils.h"
#include "utils/tc_helper.h"
#include "widget/root_navigator.h"

using namespace Qt::StringLiterals;

namespace FileManageActions {

QCoro::Task<> importPresets(QPointer<QWidget> page)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<QStringList> picking = PresetUtils::pickePreset();
    const QStringList files = co_await picking;
    overlay.close();
    // Nothing usable picked: the picker has said why.
    if (files.isEmpty())
        co_return;
    RootNavigator *navigator = RootNavigator::current();
    if (!page || !navigator) {
        debugErrorLog(u"preset import: the page went away while files were picked"_s);
        co_return;
    }
    ImportSelectDialog::open(navigator, FileManageEnum::presetManage, files,
                             DeviceDataProvider::current());
}

QCoro::Task<> exportPresets(QList<int> positions)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<ExportPathResult> choosing = PresetUtils::getExportPresetPath();
    const ExportPathResult path = co_await choosing;
    if (!path.selected) {
        overlay.close();
        ExString::showWarningToast(ZkLocalizations::tr(path.message));
        co_return;
    }
    QCoro::Task<ExportPresetResult> exporting = PresetUtils::exportPreset(
        positions, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning),
        PresetUtils::warningPrompt(PresetUtils::exportIrWarning), path.path);
    const ExportPresetResult result = co_await exporting;
    overlay.close();
    const PresetOutcome outcome = PresetUtils::exportOutcome(result);
    showOutcome(ZkLocalizations::tr(outcome.textKey), outcome.success);
}

// The helpers pick the file themselves and may show their own progress dialog
// above the busy overlay.
QCoro::Task<> importClone(int fxid, int position)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<ImportTcResult> importing =
        TcHelper::importSingleTc(fxid, position, InspectImports::confirmToneModel);
    const ImportTcResult result = co_await importing;
    overlay.close();
    if (!result.message.isEmpty())
        showOutcome(result.message, result.success);
}

QCoro::Task<> importIr(int fxid, int position)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<IRPickerResult> picking = InspectImports::pickAndPreviewIr();
    const IRPickerResult picked = co_await picking;
    QCoro::Task<ImportIrResult> importing = ImportIRHelper::importPicked(picked, fxid, position);
    const ImportIrResult result = co_await importing;
    overlay.close();
    if (!result.message.isEmpty())
        showOutcome(result.message, result.success);
}

} // namespace FileManageActions
