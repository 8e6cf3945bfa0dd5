/*
 * Runs the page's transfers of presets, IRs and clones as coroutines. Each shows a busy overlay
 * while it waits, closes it before any toast or dialog, and reports through showOutcome. Picker
 * and drop-folder exports both go through runExport, which lists failures and offers a retry into
 * the same folder. A drag-out instead ends in afterDragOut, reading the PresetDragExport's stored
 * result. Slot imports of a dropped file share importChosenFile, and every slot import lets the
 * user edit the name through chooseSlotName.
 */
#include "file_manage_transfers.h"

#include "file_manage_actions.h"
#include "file_manage_list_item_widget.h"
#include "preset_drag_data.h"

#include "clones/tc_helper.h"
#include "extension/ex_string.h"
#include "irs/import_ir_helper.h"
#include "pages/import_select_dialog/import_select_dialog.h"
#include "pages/look_inside/look_imports.h"
#include "presets/preset_export.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "widget/root_navigator.h"

#include <QPainter>
#include <QPixmap>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace FileManageActions {

namespace {
// The export behind the overlay it was given, then its toast and its failures.
QCoro::Task<> runExport(QList<int> positions, QString folder, BusyOverlay overlay);

// Every preset that was to be exported is in its file.
bool wholeExport(const ExportPresetResult &result)
{
    // success alone is not enough: one preset left out for its IR or clone makes the export
    // partial, and showOutcome is told so.
    return result.success && result.leftOutForIr.isEmpty() && result.leftOutForClone.isEmpty();
}

// The presets an export could not write, each with its reason.
QList<FailedItem> failedItems(const ExportPresetResult &result)
{
    QList<FailedItem> failed;
    // value(i) gives an empty reason where failedReasons is shorter than failedPositions, so each
    // failed position is still listed.
    for (qsizetype i = 0; i < result.failedPositions.size(); ++i)
        failed.append({presetTitle(result.failedPositions.at(i)), result.failedReasons.value(i)});
    return failed;
}
} // namespace

QCoro::Task<> importPresets(QPointer<QWidget> page)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<QStringList> picking = PresetUtils::pickePreset();
    const QStringList files = co_await picking;
    // Closed as soon as the picker ends, so it is gone before either early return and before the
    // dialog opens.
    overlay.close();
    // Nothing usable picked: the picker has said why.
    if (files.isEmpty())
        co_return;
    RootNavigator *navigator = RootNavigator::current();
    // The page is held by QPointer, which turns null if the widget was deleted while the picker
    // was open.
    if (!page || !navigator) {
        debugErrorLog(u"preset import: the page went away while files were picked"_s);
        co_return;
    }
    ImportSelectDialog::open(navigator, FileManageEnum::presetManage, files,
                             DeviceDataProvider::current());
}

QCoro::Task<> importPresetFileAt(QString file, int position)
{
    DeviceDataProvider *data = DeviceDataProvider::current();
    // Without a provider the count is 0, so every position is rejected below and nothing happens.
    const qsizetype count = data ? data->presetList().size() : 0;
    if (position < 0 || position >= count)
        co_return;
    // The same checks as a picked import, with the list size as the bound. An empty result means
    // the file failed, and problem says why.
    const PresetUtils::PickedPresets checked = PresetUtils::checkPickedPresets({file}, count);
    if (checked.files.isEmpty()) {
        ExString::showWarningToast(checked.problem);
        co_return;
    }
    // The import gets the file and a one-element list of target positions, so no select dialog is
    // shown.
    QCoro::Task<> importing = ImportSelectDialog::runImport(checked.files, {position});
    co_await importing;
}

QCoro::Task<> importPresetHere(int position)
{
    // One file at most, filtered to .prst.
    QCoro::Task<QStringList> picking =
        FilePicker::pickFiles(ZkLocalizations::tr(u"Import Preset"), {u"prst"_s}, false);
    const QStringList files = co_await picking;
    if (files.isEmpty()) {
        ExString::showWarningToast(ZkLocalizations::tr(u"Please select a preset file"));
        co_return;
    }
    QCoro::Task<> importing = importPresetFileAt(files.first(), position);
    co_await importing;
}

