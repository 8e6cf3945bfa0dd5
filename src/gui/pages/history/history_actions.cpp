/*
 * Wraps the undo engine for the window. undo builds two confirmation callbacks, keeps a busy
 * overlay up while HistoryUndo runs, then reports the outcome in a toast. offerUndoOnToasts
 * listens for each newly recorded operation, loads it again by id, and adds an Undo action to the
 * toast only when nothing blocks undoing it. kindTitle turns a stored kind string into its
 * translated title.
 */
#include "history_actions.h"

#include "extension/ex_string.h"
#include "history/history_record.h"
#include "history/history_recorder.h"
#include "history/history_undo.h"
#include "resource/localizations.h"
#include "ui_boundary/ui_facade.h"
#include "widget/app_ui_host.h"
#include "widget/toast.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// "OK" goes on, "Cancel" (or closing the prompt) does not.
QCoro::Task<bool> ask(QString title, QStringList lines)
{
    QCoro::Task<bool> asking = DialogHelper::askCancel(title, lines.join(u'\n'), true);
    const bool cancelled = co_await asking;
    // askCancel yields true when the user cancelled, so the answer is inverted: true means go on.
    co_return !cancelled;
}

} // namespace

QString HistoryActions::kindTitle(const QString &kind)
{
    // A linear search over eleven pairs; a kind missing from the table is returned as it is,
    // untranslated.
    static const QList<std::pair<QStringView, const char16_t *>> titles {
        {HistoryKind::presetImport, u"Preset import"},
        {HistoryKind::presetReset, u"Preset reset"},
        {HistoryKind::presetRename, u"Preset rename"},
        {HistoryKind::restore, u"Restore from Backup"},
        {HistoryKind::irImport, u"IR import"},
        {HistoryKind::irRename, u"IR rename"},
        {HistoryKind::irDelete, u"IR delete"},
        {HistoryKind::cloneImport, u"Clone import"},
        {HistoryKind::cloneRename, u"Clone rename"},
        {HistoryKind::cloneDelete, u"Clone delete"},
        {HistoryKind::undo, u"Undo"},
    };
    for (const auto &[key, title] : titles) {
        if (key == kind)
            return tr(title);
    }
    return kind;
}

QCoro::Task<bool> HistoryActions::undo(qint64 id)
{
    HistoryUndoOptions options;
    // Both callbacks receive the engine's list of affected items, frame it with a lead-in line and
    // a closing question, and return the user's yes as a Task<bool>.
    options.confirmChanged = [](QStringList lines) {
        lines.prepend(tr(u"The device changed since this operation:"));
        lines.append(tr(u"Put back what the operation replaced all the same?"));
        return ask(tr(u"Undo"), lines);
    };
    options.confirmEmpty = [](QStringList lines) {
        lines.prepend(tr(u"What these slots held before is not known to this program:"));
        lines.append(tr(u"Empty them?"));
        return ask(tr(u"Undo"), lines);
    };
    // The overlay stays up for the whole awaited undo and is closed whatever the result.
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<HistoryUndoResult> undoing = HistoryUndo::undo(id, options);
    const HistoryUndoResult result = co_await undoing;
    overlay.close();
    if (result.success)
        ExString::showSuccessToast(tr(u"Undo success"));
    else
        ExString::showWarningToast(tr(u"%1: %2").arg(tr(u"Undo fail"), result.problems.value(0)));
    co_return result.success;
}

namespace {

// Offers "Undo" only for an operation that can be undone (a deleted clone this
// program did not import cannot).
QCoro::Task<> offerUndo(QPointer<AppUiHost> host, qint64 id)
{
    // The just-recorded operation is loaded again so HistoryUndo::blocks can judge it; a non-empty
    // block list means no Undo offer.
    QCoro::Task<QList<HistoryOperation>> loading = HistoryRecorder::instance().loadAll({id});
    const QList<HistoryOperation> found = co_await loading;
    // The host may have been destroyed during the await; the QPointer is then null and the offer
    // is dropped.
    if (!host || !host->toasts() || found.isEmpty()
        || !HistoryUndo::blocks(found.first()).isEmpty())
        co_return;
    // A tap starts the undo task without awaiting it; its outcome shows only through undo's own
    // toast.
    host->toasts()->offerAction(tr(u"Undo"), [id] { HistoryActions::undo(id); });
}

} // namespace

void HistoryActions::offerUndoOnToasts(AppUiHost *host)
{
    // The connection dies with host, but offerUndo resumes after an await, so it gets a guarded
    // pointer instead of the raw one.
    QPointer<AppUiHost> guarded = host;
    QObject::connect(&HistoryRecorder::instance(), &HistoryRecorder::recorded, host,
                     [guarded](qint64 id) { offerUndo(guarded, id); });
}
