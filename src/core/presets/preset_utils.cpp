#include "preset_utils.h"

#include "extension/ex_int.h"
#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "model/preset_details_model.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/user_path.h"
#include "runtime/working_files.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// More copies of one preset in one folder than anyone keeps; past this the
// file counts as not written rather than the search going on without end.
constexpr int maxFileCopies = 9999;

QString currentDeviceName()
{
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    return device ? device->name : QString();
}

bool currentHasBankLabels()
{
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    return model && model->presetLabels == PresetLabelStyle::banks;
}

QString positionsText(const QList<int> &positions)
{
    QStringList parts;
    for (const int p : positions)
        parts << QString::number(p);
    return u'[' + parts.join(u", "_s) + u']';
}

QCoro::Task<bool> askWarning(QString content, bool answerWithoutHost)
{
    const QString title = tr(u"Warning");
    QCoro::Task<bool> asking = DialogHelper::askCancel(title, content, answerWithoutHost);
    const bool cancel = co_await asking;
    co_return cancel;
}

// Which presets an export or import leaves out after the two warnings, asked
// only when there are such presets, the IR warning first.
struct SkipChoice
{
    bool cancelled = false; // nothing would be left
    QList<int> skipped; // ascending places
};

QCoro::Task<SkipChoice> chooseSkipped(int count, QList<int> irPlaces, QList<int> clonePlaces,
                                      PresetUtils::WarningAction onIrWarning,
                                      PresetUtils::WarningAction onCloneWarning)
{
    SkipChoice choice;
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
            choice.cancelled = true;
            choice.skipped = *places;
            co_return choice;
        }
        for (const int place : *places) {
            if (!choice.skipped.contains(place))
                choice.skipped.append(place);
        }
    }
    std::sort(choice.skipped.begin(), choice.skipped.end());
    choice.cancelled = choice.skipped.size() == count;
    co_return choice;
}

// ---- the export writer (worker thread) ----

// Everything the writer needs, copied: the provider's lists may change meanwhile.
struct ExportJob
{
    QList<ZkByteList> payloads;
    QList<int> positions;
    QList<int> skipped;
    QString folder;
    QString portName; // of the exporting model
    bool bankLabels = false;
    std::chrono::milliseconds staleAge {};
};

struct WriteOutcome
{
    QStringList written;
    QStringList errors;
    QList<int> failedPositions; // one per error
};

// The hidden temporary files a preset is written into before it gets its name
// (WorkingFiles::writeTemporary): ".<first final name>.<6 letters or digits>.part".
const QString partNameFilter = u".*.prst.??????.part"_s;

// Writes the bytes whole under a temporary name, then gives the file the first
// free name of label-name.prst, label-name(1).prst, ... with a rename that never
// replaces what stands at a name (a file, a folder, a link, even a dangling one),
// and returns the path. A file that cannot be written whole never gets a final
// name, and its temporary file is removed.
QString writeNewFile(const QString &folder, const QString &label, const QString &name,
                     const QByteArray &bytes, QString *error)
{
    const QString temporary =
        WorkingFiles::writeTemporary(folder, PrstFile::fileName(label, name, 0), bytes, error);
    if (temporary.isEmpty())
        return {};
    const auto nameAt = [&folder, &label, &name](int copy) -> QString {
        return folder + u'/' + PrstFile::fileName(label, name, copy);
    };
    const QString path =
        WorkingFiles::renameToFreeName(temporary, nameAt, maxFileCopies + 1, error);
    if (path.isEmpty()) {
        QFile::remove(temporary);
        if (error->isEmpty())
            *error = folder + u": no free file name for "_s + label + u'-' + name;
    }
    return path;
}

