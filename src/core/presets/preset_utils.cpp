/*
 * Implements the preset helpers that the export, import and reset workflows share. It reads the
 * connected device and model from the device manager, asks warnings through the dialog helper,
 * chooses which presets to leave out, turns positions into labels, and checks payloads against the
 * loaded module catalogue. fetchPresets drives the device data provider: it sends every export
 * request, awaits the provider's wait for all payloads, then records through notePresetUses what
 * each fetched preset uses. The IR and clone checks read ModuleProvider::current() on each call,
 * so their answers follow whichever catalogue is loaded at that moment.
 */
#include "preset_utils.h"

#include "presets/preset_steps.h"

#include "extension/ex_int.h"
#include "model/preset_details_model.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QPointer>

#include <array>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

using namespace PresetSteps;

// ---- steps the workflows share -----------------------------------------------

QString PresetSteps::currentDeviceName()
{
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    return device ? device->name : QString();
}

bool PresetSteps::currentHasBankLabels()
{
    // Without a connected model this answers false, so labels fall back to the P/F style.
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    return model && model->presetLabels == PresetLabelStyle::banks;
}

QCoro::Task<bool> PresetSteps::askWarning(QString content, bool answerWithoutHost)
{
    const QString title = tr(u"Warning");
    QCoro::Task<bool> asking = DialogHelper::askCancel(title, content, answerWithoutHost);
    const bool cancel = co_await asking;
    co_return cancel;
}

// Asks the IR warning, then the clone warning. A warning with no places or no action is skipped
// without asking. Example: count 3, irPlaces {2}, clonePlaces {0, 2}, both answered "Cancel":
// skipped becomes {2}, then {2, 0}, sorted to {0, 2}, and cancelled is false because one preset
// remains.
QCoro::Task<PresetSteps::SkipChoice>
PresetSteps::chooseSkipped(int count, QList<int> irPlaces, QList<int> clonePlaces,
                           PresetUtils::WarningAction onIrWarning,
                           PresetUtils::WarningAction onCloneWarning)
{
    SkipChoice choice;
    // Pointers let one loop ask both warnings in a fixed order without copying the lists or the
    // actions.
    const std::array<std::pair<const QList<int> *, const PresetUtils::WarningAction *>, 2>
        warnings {{{&irPlaces, &onIrWarning}, {&clonePlaces, &onCloneWarning}}};
    for (const auto &[places, warn] : warnings) {
        if (places->isEmpty() || !*warn)
            continue;
        QCoro::Task<bool> asking = (*warn)();
        if (!co_await asking)
            continue; // "OK": they go without those files
        // Nothing would be left: the next warning is not shown.
        if (places->size() == count) {
            // This replaces any places an earlier warning added, and the list is returned without
            // the sort below.
            choice.cancelled = true;
            choice.skipped = *places;
            co_return choice;
        }
        // Appending only new places means a preset that uses both an IR and a clone counts once in
        // the final size comparison.
        for (const int place : *places) {
            if (!choice.skipped.contains(place))
                choice.skipped.append(place);
        }
    }
    std::sort(choice.skipped.begin(), choice.skipped.end());
    // Two warnings can together leave nothing. With count 2, irPlaces {0} and clonePlaces {1},
    // both cancelled, skipped {0, 1} has size 2, so cancelled is true.
    choice.cancelled = choice.skipped.size() == count;
    co_return choice;
}

void PresetSteps::notePresetUses(DeviceDataProvider &provider, const QList<int> &positions,
                                 const QList<ZkByteList> &payloads)
{
    const ModuleProvider *modules = ModuleProvider::current();
    if (!modules || !modules->moduleModel)
        return;
    QList<PresetUse> uses;
    uses.reserve(payloads.size());
    // One PresetUse per payload, in payload order, so uses[i] pairs with positions[i] when the
    // provider stores them.
    for (const ZkByteList &payload : payloads)
        uses.append({PresetUtils::checkPresetIsContainUserIR(payload),
                     PresetUtils::checkPresetIsContainSoundClone(payload)});
    provider.notePresetUses(positions, uses);
}

