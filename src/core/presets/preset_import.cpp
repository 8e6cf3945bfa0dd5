/*
 * Imports preset files into the device. pickePreset lets the user pick files, and
 * checkPickedPresets tests the whole pick before any file is opened. importPreset reads and checks
 * every file, turning each into a bare payload, and stops if any fails. It then asks about
 * overwriting factory sources and, through chooseSkipped, about user-IR and clone presets. The
 * kept payloads are recorded in a history batch together with what their targets held, then sent
 * by sendPresets. presetsHeld tells the batch which targets actually changed.
 */
#include "preset_import.h"

#include "presets/preset_reset.h"
#include "presets/preset_steps.h"

#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "provider/device_data_provider.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/user_path.h"
#include "ui_boundary/ui_facade.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

using namespace PresetSteps;

namespace {

// Log text for a list of locations, e.g. [3, 7].
QString positionsText(const QList<int> &positions)
{
    QStringList parts;
    for (const int p : positions)
        parts << QString::number(p);
    return u'[' + parts.join(u", "_s) + u']';
}

// A picked file, whole; an empty list and the reason when it cannot be read.
ZkByteList readPresetFile(const QString &path, QString *error)
{
    // A read failure leaves the reason in error and returns an empty list. A file that reads as
    // empty sets no error and is left for checkPreset to refuse.
    const UserPath::UserPathRead read = UserPath::readFile(path, UserPath::Kind::presetFile);
    if (!read.result.ok) {
        *error = read.result.reason;
        return {};
    }
    return ByteOrder::toByteList(read.bytes);
}

} // namespace

bool PresetUtils::isPresetFileName(const QString &path)
{
    // QFileInfo::suffix takes the text after the last dot, so "a.tar.prst" passes and "a.PRST"
    // does not.
    return QFileInfo(path).suffix() == u"prst"_s;
}

PresetUtils::PickedPresets PresetUtils::checkPickedPresets(QStringList picked,
                                                           qsizetype presetCount)
{
    PickedPresets result;
    if (picked.isEmpty()) {
        result.problem = tr(u"Please select a preset file");
        return result;
    }
    // Every 'x' in the translated text becomes the count, e.g. 3 picked with presetCount 2 gives
    // "Import up to 2 files".
    if (picked.size() > presetCount) {
        result.problem = tr(u"Import up to x files").replace(u'x', QString::number(presetCount));
        return result;
    }
    // Sorted as texts before anything else, so "b10.prst" comes before "b2.prst"; importPreset
    // pairs location i with this order.
    std::sort(picked.begin(), picked.end());
    for (const QString &path : std::as_const(picked)) {
        if (!isPresetFileName(path)) {
            result.problem = tr(u"Incorrect file type");
            return result;
        }
    }
    // Nothing is opened before every file has passed.
    for (const QString &path : std::as_const(picked)) {
        // Only the first failing path is reported, with UserPath's own message.
        if (const UserPath::UserPathResult check =
                UserPath::check(path, UserPath::Kind::presetFile);
            !check.ok) {
            result.problem = check.message;
            return result;
        }
    }
    result.files = picked;
    return result;
}

QCoro::Task<QStringList> PresetUtils::pickePreset()
{
    const QString title = tr(u"Import Preset");
    QCoro::Task<QStringList> picking = FilePicker::pickFiles(title, QStringList(), true);
    const QStringList picked = co_await picking;
    const DeviceDataProvider *provider = DeviceDataProvider::current();
    // With no provider the count is 0, so any non-empty pick is refused.
    const PickedPresets checked =
        checkPickedPresets(picked, provider ? provider->presetList().size() : 0);
    if (!checked.problem.isEmpty())
        ExString::showWarningToast(checked.problem);
    co_return checked.files;
}

bool PresetUtils::checkPreset(ZkByteList &bytes, ImportPresetResult &result, int place,
                              QString *error)
{
    // On failure bytes is left as read; it is replaced by the payload only after the model and
    // checksum pass.
    PrstFile::ReadResult read = PrstFile::read(bytes, currentDeviceName());
    if (!read.ok) {
        if (error)
            *error = read.error;
        return false;
    }
    bytes = std::move(read.payload);
    // place is the file's index, the same index used for files, locations and chooseSkipped.
    if (checkPresetIsContainUserIR(bytes))
        result.irFiles.append(place);
    if (checkPresetIsContainSoundClone(bytes))
        result.cloneFiles.append(place);
    return true;
}