WriteOutcome writePresetFiles(const ExportJob &job)
{
    WriteOutcome outcome;
    // Temporary files that a stopped export left in this folder.
    WorkingFiles::removeStale(job.folder, {partNameFilter}, job.staleAge);
    for (qsizetype i = 0; i < job.payloads.size(); ++i) {
        if (job.skipped.contains(int(i)))
            continue;
        const ZkByteList &payload = job.payloads.at(i);
        const int position = job.positions.value(i);
        const QString label = PresetUtils::getPresetPrefix(job.bankLabels, position);
        if (payload.size() < PrstFile::presetHeadSize) {
            outcome.errors << label + u": the device sent "_s + QString::number(payload.size())
                    + u" bytes, too few for a preset"_s;
            outcome.failedPositions << position;
            continue;
        }
        QString error;
        const PresetUtils::ExportedFile file =
            PresetUtils::exportedFile(job.portName, job.bankLabels, position, payload);
        const QString path =
            writeNewFile(job.folder, file.label, file.presetName, file.bytes, &error);
        if (path.isEmpty()) {
            outcome.errors << error;
            outcome.failedPositions << position;
        } else {
            outcome.written << path;
        }
    }
    return outcome;
}

// Tells the device data what the presets whose payloads passed through use,
// once the model's catalogue is there to tell (without it every preset would
// seem to use nothing).
void notePresetUses(DeviceDataProvider &provider, const QList<int> &positions,
                    const QList<ZkByteList> &payloads)
{
    const ModuleProvider *modules = ModuleProvider::current();
    if (!modules || !modules->moduleModel)
        return;
    QList<PresetUse> uses;
    uses.reserve(payloads.size());
    for (const ZkByteList &payload : payloads)
        uses.append({PresetUtils::checkPresetIsContainUserIR(payload),
                     PresetUtils::checkPresetIsContainSoundClone(payload)});
    provider.notePresetUses(positions, uses);
}

// ---- import

// A picked file, whole; an empty list and the reason when it cannot be read.
ZkByteList readPresetFile(const QString &path, QString *error)
{
    const UserPath::UserPathRead read = UserPath::readFile(path, UserPath::Kind::presetFile);
    if (!read.result.ok) {
        *error = read.result.reason;
        return {};
    }
    return ByteOrder::toByteList(read.bytes);
}

// The items at the indexes, in their order; an empty list stays empty (a list
// that was not read).
template<class T> QList<T> picked(const QList<T> &items, const QList<int> &indexes)
{
    QList<T> kept;
    if (items.isEmpty())
        return kept;
    for (const int i : indexes)
        kept << items.at(i);
    return kept;
}

} // namespace

// ---- labels and checks -------------------------------------------------------

QString PresetUtils::getPresetPrefix(bool bankLabels, int position)
{
    // Positions come from the device's list; a negative one has no label.
    if (position < 0)
        return {};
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
    return u'F' + ExInt::toPadLeft2(position - 49);
}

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
    return PresetModel::containsSoundClone(payload, modules ? modules->cloneFxids : QList<int>(),
                                           PrstFile::cloneSlot(currentDeviceName()));
}

// ---- export ------------------------------------------------------------------

QCoro::Task<ExportPathResult> PresetUtils::getExportPresetPath()
{
    ExportPathResult result {QString(), true, QString()};
    const QString title = tr(u"Export Preset");
    QCoro::Task<QString> picking = FilePicker::pickFolder(title);
    result.path = co_await picking;
    if (result.path.isEmpty()) {
        result.selected = false;
        result.message = u"No export path selected"_s;
    }
    co_return result;
}

PresetUtils::ExportedFile PresetUtils::exportedFile(const QString &portName, bool bankLabels,
                                                    int position, const ZkByteList &payload)
{
    ExportedFile file;
    file.label = getPresetPrefix(bankLabels, position);
    file.presetName = PrstFile::presetName(payload);
    file.fileName = PrstFile::fileName(file.label, file.presetName, 0);
    file.bytes = PrstFile::encode(ZkMIDIMessage::stringToCharList(portName), payload);
    return file;
}

PresetUtils::ExportedFile PresetUtils::exportedFile(int position, const ZkByteList &payload)
{
    return exportedFile(currentDeviceName(), currentHasBankLabels(), position, payload);
}

QCoro::Task<QList<ZkByteList>> PresetUtils::fetchPresets(QList<int> positions)
{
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
    if (payloads.size() != positions.size()) {
        debugErrorLog(u"export: "_s + QString::number(payloads.size()) + u" of "_s
                      + QString::number(positions.size()) + u" presets arrived"_s);
        co_return {};
    }
    if (provider)
        notePresetUses(*provider, positions, payloads);
    co_return payloads;
}