QCoro::Task<> exportPresets(QList<int> positions)
{
    // The overlay covers the folder picker. On cancel it is closed before the warning toast;
    // otherwise it moves into runExport, which closes it after the export.
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<ExportPathResult> choosing = PresetUtils::getExportPresetPath();
    const ExportPathResult path = co_await choosing;
    if (!path.selected) {
        overlay.close();
        ExString::showWarningToast(ZkLocalizations::tr(path.message));
        co_return;
    }
    QCoro::Task<> exporting = runExport(positions, path.path, std::move(overlay));
    co_await exporting;
}

QString exportSummary(const ExportPresetResult &result)
{
    // Whole, cancelled and errored exports use the outcome's fixed text; only a partial result is
    // built from parts.
    if (wholeExport(result) || result.cancelled || result.failedWithError)
        return ZkLocalizations::tr(PresetUtils::exportOutcome(result).textKey);
    QStringList parts {ZkLocalizations::tr(u"Exported %1 presets").arg(result.writtenFiles.size())};
    if (!result.leftOutForIr.isEmpty())
        parts << ZkLocalizations::tr(u"%1 left out because they use a user IR")
                     .arg(result.leftOutForIr.size());
    if (!result.leftOutForClone.isEmpty())
        parts << ZkLocalizations::tr(u"%1 left out because they use a sound clone")
                     .arg(result.leftOutForClone.size());
    if (!result.failedPositions.isEmpty())
        parts
            << ZkLocalizations::tr(u"%1 could not be exported").arg(result.failedPositions.size());
    // Example: 80 written and 20 left out for an IR give two parts. Joining them through "%1; %2"
    // yields "Exported 80 presets; 20 left out because they use a user IR". Because the separator
    // goes through tr, a translation can change it.
    QString summary = parts.takeFirst();
    for (const QString &part : std::as_const(parts))
        summary = ZkLocalizations::tr(u"%1; %2").arg(summary, part);
    return summary;
}

QCoro::Task<> exportPresetsInto(QList<int> positions, QString folder)
{
    // The folder is already known, so the overlay starts here and covers only the export.
    QCoro::Task<> exporting = runExport(positions, folder, LoadingUtils::showLoading());
    co_await exporting;
}

namespace {

QCoro::Task<> runExport(QList<int> positions, QString folder, BusyOverlay overlay)
{
    QCoro::Task<ExportPresetResult> exporting = PresetUtils::exportPreset(
        positions, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning),
        PresetUtils::warningPrompt(PresetUtils::exportIrWarning), folder);
    const ExportPresetResult result = co_await exporting;
    overlay.close();
    const QString summary = exportSummary(result);
    // Exactly one toast, whatever the mix of outcomes.
    showOutcome(summary, wholeExport(result));
    if (result.failedPositions.isEmpty())
        co_return;
    // The folder and the failed positions are captured by value, so the retry still works after
    // this coroutine has ended. It starts a new export of only those positions, with its own
    // overlay, summary and failure list.
    std::function<void()> retry = [again = result.failedPositions, folder] {
        exportPresetsInto(again, folder);
    };
    QCoro::Task<> listing = DialogHelper::showFailures(
        ZkLocalizations::tr(u"Export Preset"), summary, failedItems(result), std::move(retry));
    co_await listing;
}

} // namespace

QCoro::Task<> afterDragOut(std::shared_ptr<PresetDragExport> run, bool dropped)
{
    // The overlay appears only while the drag's export still runs; a finished one is reported at
    // once.
    if (!run->isFinished()) {
        // Nothing else may ask the device for presets meanwhile.
        BusyOverlay overlay = LoadingUtils::showLoading();
        // Checked first because a finished signal already sent would never resume this await.
        auto ending = qCoro(run.get(), &PresetDragExport::finished);
        co_await ending;
        overlay.close();
    }
    // A drag let go nowhere still ran its export to the end; nothing is reported.
    if (!dropped)
        co_return;
    const ExportPresetResult result = run->result();
    const QString summary = exportSummary(result);
    showOutcome(summary, wholeExport(result));
    // The drop target had the files at once; what the warnings say comes after.
    if (!result.irPresets.isEmpty())
        ExString::showWarningToast(ZkLocalizations::tr(PresetUtils::exportIrWarning));
    if (!result.clonePresets.isEmpty())
        ExString::showWarningToast(ZkLocalizations::tr(PresetUtils::exportCloneWarning));
    if (result.failedPositions.isEmpty())
        co_return;
    // The folder it went to is the drop target's: nothing to retry into.
    QCoro::Task<> listing = DialogHelper::showFailures(ZkLocalizations::tr(u"Export Preset"),
                                                       summary, failedItems(result), {});
    co_await listing;
}

