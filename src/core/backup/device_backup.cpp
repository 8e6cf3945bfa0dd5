#include "device_backup.h"

#include "controller/global_event_bus.h"
#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "history/history_recorder.h"
#include "presets/preset_export.h"
#include "presets/preset_utils.h"
#include "provider/device_data_provider.h"
#include "resource/app_identity.h"
#include "resource/build_info.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/poll_wait.h"
#include "runtime/user_path.h"
#include "runtime/working_files.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_models.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// Ticks a list request may take before the device counts as silent.
constexpr int listTickLimit = 90;

// More backups of one device in one second than anyone makes.
constexpr int maxNameCopies = 99;

bool cancelled(const DeviceBackup::CancelFlag &cancel)
{
    return cancel && cancel->load();
}

QString countText(int done, int total)
{
    return QString::number(done) + u'/' + QString::number(total);
}

// Writes bytes whole and synced into a new file of the backup's temporary
// folder (on a worker); the error, or empty.
QString writeWhole(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (WorkingFiles::writeWhole(path, bytes, &error) == WorkingFiles::Written::done)
        return {};
    return path + u": "_s + error;
}

// The temporary folders of backups: ".<port name> <date> <time>.<random>.part".
// ("?\?-": "??-" would read as a trigraph to a compiler in ISO mode.)
const QString temporaryFolderFilter = u".* ???\?-?\?-?? ??.??.??.??????.part"_s;

// A hidden folder of our own beside the final one; empty when none could be made.
// The temporary folders of stopped runs (the process was killed) go first.
QString makeTemporaryFolder(const QString &parent, const QString &finalName, QString *error)
{
    WorkingFiles::removeStale(parent, {temporaryFolderFilter},
                              Durations::current().staleWorkingFile);
    QDir dir(parent);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = u'.' + finalName + u'.' + WorkingFiles::randomPart() + u".part"_s;
        if (dir.exists(name))
            continue;
        if (dir.mkdir(name))
            return dir.filePath(name);
    }
    *error = tr(u"%1: cannot make a folder for the backup").arg(parent);
    return {};
}

// Gives the whole temporary folder its final name, never replacing anything.
QString nameFolder(const QString &temporary, const QString &parent, const QString &finalName,
                   QString *error)
{
    const auto nameAt = [&](int copy) -> QString {
        return QDir(parent).filePath(
            copy == 0 ? finalName : finalName + u" ("_s + QString::number(copy + 1) + u')');
    };
    const QString path = WorkingFiles::renameToFreeName(temporary, nameAt, maxNameCopies, error);
    if (path.isEmpty() && error->isEmpty())
        *error = tr(u"%1: no free name for %2").arg(parent, finalName);
    return path;
}

QList<BackupManifest::Slot> irSlots(const DeviceDataProvider &data)
{
    QList<BackupManifest::Slot> slots;
    for (int i = 0; i < data.irList().size(); ++i)
        slots.append({i + 1, data.irList()[i].irName, !data.irList()[i].isEmpty});
    return slots;
}

QList<BackupManifest::Slot> cloneSlots(const DeviceDataProvider &data)
{
    QList<BackupManifest::Slot> slots;
    for (const SoundClone &clone : data.soundCloneList())
        slots.append({clone.index + 1, clone.scName, !clone.isEmpty});
    return slots;
}

// A file name of at most maxNameBytes bytes (UTF-8), the stem shortened and the
// extension kept: the history keeps whatever name the user's file had.
QString shortenedFileName(const QString &name)
{
    constexpr qsizetype maxNameBytes = 200;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString stem = name.left(name.size() - suffix.size());
    while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > maxNameBytes)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + suffix;
}

// The files the IRs and clones in use came from, as the history holds them
// (only what this program put there, unchanged since), into "sources/" of the
// backup: "IR 01 - Room.wav". A slot whose file the history lacks is left out;
// one that cannot be written is named in the answer, and the rest go on.
QCoro::Task<QStringList> writeSourceFiles(QString folder, BackupManifest::Manifest manifest)
{
    QStringList skipped;
    const QString sources = QDir(folder).filePath(u"sources"_s);
    const std::array<std::pair<ItemKind, const QList<BackupManifest::Slot> *>, 2> kinds {
        {{ItemKind::ir, &manifest.irSlots}, {ItemKind::clone, &manifest.cloneSlots}}};
    for (const auto &kind : kinds) {
        const ItemKind item = kind.first;
        for (const BackupManifest::Slot &slot : *kind.second) {
            if (!slot.used)
                continue;
            QCoro::Task<std::optional<HistoryEntry>> looking =
                HistoryRecorder::instance().slotContent(manifest.portName, item, slot.slot - 1,
                                                        slot.name);
            const std::optional<HistoryEntry> known = co_await looking;
            if (!known || known->sourceBytes.isEmpty())
                continue;
            if (!QDir().mkpath(sources)) {
                skipped << tr(u"%1: cannot make the folder").arg(sources);
                co_return skipped;
            }
            // Portable after shortening: a cut may end the name in a space.
            const QString name = ExString::portableFileName(shortenedFileName(
                HistoryHooks::slotLabel(item, slot.slot - 1) + u" - "_s
                + ExString::sanitizeFileName(QFileInfo(known->sourceFile).fileName())));
            QFuture<QString> writing =
                QtConcurrent::run(writeWhole, QDir(sources).filePath(name), known->sourceBytes);
            const QString error = co_await writing;
            if (!error.isEmpty())
                skipped << error;
        }
    }
    co_return skipped;
}