QCoro::Task<ExportPresetResult> PresetUtils::exportPreset(QList<int> positions,
                                                          WarningAction onCloneWarning,
                                                          WarningAction onIrWarning, QString folder)
{
    debugSuccessLog(QString::number(positions.size()));
    ExportPresetResult result;
    if (folder.isEmpty() || positions.isEmpty()) {
        result.cancelled = true;
        co_return result;
    }
    QCoro::Task<QList<ZkByteList>> fetching = fetchPresets(positions);
    const QList<ZkByteList> payloads = co_await fetching;
    if (payloads.isEmpty()) {
        result.failedPositions = positions;
        for (qsizetype i = 0; i < positions.size(); ++i)
            result.failedReasons << tr(u"The device did not send the preset in time");
        co_return result;
    }

    debugSuccessLog(QString::number(payloads.size()));
    for (int i = 0; i < payloads.size(); ++i) {
        if (checkPresetIsContainUserIR(payloads.at(i)))
            result.irPresets.append(i);
        if (checkPresetIsContainSoundClone(payloads.at(i)))
            result.clonePresets.append(i);
    }
    QCoro::Task<SkipChoice> choosing = chooseSkipped(
        int(payloads.size()), result.irPresets, result.clonePresets, onIrWarning, onCloneWarning);
    const SkipChoice choice = co_await choosing;
    for (const int place : choice.skipped) {
        QList<int> &leftOut =
            result.irPresets.contains(place) ? result.leftOutForIr : result.leftOutForClone;
        leftOut << positions.value(place);
    }
    if (choice.cancelled) {
        result.cancelled = true;
        co_return result;
    }

    ExportJob job;
    job.payloads = payloads;
    job.positions = positions;
    job.skipped = choice.skipped;
    job.folder = folder;
    job.portName = currentDeviceName();
    job.bankLabels = currentHasBankLabels();
    job.staleAge = Durations::current().staleWorkingFile;
    // The files are written on a worker; the event loop stays free meanwhile.
    QFuture<WriteOutcome> writing = QtConcurrent::run(writePresetFiles, job);
    try {
        const WriteOutcome outcome = co_await writing;
        result.writtenFiles = outcome.written;
        result.writeErrors = outcome.errors;
        result.failedPositions = outcome.failedPositions;
        result.failedReasons = outcome.errors;
    } catch (...) {
        debugErrorLog(u"export: the writer stopped on an error"_s);
        result.failedWithError = true;
        co_return result;
    }
    for (const QString &error : std::as_const(result.writeErrors))
        debugErrorLog(u"export: "_s + error);
    debugSuccessLog(QString::number(result.writtenFiles.size()));
    result.success = result.writeErrors.isEmpty();
    co_return result;
}

PresetOutcome PresetUtils::exportOutcome(const ExportPresetResult &result)
{
    if (result.success)
        return {u"Export success"_s, true};
    if (result.failedWithError)
        return {u"Export timeout"_s, false};
    if (result.cancelled)
        return {u"Export cancel"_s, false};
    return {u"Export fail"_s, false};
}

// ---- import ------------------------------------------------------------------

