/*
 * Implements the file manage page's item workflows as free functions: rename, delete and reset
 * each build a title and message from the provider's lists, then hand a confirm callback to a
 * DialogHelper dialog and await it. The callbacks capture the provider as a QPointer and check it
 * again before acting, because the dialog can outlive the provider. reset only asks; runReset does
 * the work behind a busy overlay and ends with a single toast. namedPresets, presetTitle and
 * presetLabels turn preset positions into the prefixes that prompts and toasts show.
 */
#include "file_manage_actions.h"

#include "extension/ex_int.h"
#include "extension/ex_string.h"
#include "presets/preset_reset.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "ui_boundary/ui_facade.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace FileManageActions {

// Only the choice of toast depends on success; the message is shown as given.
void showOutcome(const QString &message, bool success)
{
    if (success)
        ExString::showSuccessToast(message);
    else
        ExString::showWarningToast(message);
}

QString namedPresets(const QList<int> &positions)
{
    // More than five positions give an empty string, which lets callers fall back to a message
    // with a count only; six positions name none.
    if (positions.size() > 5)
        return {};
    // Sorting happens on a copy, so the caller's list keeps its order; {9, 4, 5} is named in the
    // order 4, 5, 9.
    QList<int> inOrder = positions;
    std::sort(inOrder.begin(), inOrder.end());
    QStringList labels;
    for (const int position : std::as_const(inOrder))
        labels << ExInt::getPresetPrefix(position);
    return labels.join(u", "_s);
}

QString presetTitle(int position)
{
    const QString label = ExInt::getPresetPrefix(position);
    DeviceDataProvider *data = DeviceDataProvider::current();
    // Without a current provider, or with a position outside its preset list, only the prefix is
    // returned instead of reading past the list.
    if (!data || position < 0 || position >= data->presetList().size())
        return label;
    return label + u' ' + data->presetList().at(position).name;
}

namespace {

// A factory preset is renamed only once the user agreed to what that means.
QCoro::Task<> renamePresetAsked(QPointer<DeviceDataProvider> data, int position, QString name)
{
    // The provider may already be gone when the coroutine starts.
    if (!data)
        co_return;
    // An empty warning means this position needs no confirmation, so the rename goes straight
    // through.
    const QString warning = PresetUtils::factoryWriteWarning(*data, {position});
    if (!warning.isEmpty()) {
        QCoro::Task<bool> asking =
            DialogHelper::askCancel(ZkLocalizations::tr(u"Warning"), warning, true);
        const bool cancelled = co_await asking;
        // The provider is checked again after the await because it can be destroyed while the
        // dialog is open.
        if (cancelled || !data)
            co_return;
    }
    data->renamePreset(position, name);
}

} // namespace

QCoro::Task<> rename(FileManageEnum tab, QPointer<DeviceDataProvider> data, int position, int fxid)
{
    if (!data)
        co_return;
    QString title;
    QString name;
    // The title names the item, and the field takes it as its label.
    const QString slot = ExInt::toPadLeft2(position + 1);
    switch (tab) {
    case FileManageEnum::presetManage:
        title = ZkLocalizations::tr(u"Rename %1").arg(ExInt::getPresetPrefix(position));
        // QList::value returns a default-built entry for a position outside the list, so the field
        // then starts empty.
        name = data->presetList().value(position).name;
        break;
    case FileManageEnum::soundCloneManage:
        title = ZkLocalizations::tr(u"Rename Clone %1").arg(slot);
        name = data->soundCloneList().value(position).scName;
        break;
    case FileManageEnum::irManage:
        title = ZkLocalizations::tr(u"Rename IR %1").arg(slot);
        name = data->irList().value(position).irName;
        break;
    }
    // The list shows the new name at once; the rename reports nothing here.
    std::function<void(const QString &)> confirm = [tab, data, position,
                                                    fxid](const QString &entered) {
        // The lambda can run after the page is gone; the QPointer turns a destroyed provider into
        // a no-op.
        if (!data)
            return;
        switch (tab) {
        case FileManageEnum::presetManage:
            // Only presets go through the factory warning; clones and IRs are renamed at once.
            renamePresetAsked(data, position, entered);
            break;
        case FileManageEnum::soundCloneManage:
            data->renameSoundclone(position, fxid, entered);
            break;
        case FileManageEnum::irManage:
            // renameIR takes fxid before position, the reverse of renameSoundclone.
            data->renameIR(fxid, position, entered);
            break;
        }
    };
    // The field takes no more than the device keeps of a name.
    const int maxLength =
        tab == FileManageEnum::presetManage ? ExString::presetNameBytes : ExString::slotNameBytes;
    QCoro::Task<> dialog =
        DialogHelper::inputDialog(title, name, std::move(confirm), {}, maxLength);
    co_await dialog;
}