// What a backup of the connected device will hold, before anything is read:
// the manifest's head (model, firmware, time, slots) and the preset count.
struct BackupPlan
{
    BackupManifest::Manifest manifest;
    int count = 0;
    bool bankLabels = false;
};

// The plan, or none with the reason when there is nothing to back up or no
// place to put it.
std::optional<BackupPlan> planBackup(const QString &parent, QString *error)
{
    const DeviceDataProvider *data = DeviceDataProvider::current();
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    if (!data || !device || !model) {
        *error = tr(u"no device is connected");
        return std::nullopt;
    }
    BackupPlan plan;
    plan.count = int(data->presetList().size());
    if (plan.count == 0) {
        *error = tr(u"the device lists no presets");
        return std::nullopt;
    }
    if (!QDir().mkpath(parent)) {
        *error = tr(u"%1: cannot make the folder").arg(parent);
        return std::nullopt;
    }
    BackupManifest::Manifest &manifest = plan.manifest;
    manifest.model = model->code;
    manifest.portName = device->name;
    manifest.firmware = data->globalModel().firmWareVersion;
    // Whole seconds with the local offset: the manifest writes no fractions.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    manifest.created = now.toOffsetFromUtc(now.offsetFromUtc());
    manifest.program = BuildInfo::version();
    manifest.irSlots = irSlots(*data);
    manifest.cloneSlots = cloneSlots(*data);
    plan.bankLabels = model->presetLabels == PresetLabelStyle::banks;
    return plan;
}

// How writing a backup's files went: the first error (empty when none, or when
// a cancel stopped it: the caller looks at the flag), and the source files left
// out.
struct BackupWrite
{
    QString error;
    QStringList skippedSources;
};

// Writes the backup's files into its temporary folder: one .prst file per
// payload (each noted in the manifest), the source files, then backup.json. A
// cancel stops it between two files. onWritten(n) after the n-th preset file.
QCoro::Task<BackupWrite> writeBackupFiles(QString temporary, BackupManifest::Manifest *manifest,
                                          bool bankLabels, QList<ZkByteList> payloads,
                                          DeviceBackup::CancelFlag cancel,
                                          std::function<void(int)> onWritten)
{
    BackupWrite written;
    const int count = int(payloads.size());
    for (int i = 0; i < count; ++i) {
        const PresetUtils::ExportedFile file =
            PresetUtils::exportedFile(manifest->portName, bankLabels, i, payloads.at(i));
        manifest->presets.append({file.label, i, file.presetName, file.fileName,
                                  BackupManifest::sha256Hex(file.bytes),
                                  PresetUtils::checkPresetIsContainUserIR(payloads.at(i)),
                                  PresetUtils::checkPresetIsContainSoundClone(payloads.at(i))});
        // Two presets of one name and label cannot meet: a label is one position.
        QFuture<QString> writing =
            QtConcurrent::run(writeWhole, QDir(temporary).filePath(file.fileName), file.bytes);
        written.error = co_await writing;
        if (!written.error.isEmpty() || cancelled(cancel))
            co_return written;
        onWritten(i + 1);
    }
    QCoro::Task<QStringList> writingSources = writeSourceFiles(temporary, *manifest);
    written.skippedSources = co_await writingSources;
    for (const QString &skipped : std::as_const(written.skippedSources))
        debugErrorLog(u"backup: source file left out: "_s + skipped);
    if (cancelled(cancel))
        co_return written;
    QFuture<QString> writingManifest = QtConcurrent::run(
        writeWhole, QDir(temporary).filePath(QString::fromUtf16(BackupManifest::fileName)),
        BackupManifest::write(*manifest));
    written.error = co_await writingManifest;
    co_return written;
}

} // namespace

QString DeviceBackup::defaultParent()
{
    return windowDataPath() + u"/backups"_s;
}

