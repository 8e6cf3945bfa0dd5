/*
 * Loads the effect-module catalogue, a JSON text, and takes from it the module ids of the user-IR
 * and clone modules. init reads the file chosen by the current device model and initFromText takes
 * the caller's text. Both clear the two id lists, number the load and hand it to _load, which
 * parses on a worker thread. _load discards its result when the provider is gone or a newer load
 * has started; otherwise it stores the model, fills the lists and emits loadFinished. A file-wide
 * QPointer records the most recently constructed instance for current().
 */
#include "module_provider.h"

#include "resource/resFunction.h"
#include "runtime/debug_log.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace {

// The last provider constructed; the QPointer reads null once that object is destroyed.
QPointer<ModuleProvider> &liveModules()
{
    static QPointer<ModuleProvider> instance;
    return instance;
}

const QString userIrType = u"User IR"_s;

} // namespace

ModuleProvider::ModuleProvider(QObject *parent)
    : QObject(parent)
{
    liveModules() = this;
}

ModuleProvider::~ModuleProvider()
{
    // Clears only when this is still the registered instance, so destroying an older provider does
    // not unregister a newer one.
    if (liveModules() == this)
        liveModules() = nullptr;
}

ModuleProvider *ModuleProvider::current()
{
    return liveModules();
}

QString ModuleProvider::catalogueAssetPath()
{
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    // No device, or a model without a catalogue, yields an empty path, which init reports as a
    // failure.
    if (!model || model->catalogueAsset.isEmpty())
        return {};
    return resPath(model->catalogueAsset);
}

// Returns false so that callers can co_return it directly; moduleModel is not touched here.
bool ModuleProvider::_fail(const QString &error)
{
    lastError = error;
    debugErrorLog(u"initError: 模块算法文件解析错误!  ---- "_s + error);
    Q_EMIT loadFinished(false);
    return false;
}

QCoro::Task<bool> ModuleProvider::init()
{
    // The generation is taken before any await, so a later call overtakes this one. For example,
    // load A gets 1 and load B gets 2; when A's parse ends, 1 != 2 and A returns false without
    // emitting.
    const quint64 generation = ++_generation;
    userIrFxids.clear();
    cloneFxids.clear();

    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    const bool userIrInCab = model && model->userIrInCabCategory;
    const QString path = catalogueAssetPath();
    if (path.isEmpty())
        co_return _fail(u"no module catalogue for the connected device"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return _fail(u"cannot read "_s + path + u": "_s + file.errorString());
    QByteArray text = file.readAll();
    const bool loaded = co_await _load(generation, std::move(text), userIrInCab, path);
    co_return loaded;
}

QCoro::Task<bool> ModuleProvider::initFromText(QByteArray text, bool userIrInCab)
{
    const quint64 generation = ++_generation;
    userIrFxids.clear();
    cloneFxids.clear();
    const bool loaded = co_await _load(generation, std::move(text), userIrInCab, {});
    co_return loaded;
}

QCoro::Task<bool> ModuleProvider::_load(quint64 generation, QByteArray text, bool userIrInCab,
                                        QString source)
{
    const QPointer<ModuleProvider> self(this);
    // The lambda holds its own copy of the text for the worker thread.
    const auto parse = [text] {
        return ModuleModel::fromJson(text);
    };
    const QFuture<CatalogueResult<ModuleModel>> parsing = QtConcurrent::run(parse);
    CatalogueResult<ModuleModel> parsed = co_await parsing;
    // Members are touched only after checking that the provider still exists after the await.
    if (!self)
        co_return false;
    if (generation != _generation) {
        debugInfoLog(u"module catalogue load overtaken by a newer one"_s);
        co_return false;
    }
    if (!parsed.ok())
        co_return _fail(parsed.error);
    moduleModel = std::move(*parsed.value);
    moduleModelSource = source;

    // Appends the ids of the modules of the given types; false names the culprit.
    auto collect = [this](const Modules &category, const QStringList &types,
                          QList<int> &into) -> bool {
        // The index only serves the error message.
        for (int i = 0; i < category.module.size(); ++i) {
            const Module &module = category.module.at(i);
            if (!types.contains(module.typeText()))
                continue;
            const auto fxid = module.fxidValue();
            if (!fxid) {
                _fail(category.name + u": module["_s + QString::number(i)
                      + u"] has no integer \"fxid\""_s);
                return false;
            }
            into.append(*fxid);
        }
        return true;
    };

    // Categories match by exact name: "IR" always, "CAB" only with userIrInCab, and "Clone"
    // accepting two type texts; ids are appended in catalogue order.
    for (const Modules &category : std::as_const(moduleModel->modules)) {
        bool ok = true;
        if (category.name == u"IR"_s)
            ok = collect(category, {userIrType}, userIrFxids);
        else if (userIrInCab && category.name == u"CAB"_s)
            ok = collect(category, {userIrType}, userIrFxids);
        else if (category.name == u"Clone"_s)
            ok = collect(category, {u"Clone"_s, u"Sound Clone"_s}, cloneFxids);
        // The first failing category ends the load, and _fail has already emitted
        // loadFinished(false).
        if (!ok)
            co_return false;
    }
    lastError.clear();
    debugSuccessLog(u"initSuccess"_s);
    Q_EMIT loadFinished(true);
    co_return true;
}
