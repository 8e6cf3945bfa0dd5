#include "device_backup.h"

#include "controller/global_event_bus.h"
#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "history/history_recorder.h"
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
#include "utils/preset_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <memory>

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

// Writes bytes whole and synced into a new file; the error, or empty.
QString writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return path + u": "_s + file.errorString();
    const bool whole = file.write(bytes) == bytes.size() && WorkingFiles::syncToDisk(file);
    file.close();
    if (whole && file.error() == QFileDevice::NoError)
        return {};
    return path + u": "_s + file.errorString();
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
    const std::array<std::pair<HistoryItem, const QList<BackupManifest::Slot> *>, 2> kinds {
        {{HistoryItem::ir, &manifest.irSlots}, {HistoryItem::clone, &manifest.cloneSlots}}};
    for (const auto &kind : kinds) {
        const HistoryItem item = kind.first;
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
    const DeviceDataProvider *data = DeviceDataProvider::current();
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    if (!data || !device || !model) {
        result.error = tr(u"no device is connected");
        co_return result;
    }
    const int count = int(data->presetList().size());
    if (count == 0) {
        result.error = tr(u"the device lists no presets");
        co_return result;
    }
    if (!QDir().mkpath(parent)) {
        result.error = tr(u"%1: cannot make the folder").arg(parent);
        co_return result;
    }

    BackupManifest::Manifest manifest;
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
    const bool bankLabels = model->presetLabels == PresetLabelStyle::banks;

    ProgressDialog progress(
        cancellable({tr(u"Back Up Device"), tr(u"Reading the presets from the device"), 0.0,
                     countText(0, count)},
                    cancel));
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

    const QString finalName = folderName(manifest.portName, manifest.created);
    QString temporary = makeTemporaryFolder(parent, finalName, &result.error);
    if (temporary.isEmpty())
        co_return result;
    // Whatever stops the run below takes the temporary folder with it: a write
    // that failed (error), or the user's cancel. True when the run stops.
    const auto stopped = [&temporary, &result, &cancel](const QString &error) {
        if (error.isEmpty() && !cancelled(cancel))
            return false;
        QDir(temporary).removeRecursively();
        result.error = error;
        result.cancelled = error.isEmpty();
        return true;
    };
    for (int i = 0; i < count; ++i) {
        const PresetUtils::ExportedFile file =
            PresetUtils::exportedFile(manifest.portName, bankLabels, i, payloads.at(i));
        manifest.presets.append({file.label, i, file.presetName, file.fileName,
                                 BackupManifest::sha256Hex(file.bytes),
                                 PresetUtils::checkPresetIsContainUserIR(payloads.at(i)),
                                 PresetUtils::checkPresetIsContainSoundClone(payloads.at(i))});
        // Two presets of one name and label cannot meet: a label is one position.
        QFuture<QString> writing =
            QtConcurrent::run(writeWhole, QDir(temporary).filePath(file.fileName), file.bytes);
        const QString error = co_await writing;
        if (stopped(error))
            co_return result;
        progress.update({tr(u"Back Up Device"), tr(u"Writing the backup"), double(i + 1) / count,
                         countText(i + 1, count)});
    }
    QCoro::Task<QStringList> writingSources = writeSourceFiles(temporary, manifest);
    result.skippedSources = co_await writingSources;
    for (const QString &skipped : std::as_const(result.skippedSources))
        debugErrorLog(u"backup: source file left out: "_s + skipped);
    if (stopped(QString()))
        co_return result;
    QFuture<QString> writingManifest = QtConcurrent::run(
        writeWhole, QDir(temporary).filePath(QString::fromUtf16(BackupManifest::fileName)),
        BackupManifest::write(manifest));
    const QString manifestError = co_await writingManifest;
    if (stopped(manifestError))
        co_return result;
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