QString DeviceBackup::folderName(const QString &portName, const QDateTime &time)
{
    return ExString::portableFileName(portName + u' '
                                      + time.toLocalTime().toString(u"yyyy-MM-dd HH.mm.ss"_s));
}

QCoro::Task<bool> DeviceBackup::readLists()
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    QPointer<DeviceDataProvider> data = DeviceDataProvider::current();
    if (!device || !data)
        co_return false;
    // Answers counted by command: other notices may arrive between two polls.
    auto answers = std::make_shared<QHash<int, int>>();
    QObject context;
    const GlobalEventBus::Subscription watch = GlobalEventBus::instance().on<ZkMessageNoticeEvent>(
        &context, [answers](const ZkMessageNoticeEvent &event) { ++(*answers)[event.command]; });
    for (const int command :
         {DeviceCommand::presetList, DeviceCommand::irList, DeviceCommand::cloneList}) {
        device = ZkDeviceManager::instance().getCurrentDevice();
        if (!device || !data)
            co_return false;
        const int before = answers->value(command);
        device->requestMessage(command);
        const auto answered = [answers, command, before] {
            return answers->value(command) > before;
        };
        QCoro::Task<bool> waiting = pollUntil(data, answered, listTickLimit);
        if (!co_await waiting)
            co_return false;
    }
    co_return true;
}

ProgressInfo DeviceBackup::cancellable(ProgressInfo info, const CancelFlag &cancel)
{
    if (cancel)
        info.cancel = [cancel] {
            cancel->store(true);
        };
    return info;
}

QCoro::Task<DeviceBackup::BackupResult> DeviceBackup::backUp(QString parent, CancelFlag cancel)
{
    BackupResult result;
    // Plan: what the device holds and what the manifest says of it.
    std::optional<BackupPlan> plan = planBackup(parent, &result.error);
    if (!plan)
        co_return result;
    const int count = plan->count;
    ProgressDialog progress(
        cancellable({tr(u"Back Up Device"), tr(u"Reading the presets from the device"), 0.0,
                     countText(0, count)},
                    cancel));
    // Fetch: every preset, as the export asks for them.
    QList<int> positions;
    for (int p = 0; p < count; ++p)
        positions.append(p);
    QCoro::Task<QList<ZkByteList>> fetching = PresetUtils::fetchPresets(positions);
    const QList<ZkByteList> payloads = co_await fetching;
    if (payloads.isEmpty()) {
        result.error = tr(u"the device did not send every preset");
        co_return result;
    }
    if (cancelled(cancel)) {
        result.cancelled = true;
        co_return result;
    }
    // Write: into a hidden folder of our own, which a stop takes with it.
    const QString finalName = folderName(plan->manifest.portName, plan->manifest.created);
    const QString temporary = makeTemporaryFolder(parent, finalName, &result.error);
    if (temporary.isEmpty())
        co_return result;
    const auto onWritten = [&progress, count](int done) {
        progress.update({tr(u"Back Up Device"), tr(u"Writing the backup"), double(done) / count,
                         countText(done, count)});
    };
    QCoro::Task<BackupWrite> writing =
        writeBackupFiles(temporary, &plan->manifest, plan->bankLabels, payloads, cancel, onWritten);
    const BackupWrite written = co_await writing;
    result.skippedSources = written.skippedSources;
    if (!written.error.isEmpty() || cancelled(cancel)) {
        QDir(temporary).removeRecursively();
        result.error = written.error;
        result.cancelled = written.error.isEmpty();
        co_return result;
    }
    // Name: the whole folder gets its final name at once.
    result.folder = nameFolder(temporary, parent, finalName, &result.error);
    if (result.folder.isEmpty()) {
        QDir(temporary).removeRecursively();
        co_return result;
    }
    progress.close();
    result.success = true;
    result.presetCount = count;
    debugSuccessLog(result.folder);
    co_return result;
}

QList<DeviceBackup::ListedBackup> DeviceBackup::list(const QString &parent)
{
    QList<ListedBackup> backups;
    const QFileInfoList folders =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        const QString manifestPath =
            folder.absoluteFilePath() + u'/' + QString::fromUtf16(BackupManifest::fileName);
        const UserPath::UserPathRead read =
            UserPath::readFile(manifestPath, UserPath::Kind::backupManifest);
        if (!read.result.ok)
            continue;
        BackupManifest::ReadResult manifest = BackupManifest::read(read.bytes);
        if (manifest.manifest)
            backups.append({folder.absoluteFilePath(), std::move(*manifest.manifest)});
    }
    std::stable_sort(backups.begin(), backups.end(),
                     [](const ListedBackup &a, const ListedBackup &b) {
                         return a.manifest.created > b.manifest.created;
                     });
    return backups;
}
