/*
 * Builds the question asked before an IR or clone slot is overwritten and shows it through the
 * dialog helper. question() takes the slot's shown name and label from the history hooks. With a
 * device connected, it asks the history recorder whether it keeps the slot's content under the
 * device's name. confirm() turns that into a cancel-or-OK prompt.
 */
#include "slot_replace.h"

#include "history/history_hooks.h"
#include "history/history_recorder.h"
#include "resource/localizations.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

QString SlotReplace::Question::text() const
{
    const QString holds = tr(u"%1 holds \"%2\".").arg(label, name);
    // Only the second sentence depends on restorable.
    return holds + u' '
        + (restorable ? tr(u"This program put it there, so Undo can bring it back.")
                      : tr(u"Its content cannot be read back from the device: once it is "
                           u"replaced, Undo can only empty the slot."));
}

QCoro::Task<std::optional<SlotReplace::Question>> SlotReplace::question(ItemKind item, int slot)
{
    const QString name = HistoryHooks::slotName(item, slot);
    if (name.isEmpty())
        co_return std::nullopt;
    Question asked;
    asked.label = HistoryHooks::slotLabel(item, slot);
    asked.name = name;
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    // Without a device, restorable stays false, so the text says Undo can only empty the slot.
    if (device) {
        QCoro::Task<std::optional<HistoryEntry>> looking =
            HistoryRecorder::instance().slotContent(device->name, item, slot, name);
        const std::optional<HistoryEntry> kept = co_await looking;
        asked.restorable = kept.has_value();
    }
    co_return asked;
}

QCoro::Task<bool> SlotReplace::confirm(ItemKind item, int slot, bool replaceWithoutHost)
{
    QCoro::Task<std::optional<Question>> asking = question(item, slot);
    const std::optional<Question> asked = co_await asking;
    // An empty slot yields no question, so the replacement goes ahead without a prompt.
    if (!asked)
        co_return true;
    QCoro::Task<bool> prompting = DialogHelper::askCancel(tr(u"Replace %1?").arg(asked->label),
                                                          asked->text(), !replaceWithoutHost);
    // Negated: a true answer from askCancel stops the replacement.
    co_return !co_await prompting;
}
