/*
 * Backs a drag of presets out of the list with an export that starts with the drag, and hands its
 * files to the drop target as URLs. PresetDragExport runs one export through _run, which holds a
 * shared_ptr to the object. That keeps it alive until the export ends, even after the drag data
 * and page release theirs. Both warnings get keepThem, and finished is emitted once.
 * PresetDragData offers only text/uri-list and blocks in waitUntilFinished before listing the
 * written files. Staging folders are made under the temporary folder, recorded in a static list
 * and deleted by a post routine.
 */
#include "preset_drag_data.h"

#include "provider/device_data_provider.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/working_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString uriListType = u"text/uri-list"_s;
const QString stagingPrefix = u"brevane-drag-"_s;

// The answer to the export's warnings during a drag: keep those presets.
QCoro::Task<bool> keepThem()
{
    co_return false;
}

// The staging folders of this run, removed when the program quits.
QStringList &stagingFolders()
{
    // A function-local static is built on first use, so the list is ready for newStagingFolder and
    // for the post routine alike.
    static QStringList folders;
    return folders;
}

void removeStagingFolders()
{
    for (const QString &folder : std::as_const(stagingFolders()))
        QDir(folder).removeRecursively();
    // Cleared so that a later call does not try the same folders again.
    stagingFolders().clear();
}

} // namespace

PresetDragExport::PresetDragExport(QList<int> positions, QString folder)
    : _positions(std::move(positions))
    , _folder(std::move(folder))
{ }

QString PresetDragExport::newStagingFolder()
{
    const QString temp = QDir::tempPath();
    // Static initialisation runs once per process. The first call removes old staging folders past
    // staleWorkingFile and registers the cleanup; the bool exists only to make that happen once.
    static const bool sweptAndHooked = [&temp] {
        WorkingFiles::removeStale(temp, {stagingPrefix + u'*'},
                                  Durations::current().staleWorkingFile);
        // Run as the application object goes away, whether or not its loop ran.
        qAddPostRoutine(removeStagingFolders);
        return true;
    }();
    Q_UNUSED(sweptAndHooked);
    QDir root(temp);
    // Five tries at an 8-character random name; if all are taken, the result is an empty string.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString name = stagingPrefix + WorkingFiles::randomPart(8);
        // mkdir fails on a taken name, so no folder is ever shared.
        if (root.mkdir(name)) {
            const QString folder = root.filePath(name);
            stagingFolders().append(folder);
            return folder;
        }
    }
    debugErrorLog(u"drag out: no folder for the files in "_s + temp);
    return {};
}

void PresetDragExport::start()
{
    if (_started)
        return;
    _started = true;
    // The task is not awaited: the coroutine goes on by itself, kept alive by the shared_ptr it
    // holds. shared_from_this requires that a shared_ptr already owns this object.
    [[maybe_unused]] QCoro::Task<> running = _run(shared_from_this());
}

QCoro::Task<> PresetDragExport::_run(std::shared_ptr<PresetDragExport> self)
{
    const PresetUtils::WarningAction keep = keepThem;
    QCoro::Task<ExportPresetResult> exporting =
        PresetUtils::exportPreset(self->_positions, keep, keep, self->_folder);
    // The result is stored before _finished and the signal, so anyone woken by either reads the
    // whole result.
    self->_result = co_await exporting;
    self->_finished = true;
    Q_EMIT self->finished();
}

void PresetDragExport::waitUntilFinished()
{
    if (_finished)
        return;
    // A local event loop lets the synchronous retrieveData wait for the asynchronous export.
    QEventLoop loop;
    connect(this, &PresetDragExport::finished, &loop, &QEventLoop::quit);
    // The export ends on its own within its wait; this only keeps a drop target
    // from waiting for ever should it not.
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The limit is the export's own tick limit plus 30 more ticks of waitTick.
    limit.start(Durations::current().waitTick * (DeviceDataProvider::exportPresetTickLimit + 30));
    // Clicks and keys are not handled while the drop waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

PresetDragData::PresetDragData(std::shared_ptr<PresetDragExport> run)
    : _run(std::move(run))
{ }

bool PresetDragData::isOwn(const QMimeData *mime)
{
    return qobject_cast<const PresetDragData *>(mime) != nullptr;
}

QStringList PresetDragData::formats() const
{
    return {uriListType};
}

bool PresetDragData::hasFormat(const QString &mimeType) const
{
    return mimeType == uriListType;
}

QVariant PresetDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    // Any other format, or data with no export, gives a null QVariant.
    if (mimeType != uriListType || !_run)
        return {};
    _run->waitUntilFinished();
    // If the limit ran out before the export ended, the target gets no files.
    const QStringList files = _run->isFinished() ? _run->result().writtenFiles : QStringList();
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString) {
        QByteArray list;
        for (const QString &file : files)
            list += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(list);
        return list;
    }
    // Any other requested type gets a list of QUrl values.
    QVariantList urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    return urls;
}