// ---- labels and checks -------------------------------------------------------

QString PresetUtils::getPresetPrefix(bool bankLabels, int position)
{
    // Positions come from the device's list; a negative one has no label.
    if (position < 0)
        return {};
    // Example: position 7 is bank 'A' + 7/3 = C and slot 7%3 + 1 = 3, giving C03; position 12
    // gives E01 (12 - 11).
    if (bankLabels) {
        // Four banks of three, then bank E runs on without limit.
        if (position < 12) {
            const QChar bank = QChar(char16_t(u'A' + position / 3));
            return bank + ExInt::toPadLeft2(position % 3 + 1);
        }
        return u'E' + ExInt::toPadLeft2(position - 11);
    }
    // Fifty user presets; from 50 on the factory presets that mirror them.
    if (position < 50)
        return u'P' + ExInt::toPadLeft2(position + 1);
    // Position 49 is P50, position 50 is F01 and position 53 is F04.
    return u'F' + ExInt::toPadLeft2(position - 49);
}

// A linear search that compares each position's ExInt::getPresetPrefix label with the given one;
// the first match wins, and presetCount bounds the search.
int PresetUtils::presetPosition(const QString &label, qsizetype presetCount)
{
    for (int p = 0; p < presetCount; ++p) {
        if (ExInt::getPresetPrefix(p) == label)
            return p;
    }
    return -1;
}

PresetUtils::WarningAction PresetUtils::warningPrompt(QStringView contentKey,
                                                      bool answerWithoutHost)
{
    // The text is translated once, when the action is made; each call of the returned action shows
    // a new prompt with it.
    const QString content = tr(contentKey.toString());
    return [content, answerWithoutHost] {
        return askWarning(content, answerWithoutHost);
    };
}

bool PresetUtils::checkPresetIsContainUserIR(const ZkByteList &payload)
{
    const ModuleProvider *modules = ModuleProvider::current();
    return PresetModel::containsUserIR(payload, modules ? modules->userIrFxids : QList<int>());
}

bool PresetUtils::checkPresetIsContainSoundClone(const ZkByteList &payload)
{
    const ModuleProvider *modules = ModuleProvider::current();
    // The clone slot depends on the connected device's port name; without a device,
    // PrstFile::cloneSlot is given an empty name.
    return PresetModel::containsSoundClone(payload, modules ? modules->cloneFxids : QList<int>(),
                                           PrstFile::cloneSlot(currentDeviceName()));
}

// ---- fetch -------------------------------------------------------------------

QCoro::Task<QList<ZkByteList>> PresetUtils::fetchPresets(QList<int> positions)
{
    // A QPointer, because the provider can be destroyed while this coroutine is suspended; it is
    // checked again after the wait.
    QPointer<DeviceDataProvider> provider = DeviceDataProvider::current();
    if (!provider) {
        debugErrorLog(u"export: no device data"_s);
        co_return {};
    }
    // All requests back to back: each empties the list of received payloads, and
    // no answer arrives before the last request is out.
    for (const int position : std::as_const(positions))
        provider->requestExportPreset(position);
    QCoro::Task<QList<ZkByteList>> waiting = provider->waitExportPreset(int(positions.size()));
    const QList<ZkByteList> payloads = co_await waiting;
    // A partial answer is logged and reported as an empty list, so callers never get some payloads
    // without the others.
    if (payloads.size() != positions.size()) {
        debugErrorLog(u"export: "_s + QString::number(payloads.size()) + u" of "_s
                      + QString::number(positions.size()) + u" presets arrived"_s);
        co_return {};
    }
    // If the provider went away during the wait, the payloads are still returned; only their uses
    // go unrecorded.
    if (provider)
        notePresetUses(*provider, positions, payloads);
    co_return payloads;
}