bool PresetUtils::isPresetFileName(const QString &path)
{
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
    if (picked.size() > presetCount) {
        result.problem = tr(u"Import up to x files").replace(u'x', QString::number(presetCount));
        return result;
    }
    std::sort(picked.begin(), picked.end());
    for (const QString &path : std::as_const(picked)) {
        if (!isPresetFileName(path)) {
            result.problem = tr(u"Incorrect file type");
            return result;
        }
    }
    // Nothing is opened before every file has passed.
    for (const QString &path : std::as_const(picked)) {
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
    const PickedPresets checked =
        checkPickedPresets(picked, provider ? provider->presetList().size() : 0);
    if (!checked.problem.isEmpty())
        ExString::showWarningToast(checked.problem);
    co_return checked.files;
}

bool PresetUtils::checkPreset(ZkByteList &bytes, ImportPresetResult &result, int place,
                              QString *error)
{
    PrstFile::ReadResult read = PrstFile::read(bytes, currentDeviceName());
    if (!read.ok) {
        if (error)
            *error = read.error;
        return false;
    }
    bytes = std::move(read.payload);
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
    if (locations.size() != files.size()) {
        debugErrorLog(u"import: "_s + QString::number(files.size()) + u" files for "_s
                      + QString::number(locations.size()) + u" locations"_s);
        co_return result;
    }

    QList<ZkByteList> payloads;
    for (int i = 0; i < files.size(); ++i) {
        QString error;
        ZkByteList bytes = readPresetFile(files.at(i), &error);
        if (error.isEmpty() && checkPreset(bytes, result, i, &error)) {
            payloads.append(std::move(bytes));
        } else {
            result.invalidFiles.append(files.at(i));
            result.invalidReasons.append(error);
        }
    }
    result.allValid = result.invalidFiles.isEmpty();
    if (!result.allValid)
        co_return result;
    // Writing a factory preset is asked first (the command line has asked for
    // --force before it comes here).
    if (const DeviceDataProvider *data = DeviceDataProvider::current()) {
        const QString warning = factoryWriteWarning(*data, locations);
        if (!warning.isEmpty()) {
            QCoro::Task<bool> asking = askWarning(warning, false);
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
    for (int i = 0; i < payloads.size(); ++i) {
        if (choice.skipped.contains(i))
            continue;
        sent.append(payloads.at(i));
        sentLocations.append(locations.at(i));
        sentFiles.append(files.at(i));
    }
    // What the presets replace, for the history.
    QCoro::Task<QList<ZkByteList>> fetchingBefore = fetchPresets(sentLocations);
    const QList<ZkByteList> before = co_await fetchingBefore;
    // In the history before the first request, so that a stopped import can be undone.
    HistoryHooks::PresetBatch batch(HistoryKind::presetImport, sentLocations, before, sent,
                                    sentFiles);
    QCoro::Task<> recording = batch.start();
    co_await recording;
    QCoro::Task<bool> sending = sendPresets(sent, sentLocations);
    result.success = co_await sending;
    // Presets written without their acknowledgement changed the device all the same.
    QCoro::Task<QList<int>> checking = presetsHeld(sent, sentLocations, result.success);
    const QList<int> held = co_await checking;
    QCoro::Task<qint64> finishing = batch.finish(held);
    co_await finishing;
    co_return result;
}

bool PresetUtils::samePreset(const QByteArray &a, const QByteArray &b)
{
    return a.size() >= 4 && b.size() >= 4 && a.sliced(4) == b.sliced(4);
}

QCoro::Task<QList<int>> PresetUtils::presetsHeld(QList<ZkByteList> payloads, QList<int> locations,
                                                 bool acknowledged)
{
    QList<int> held;
    if (acknowledged) {
        for (int i = 0; i < locations.size(); ++i)
            held << i;
        co_return held;
    }
    QCoro::Task<QList<ZkByteList>> fetching = fetchPresets(locations);
    const QList<ZkByteList> now = co_await fetching;
    for (int i = 0; i < now.size() && i < payloads.size(); ++i) {
        if (samePreset(ByteOrder::toByteArray(now.at(i)), ByteOrder::toByteArray(payloads.at(i))))
            held << i;
    }
    co_return held;
}

QCoro::Task<bool> PresetUtils::sendPresets(QList<ZkByteList> payloads, QList<int> locations)
{
    QPointer<DeviceDataProvider> provider = DeviceDataProvider::current();
    if (!provider || payloads.size() != locations.size()) {
        debugErrorLog(u"import: no device data"_s);
        co_return false;
    }
    // Back to back; each request restarts the acknowledgement count, and no
    // acknowledgement arrives before the last one is out.
    QStringList names;
    for (int i = 0; i < payloads.size(); ++i) {
        ZkByteList payload = payloads.at(i);
        names.append(PrstFile::presetName(payload));
        const ZkByteList number = ZkMIDIMessage::coverIntToList4(locations.at(i));
        std::copy(number.begin(), number.end(), payload.begin());
        provider->importPreset(payload);
    }
    QCoro::Task<bool> waiting = provider->waitImportPreset(int(payloads.size()));
    const bool acknowledged = co_await waiting;
    if (!acknowledged || !provider)
        co_return false;
    for (int i = 0; i < names.size(); ++i)
        provider->setPresetName(locations.at(i), names.at(i));
    notePresetUses(*provider, locations, payloads);
    co_return true;
}

PresetOutcome PresetUtils::importOutcome(const ImportPresetResult &result)
{
    if (!result.allValid)
        return {u"Import failed, please check file content"_s, false};
    if (result.success)
        return {u"Import success"_s, true};
    if (result.cancelled)
        return {u"Import cancel"_s, false};
    return {u"Import fail"_s, false};
}

PresetUtils::PresetResetPlan PresetUtils::planPresetReset(const DeviceDataProvider &data,
                                                          const QList<int> &positions)
{
    PresetResetPlan plan;
    for (const int position : positions) {
        if (data.factorySource(position))
            plan.positions.append(position);
        else
            plan.leftOut.append(position);
    }
    return plan;
}

QString PresetUtils::factoryWriteWarning(const DeviceDataProvider &data,
                                         const QList<int> &positions)
{
    QStringList sentences;
    for (const int target : positions) {
        QStringList users;
        for (int p = 0; p < data.presetList().size(); ++p) {
            if (p != target && data.factorySource(p) == target)
                users << ExInt::getPresetPrefix(p);
        }
        if (users.isEmpty())
            continue;
        sentences << tr(u"%1 is a factory preset: Reset of %2 will then return to what is put "
                        u"there, not to the factory sound.")
                         .arg(ExInt::getPresetPrefix(target), users.join(u", "_s));
    }
    return sentences.join(u' ');
}

QCoro::Task<bool> PresetUtils::resetPreset(QList<int> positions)
{
    DeviceDataProvider *provider = DeviceDataProvider::current();
    if (!provider) {
        debugErrorLog(u"reset: no device data"_s);
        co_return false;
    }
    if (const QList<int> leftOut = planPresetReset(*provider, positions).leftOut;
        !leftOut.isEmpty()) {
        debugErrorLog(u"reset: no factory content for position "_s
                      + QString::number(leftOut.first()) + u", nothing reset"_s);
        co_return false;
    }
    // What the reset replaces, for the history.
    QPointer<DeviceDataProvider> guarded = provider;
    QCoro::Task<QList<ZkByteList>> fetchingBefore = fetchPresets(positions);
    const QList<ZkByteList> before = co_await fetchingBefore;
    // In the history before the first request; what the reset puts there is
    // known only after it.
    HistoryHooks::PresetBatch batch(HistoryKind::presetReset, positions, before, {});
    QCoro::Task<> recording = batch.start();
    co_await recording;
    if (!guarded)
        co_return false;
    // All requests back to back (each zeroes the count before any answer can
    // arrive); every acknowledged 0x1f counts.
    for (const int position : std::as_const(positions))
        guarded->singlePresetReset(position);
    const bool acknowledged = co_await guarded->waitPresetReset(int(positions.size()));
    // What the reset put there, asked as the export asks.
    QCoro::Task<QList<ZkByteList>> fetchingAfter = fetchPresets(positions);
    const QList<ZkByteList> after = co_await fetchingAfter;
    QList<int> changed;
    if (acknowledged) {
        for (int i = 0; i < positions.size(); ++i)
            changed << i;
    } else if (before.size() == positions.size()) {
        // Presets reset without their acknowledgement changed the device all the
        // same: those that no longer hold what they held are recorded.
        for (int i = 0; i < after.size(); ++i) {
            if (!samePreset(ByteOrder::toByteArray(before.at(i)),
                            ByteOrder::toByteArray(after.at(i))))
                changed << i;
        }
    }
    QCoro::Task<qint64> finishing = batch.finish(
        changed, after.size() == positions.size() ? picked(after, changed) : QList<ZkByteList>());
    co_await finishing;
    co_return acknowledged;
}