QCoro::Task<> remove(FileManageEnum tab, QPointer<DeviceDataProvider> data, int position, int fxid)
{
    // The preset tab has no delete here and returns without a prompt.
    if (!data || tab == FileManageEnum::presetManage)
        co_return;
    const QString title = ZkLocalizations::tr(
        tab == FileManageEnum::soundCloneManage ? u"Delete Clone" : u"Delete IR");
    const QString name = tab == FileManageEnum::soundCloneManage
        ? data->soundCloneList().value(position).scName
        : data->irList().value(position).irName;
    const QString slot = ExInt::toPadLeft2(position + 1);
    // An unnamed slot is named by its number alone; a slot named Lead at position 2 reads “Lead”
    // (03).
    const QString content =
        ZkLocalizations::tr(u"Delete %1? This action cannot be undone")
            .arg(name.isEmpty() ? slot : u"\u201C"_s + name + u"\u201D ("_s + slot + u')');
    std::function<void()> confirm = [tab, data, position, fxid] {
        if (!data)
            return;
        if (tab == FileManageEnum::soundCloneManage)
            data->deleteSC({fxid}, {position});
        else
            data->deleteIR({fxid}, {position});
        // The device is not waited for: the request has gone out.
        ExString::showSuccessToast(ZkLocalizations::tr(u"Delete success"));
    };
    QCoro::Task<> prompt = DialogHelper::promptDialog(title, content, std::move(confirm), {}, true);
    co_await prompt;
}

namespace {

// The labels of the positions in list order, runs of neighbours shortened to
// their ends ("F01-F05").
QString presetLabels(QList<int> positions)
{
    // Sorting lets runs be found by comparing neighbours; {7, 3, 4, 5} becomes 3, 4, 5, 7 and
    // gives two parts: the range from 3's label to 5's, then 7's label.
    std::sort(positions.begin(), positions.end());
    QStringList parts;
    for (qsizetype i = 0; i < positions.size();) {
        qsizetype end = i;
        // The run grows only while the next position is exactly one more, so a repeated position
        // starts a new part.
        while (end + 1 < positions.size() && positions.at(end + 1) == positions.at(end) + 1)
            ++end;
        QString part = ExInt::getPresetPrefix(positions.at(i));
        if (end > i)
            part += u'-' + ExInt::getPresetPrefix(positions.at(end));
        parts << part;
        i = end + 1;
    }
    return parts.join(u", "_s);
}

} // namespace

QCoro::Task<> reset(PresetUtils::PresetResetPlan plan, int hidden)
{
    // Factory presets alone have nothing to return to: the button is off then.
    if (plan.positions.isEmpty())
        co_return;
    const QString title = ZkLocalizations::tr(u"Warning");
    const qsizetype count = plan.positions.size();
    // This is empty for more than five presets, which selects the count-only message below.
    const QString named = namedPresets(plan.positions);
    QString content;
    if (count == 1)
        content = ZkLocalizations::tr(u"Reset preset %1?").arg(named);
    else if (!named.isEmpty())
        content = ZkLocalizations::tr(u"Reset %1 presets: %2?").arg(count).arg(named);
    else
        content = ZkLocalizations::tr(u"Reset %1 presets?").arg(count);
    // What the user cannot see is said, not only what the list shows.
    if (hidden > 0)
        content += u' ' + ZkLocalizations::tr(u"%1 of them are hidden by the search.").arg(hidden);
    // The plan is captured by value, so the reset still has it after reset() has returned.
    std::function<void()> confirm = [plan] {
        runReset(plan);
    };
    QCoro::Task<> prompt = DialogHelper::promptDialog(title, content, std::move(confirm), {}, true);
    co_await prompt;
}

QCoro::Task<> runReset(PresetUtils::PresetResetPlan plan)
{
    // The overlay stays up for the whole await.
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<bool> resetting = PresetUtils::resetPreset(plan.positions);
    const bool ok = co_await resetting;
    // Failure takes precedence over leftOut; on success, any left-out presets turn the toast into
    // a warning that names them.
    if (!ok)
        ExString::showWarningToast(ZkLocalizations::tr(u"Reset fail"));
    else if (plan.leftOut.isEmpty())
        ExString::showSuccessToast(ZkLocalizations::tr(u"Reset success"));
    else
        ExString::showWarningToast(
            ZkLocalizations::tr(
                u"Reset success. Factory presets cannot be reset and were left out: %1")
                .arg(presetLabels(plan.leftOut)));
    // The overlay goes after the toast, which shows above it either way.
    overlay.close();
}

} // namespace FileManageActions
