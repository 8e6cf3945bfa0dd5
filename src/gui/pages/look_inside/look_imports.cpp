/*
 * Runs the checks shown before an IR or tone-model import, as coroutines that keep the window
 * responsive. File reading runs on a QtConcurrent worker and is awaited. The results are passed to
 * ImportPreviewDialog::ask, and its answer is turned into the caller's result. When a preview
 * cannot be made, or there is no navigator, the import is let through without asking.
 */
#include "look_imports.h"

#include "look_dialogs.h"

#include "look_inside/look_sources.h"
#include "runtime/debug_log.h"
#include "ui_boundary/ui_facade.h"
#include "widget/root_navigator.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace LookImports {

QCoro::Task<IRPickerResult> pickAndPreviewIr()
{
    IRPickerResult cancelled;
    cancelled.cancelled = true;
    QCoro::Task<QStringList> picking = FilePicker::pickFiles(QString(), {u"wav"_s}, false);
    const QStringList paths = co_await picking;
    // A dismissed picker gives a result marked cancelled.
    if (paths.isEmpty())
        co_return cancelled;
    QCoro::Task<IRPickerResult> previewing = previewIr(paths.first());
    co_return co_await previewing;
}

QCoro::Task<IRPickerResult> previewIr(QString path)
{
    IRPickerResult cancelled;
    cancelled.cancelled = true;
    // Reading and drawing leave the window free; the library, if the file
    // needs its normaliser, is called from here as the import calls it.
    const auto look = [path] {
        return LookSources::lookAtIrFile(path);
    };
    const QFuture<LookSources::IrFileLook> looking = QtConcurrent::run(look);
    LookSources::IrFileLook looked = co_await looking;
    const LookSources::IrPreview preview = LookSources::irPreviewOf(std::move(looked));
    RootNavigator *navigator = RootNavigator::current();
    // A failed preview, or a missing navigator, hands back the picked result unchanged, so the
    // import goes ahead without a preview.
    if (!preview.ok() || !navigator)
        co_return preview.picked;
    QCoro::Task<bool> asking =
        ImportPreviewDialog::ask(navigator, new ImportPreviewDialog(preview));
    // Cancel, or closing the dialog, turns into a result marked cancelled.
    if (!co_await asking)
        co_return cancelled;
    co_return preview.picked;
}

QCoro::Task<bool> confirmToneModel(QString path)
{
    // A tone model's JSON may be tens of megabytes.
    const auto read = [path] {
        return LookSources::namCardOfFile(path);
    };
    const QFuture<NamCardResult> reading = QtConcurrent::run(read);
    const NamCardResult card = co_await reading;
    RootNavigator *navigator = RootNavigator::current();
    // An unreadable card does not block the import: the error is logged and true is returned.
    if (!card.card || !navigator) {
        debugErrorLog(u"tone model card: "_s + card.error);
        co_return true;
    }
    QCoro::Task<bool> asking = ImportPreviewDialog::ask(
        navigator, new ImportPreviewDialog(QFileInfo(path).fileName(), *card.card));
    co_return co_await asking;
}

} // namespace LookImports
