#include "assets.h"

#include "resFunction.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/working_files.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// A new empty working file in folder, named after nameTemplate (whose "XXXXXX"
// becomes a part no other file there has). Working files of the same kind that a
// stopped run left behind go first.
std::unique_ptr<QTemporaryFile> newWorkingFile(const QString &folder, const QString &nameTemplate)
{
    const QString dir = Assets::ensureFolder(folder);
    if (dir.isEmpty())
        return nullptr;
    QString staleFilter = nameTemplate;
    staleFilter.replace(u"XXXXXX"_s, u"??????"_s);
    WorkingFiles::removeStale(dir, {staleFilter}, Durations::current().staleWorkingFile);
    auto file = std::make_unique<QTemporaryFile>(dir + u'/' + nameTemplate);
    if (!file->open()) {
        debugErrorLog(u"cannot create a working file in %1: %2"_s.arg(dir, file->errorString()));
        return nullptr;
    }
    // The library opens it by name; the file stays until the object goes.
    file->close();
    return file;
}

} // namespace

QString Assets::basePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty() || !QDir().mkpath(base)) {
        debugErrorLog(u"no per-user application folder (%1)"_s.arg(base));
        return QString();
    }
    return base;
}

QString Assets::ensureFolder(const QString &relative, bool withParents)
{
    const QString base = basePath();
    if (base.isEmpty())
        return QString();
    const QString path = base + u'/' + relative;
    QDir dir(base);
    const bool ok =
        QFileInfo(path).isDir() || (withParents ? dir.mkpath(relative) : dir.mkdir(relative));
    if (!ok) {
        debugErrorLog(u"cannot create folder %1"_s.arg(path));
        return QString();
    }
    return path;
}

QString Assets::getNamInputWavPath()
{
    const QString asset = QString::fromUtf16(namInputWavAsset);
    const QString dir = ensureFolder(u"wavs"_s);
    if (dir.isEmpty())
        return QString();
    QFile source(resPath(asset));
    if (!source.open(QIODevice::ReadOnly)) {
        debugErrorLog(u"packaged asset %1 is missing"_s.arg(asset));
        return QString();
    }
    const QByteArray bytes = source.readAll();

    // "assets/wavs/nam_input_wav.wav" -> "nam_input_wav.wav"
    const QString fileName = asset.section(u'/', -1).section(u'.', 0, 0) + u".wav"_s;
    const QString path = dir + u'/' + fileName;
    // A copy that is already whole stays: writing it again (and syncing it to the
    // disk) on every start would cost the start a disk flush for nothing.
    if (QFile existing(path); existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly)
        && existing.readAll() == bytes)
        return path;
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()
        || !target.commit()) {
        debugErrorLog(u"cannot write %1: %2"_s.arg(path, target.errorString()));
        return QString();
    }
    return path;
}

std::unique_ptr<QTemporaryFile> Assets::newNamOutputWavFile()
{
    return newWorkingFile(u"wavs"_s, u"outputFile.XXXXXX.wav"_s);
}

std::unique_ptr<QTemporaryFile> Assets::newCloFile()
{
    return newWorkingFile(u"clo"_s, u"cloFile.XXXXXX.clo"_s);
}

QString getProductImagePathForName(const QString &deviceName)
{
    const DeviceModel *model = DeviceModels::byPortName(deviceName);
    return (model ? *model : DeviceModels::fallback()).productPicture;
}

QString getProductImagePath()
{
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    return getProductImagePathForName(device ? device->name : QString());
}
