#include "assets.h"

#include "resFunction.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"
#include "utils/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Deletes any earlier file and leaves an empty one.
QString freshEmptyFile(const QString &folder, const QString &fileName)
{
    const QString dir = Assets::ensureFolder(folder);
    if (dir.isEmpty())
        return QString();
    const QString path = dir + u'/' + fileName;
    if (QFile::exists(path) && !QFile::remove(path)) {
        debugErrorLog(u"cannot delete %1"_s.arg(path));
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        debugErrorLog(u"cannot create %1: %2"_s.arg(path, file.errorString()));
        return QString();
    }
    return path;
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

QString Assets::getNamOutputWavPath()
{
    return freshEmptyFile(u"wavs"_s, u"outputFile.wav"_s);
}

QString Assets::getCloPath()
{
    return freshEmptyFile(u"clo"_s, u"cloFile.clo"_s);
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