QPixmap dragPicture(const QString &title, qreal pixelRatio)
{
    const QFont font = AppStyle::sourceFont(14);
    const QFontMetrics metrics(font);
    // The title is cut with an ellipsis at 280 px. The tag is 14 px wider on each side and 32 px
    // high: text 100 px wide gives a 128×32 tag, or a 256×64 pixmap at ratio 2.
    const QString shown = metrics.elidedText(title, Qt::ElideRight, 280);
    const QSize size(metrics.horizontalAdvance(shown) + 28, 32);
    QPixmap picture(size * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppStyle::accent(), 1.5));
    painter.setBrush(FileManageListItemWidget::selectedFill());
    // Inset by 1 px so the 1.5 px border is not clipped at the pixmap's edges.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1), 6, 6);
    painter.setFont(font);
    painter.setPen(AppStyle::textPrimary());
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, shown);
    return picture;
}

namespace {

// The slot's name, made from the file and editable before anything is sent;
// empty when the user cancelled.
QCoro::Task<QString> chooseSlotName(QString suggested)
{
    // Clone names share the IR name length limit.
    QCoro::Task<std::optional<QString>> asking = DialogHelper::askText(
        ZkLocalizations::tr(u"Slot name"), suggested, ImportIRHelper::irNameMaxLength);
    const std::optional<QString> chosen = co_await asking;
    co_return chosen.value_or(QString());
}

} // namespace

// The helpers pick the file themselves and may show their own progress dialog
// above the busy overlay.
QCoro::Task<> importClone(int fxid, int position)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    // The tone model check and the name dialog are handed in as callbacks; the helper decides when
    // to call them.
    QCoro::Task<ImportTcResult> importing =
        TcHelper::importSingleTc(fxid, position, LookImports::confirmToneModel, chooseSlotName);
    const ImportTcResult result = co_await importing;
    overlay.close();
    // An empty message means there is nothing to tell, so no toast.
    if (!result.message.isEmpty())
        showOutcome(result.message, result.success);
}

QCoro::Task<> importIr(int fxid, int position)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<IRPickerResult> picking = LookImports::pickAndPreviewIr();
    const IRPickerResult picked = co_await picking;
    // Whatever the picker returned is passed on, a cancelled pick included; the helper handles it.
    QCoro::Task<ImportIrResult> importing =
        ImportIRHelper::importPicked(picked, fxid, position, chooseSlotName);
    const ImportIrResult result = co_await importing;
    overlay.close();
    if (!result.message.isEmpty())
        showOutcome(result.message, result.success);
}

namespace {

// A slot's import with a file already chosen, behind the busy overlay, ending
// with one toast of its message.
template<typename Result> QCoro::Task<> importChosenFile(std::function<QCoro::Task<Result>()> start)
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<Result> importing = start();
    const Result result = co_await importing;
    overlay.close();
    if (!result.message.isEmpty())
        showOutcome(result.message, result.success);
}

} // namespace

QCoro::Task<> importIrFile(int fxid, int position, QString path)
{
    // A dropped file is previewed as a picked one is.
    QCoro::Task<IRPickerResult> previewing = LookImports::previewIr(path);
    const IRPickerResult picked = co_await previewing;
    // Everything is captured by value: the lambda runs after this frame has moved on.
    std::function<QCoro::Task<ImportIrResult>()> start = [fxid, position, picked] {
        return ImportIRHelper::importPicked(picked, fxid, position, chooseSlotName);
    };
    QCoro::Task<> importing = importChosenFile(std::move(start));
    co_await importing;
}

QCoro::Task<> importCloneFile(int fxid, int position, QString path)
{
    QCoro::Task<bool> confirming = LookImports::confirmToneModel(path);
    // A declined tone model ends here, with no overlay or toast.
    if (!co_await confirming)
        co_return;
    std::function<QCoro::Task<ImportTcResult>()> start = [fxid, position, path] {
        return TcHelper::importFile(fxid, position, path, chooseSlotName);
    };
    QCoro::Task<> importing = importChosenFile(std::move(start));
    co_await importing;
}

} // namespace FileManageActions