QCoro::Task<ImportPresetResult> PresetUtils::importPreset(QStringList files, QList<int> locations,
                                                          WarningAction onCloneWarning,
                                                          WarningAction onIrWarning)
{
    debugSuccessLog(u'[' + files.join(u", "_s) + u"] "_s + positionsText(locations));
    ImportPresetResult result;
    // A mismatch returns with allValid still false, so importOutcome reports "Import failed,
    // please check file content".
    if (locations.size() != files.size()) {
        debugErrorLog(u"import: "_s + QString::number(files.size()) + u" files for "_s
                      + QString::number(locations.size()) + u" locations"_s);
        co_return result;
    }

    QList<ZkByteList> payloads;
    // Every file is read even after one fails, so each invalid file is listed with its reason.
    for (int i = 0; i < files.size(); ++i) {
        QString error;
        ZkByteList bytes = readPresetFile(files.at(i), &error);
        // The short-circuit keeps checkPreset from running on a file that could not be read.
        if (error.isEmpty() && checkPreset(bytes, result, i, &error)) {
            payloads.append(std::move(bytes));
        } else {
            result.invalidFiles.append(files.at(i));
            result.invalidReasons.append(error);
        }
    }
    result.allValid = result.invalidFiles.isEmpty();
    // Past this point every file produced a payload, so payloads[i] belongs to files[i] and
    // locations[i].
    if (!result.allValid)
        co_return result;
    // Writing a factory preset is asked first (the command line has asked for
    // --force before it comes here).
    if (const DeviceDataProvider *data = DeviceDataProvider::current()) {
        const QString warning = factoryWriteWarning(*data, locations);
        if (!warning.isEmpty()) {
            QCoro::Task<bool> asking = askWarning(warning, false);
            // A true answer means the user cancelled; nothing has been sent yet.
            const bool cancel = co_await asking;
            if (cancel) {
                result.cancelled = true;
                co_return result;
            }
        }
    }

    QCoro::Task<SkipChoice> choosing = chooseSkipped(
        int(files.size()), result.irFiles, result.cloneFiles, onIrWarning, onCloneWarning);
    const SkipChoice choice = co_await choosing;
    result.skippedFiles = choice.skipped;
    if (choice.cancelled) {
        result.cancelled = true;
        co_return result;
    }
    QList<ZkByteList> sent;
    QList<int> sentLocations;
    QStringList sentFiles;
    // Skipped places are dropped from all three lists together, keeping them aligned.
    for (int i = 0; i < payloads.size(); ++i) {
        if (choice.skipped.contains(i))
            continue;
        sent.append(payloads.at(i));
        sentLocations.append(locations.at(i));
        sentFiles.append(files.at(i));
    }
    // What the presets replace, for the history.
    QCoro::Task<QList<ZkByteList>> fetchingBefore = fetchPresets(sentLocations);
    // Fetched in the order of sentLocations, so before[i] is what sent[i] replaces.
    const QList<ZkByteList> before = co_await fetchingBefore;
    // In the history before the first request, so that a stopped import can be undone.
    HistoryHooks::PresetBatch batch(HistoryKind::presetImport, sentLocations, before, sent,
                                    sentFiles);
    QCoro::Task<> recording = batch.start();
    co_await recording;
    QCoro::Task<bool> sending = sendPresets(sent, sentLocations);
    // success is true only when the device acknowledged every preset sent.
    result.success = co_await sending;
    // Presets written without their acknowledgement changed the device all the same.
    QCoro::Task<QList<int>> checking = presetsHeld(sent, sentLocations, result.success);
    const QList<int> held = co_await checking;
    // Only the indexes in held are recorded as changed.
    QCoro::Task<qint64> finishing = batch.finish(held);
    co_await finishing;
    co_return result;
}

QCoro::Task<QList<int>> PresetUtils::presetsHeld(QList<ZkByteList> payloads, QList<int> locations,
                                                 bool acknowledged)
{
    QList<int> held;
    // Acknowledged: every index is held without asking the device, e.g. 3 locations give [0, 1,
    // 2].
    if (acknowledged) {
        for (int i = 0; i < locations.size(); ++i)
            held << i;
        co_return held;
    }
    QCoro::Task<QList<ZkByteList>> fetching = fetchPresets(locations);
    const QList<ZkByteList> now = co_await fetching;
    // A failed read-back gives an empty list and so nothing held; otherwise pairs are compared up
    // to the shorter list.
    for (int i = 0; i < now.size() && i < payloads.size(); ++i) {
        if (samePreset(now.at(i), payloads.at(i)))
            held << i;
    }
    co_return held;
}

QCoro::Task<bool> PresetUtils::sendPresets(QList<ZkByteList> payloads, QList<int> locations)
{
    // A QPointer, because the provider can be destroyed while the acknowledgements are awaited.
    QPointer<DeviceDataProvider> provider = DeviceDataProvider::current();
    // Sizes that differ send nothing and return false.
    if (!provider || payloads.size() != locations.size()) {
        debugErrorLog(u"import: no device data"_s);
        co_return false;
    }
    // Back to back; each request restarts the acknowledgement count, and no
    // acknowledgement arrives before the last one is out.
    QStringList names;
    for (int i = 0; i < payloads.size(); ++i) {
        // A copy, so the caller's payload keeps its own preset number. The first 4 bytes are
        // overwritten with the location, so each payload must hold at least 4.
        ZkByteList payload = payloads.at(i);
        names.append(PrstFile::presetName(payload));
        const ZkByteList number = ZkMIDIMessage::coverIntToList4(locations.at(i));
        std::copy(number.begin(), number.end(), payload.begin());
        provider->importPreset(payload);
    }
    // Waits for as many acknowledgements as presets were sent.
    QCoro::Task<bool> waiting = provider->waitImportPreset(int(payloads.size()));
    const bool acknowledged = co_await waiting;
    // The provider is checked again because it may have gone during the wait.
    if (!acknowledged || !provider)
        co_return false;
    // Names and uses are updated only after full acknowledgement; otherwise the list keeps the old
    // names.
    for (int i = 0; i < names.size(); ++i)
        provider->setPresetName(locations.at(i), names.at(i));
    notePresetUses(*provider, locations, payloads);
    co_return true;
}

PresetOutcome PresetUtils::importOutcome(const ImportPresetResult &result)
{
    // Checked before cancelled: a run cancelled at the factory warning passed the file check, so
    // it gives "Import cancel".
    if (!result.allValid)
        return {u"Import failed, please check file content"_s, false};
    if (result.success)
        return {u"Import success"_s, true};
    if (result.cancelled)
        return {u"Import cancel"_s, false};
    return {u"Import fail"_s, false};
}
