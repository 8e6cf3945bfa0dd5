/*
 * Gathers the inputs of the look-inside views: preset chains from a device payload, from the
 * connected device or from a .prst file, IR previews, and tone-model cards. Every user path is
 * read through UserPath::readFile with its own kind before anything is parsed. A failed read
 * passes on UserPath's message as it stands, while a parse error gets the file name in front
 * through withFile. Catalogues are found by port name through DeviceModels, and chainOfPayload
 * reuses the module provider's parsed catalogue when it is that model's. An IR preview is built in
 * two steps: lookAtIrFile reads the file and draws its own block without the library, and
 * irPreviewOf then asks the import helper what it would send and may redraw from that.
 */
#include "look_sources.h"

#include "presets/preset_utils.h"
#include "provider/module_provider.h"
#include "readers/wav_reader.h"
#include "resource/resFunction.h"
#include "runtime/user_path.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"
#include "usb_tools/device_models.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Only the last path component is kept, so "/some/dir/a.prst" with reason R gives "a.prst: R".
QString withFile(const QString &path, const QString &reason)
{
    return QFileInfo(path).fileName() + u": "_s + reason;
}

// The picture of a device block: its samples, their response and peak.
void drawBlock(LookSources::IrPreview &preview, const QList<int> &block)
{
    // Response and peak are both derived from preview.samples, so the samples must be set first.
    preview.samples = IrLook::blockSamplesOf(block);
    preview.response = IrLook::response(preview.samples);
    preview.peakDb = IrLook::peakDb(preview.samples);
}

} // namespace

PresetChainResult LookSources::chainWithPackagedCatalogue(const ZkByteList &payload,
                                                          const QString &portName)
{
    // A failed catalogue is dropped here rather than reported, and the reader gets null so the
    // chain still comes back with module ids.
    const CatalogueResult<ModuleModel> catalogue = catalogueOf(portName);
    // Without a catalogue the chain still shows its module ids.
    return PresetChainReader::read(payload, catalogue.value ? &*catalogue.value : nullptr,
                                   portName);
}

CatalogueResult<ModuleModel> LookSources::catalogueOf(const QString &portName)
{
    // There are two refusals before parsing: a port name no model answers to, and a model with no
    // packaged catalogue asset. After that, an unreadable file reports Qt's error string, and
    // otherwise fromJson's own result, which may also be a failure, is returned.
    const DeviceModel *model = DeviceModels::byPortName(portName);
    if (!model || model->catalogueAsset.isEmpty())
        return CatalogueResult<ModuleModel>::failure(u"no module catalogue for \""_s + portName
                                                     + u'"');
    QFile file(resPath(model->catalogueAsset));
    if (!file.open(QIODevice::ReadOnly))
        return CatalogueResult<ModuleModel>::failure(u"cannot read the module catalogue: "_s
                                                     + file.errorString());
    return ModuleModel::fromJson(file.readAll());
}

PresetChainResult LookSources::chainOfPayload(const ZkByteList &payload, const QString &portName)
{
    // The connected model's catalogue is parsed already, once per connection.
    const ModuleProvider *provider = ModuleProvider::current();
    const DeviceModel *model = DeviceModels::byPortName(portName);
    // The provider's catalogue is used only when it was parsed from this model's packaged asset,
    // so a provider holding another model's catalogue is never used to name this payload. Any
    // other case parses the asset for this call.
    if (provider && provider->moduleModel && model && !model->catalogueAsset.isEmpty()
        && provider->moduleModelSource == resPath(model->catalogueAsset))
        return PresetChainReader::read(payload, &*provider->moduleModel, portName);
    return chainWithPackagedCatalogue(payload, portName);
}

QCoro::Task<LookSources::DeviceChains> LookSources::chainsOfDevice(QList<int> positions)
{
    // When not every preset arrives, or there is no current model, the result keeps sent false and
    // an empty chain list.
    QCoro::Task<QList<ZkByteList>> fetching = PresetUtils::fetchPresets(positions);
    const QList<ZkByteList> payloads = co_await fetching;
    // The model is read after the fetch has finished, so a device that is gone by then also yields
    // an unsent result.
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    DeviceChains result;
    if (payloads.size() != positions.size() || !model)
        co_return result;
    result.sent = true;
    for (const ZkByteList &payload : payloads)
        result.chains << chainOfPayload(payload, model->portName);
    co_return result;
}

PresetChainResult LookSources::chainOfFile(const QString &path)
{
    PresetChainResult result;
    const UserPath::UserPathRead read = UserPath::readFile(path, UserPath::Kind::presetFile);
    // A failed read passes on UserPath's message without the file-name prefix.
    if (!read.result.ok) {
        result.error = read.result.message;
        return result;
    }
    const PrstChainSource source = PresetChainReader::fromPrstFile(read.bytes);
    if (!source.error.isEmpty()) {
        result.error = withFile(path, source.error);
        return result;
    }
    // The header's model has already passed DeviceModels in fromPrstFile, so this call only parses
    // its catalogue and the payload.
    result = chainWithPackagedCatalogue(source.payload, source.model);
    // A missing catalogue is not an error of the result, so only payload errors get the file name.
    if (!result.ok())
        result.error = withFile(path, result.error);
    return result;
}

LookSources::IrPreview LookSources::irPreview(const QString &path)
{
    // Both steps run back to back on the calling thread.
    return irPreviewOf(lookAtIrFile(path));
}

LookSources::IrFileLook LookSources::lookAtIrFile(const QString &path)
{
    IrFileLook look;
    IrPreview &preview = look.preview;
    preview.path = path;
    preview.fileName = QFileInfo(path).fileName();
    // A file without a preview is refused as the import refuses it.
    const auto refuse = [&preview](const QString &reason, const QString &refusal) {
        preview.picked.invalidNames << preview.fileName;
        preview.picked.invalidReasons << reason;
        preview.picked.refusal = refusal;
        preview.error = refusal.isEmpty() ? preview.fileName + u": "_s + reason : refusal;
    };
    UserPath::UserPathRead read = UserPath::readFile(path, UserPath::Kind::irWav);
    if (!read.result.ok) {
        // The reason goes into invalidReasons, and UserPath's message becomes the refusal and the
        // error.
        refuse(u"the file cannot be read: "_s + read.result.reason, read.result.message);
        return look;
    }
    const IrFactsResult facts = IrLook::readFacts(read.bytes);
    // Without facts nothing else is read and the bytes are not kept.
    if (!facts.facts) {
        refuse(facts.error, {});
        return look;
    }
    preview.facts = *facts.facts;
    const WavReader::IrRead block = WavReader::readIrBlock(read.bytes);
    // A block the reader cannot take is not an error at this step: its problem is kept for
    // irPreviewOf, which reports it only when nothing else can draw a picture.
    if (block.isValid())
        drawBlock(preview, block.block);
    else
        look.blockProblem = block.problem;
    // The bytes are moved last so that irPreviewOf hands the import exactly these bytes without
    // reading the file again.
    look.bytes = std::move(read.bytes);
    return look;
}

LookSources::IrPreview LookSources::irPreviewOf(IrFileLook look)
{
    IrPreview preview = std::move(look.preview);
    // A file refused in the first step never reaches the import helper.
    if (!preview.ok())
        return preview;
    ImportIRHelper::addIrFile(preview.picked, preview.path, look.bytes);
    // The library's normaliser is the import's; without a library the import
    // refuses such a file, and the picture shows the samples as they come.
    const bool libraryConverts = preview.facts.normalise && DeviceManager::instance().isLoaded();
    // When a normaliser is needed but there is no library, the picture stays the reader's own. It
    // is an error only if the reader drew nothing, and then blockProblem explains why.
    if (preview.facts.normalise && !libraryConverts) {
        if (preview.samples.isEmpty())
            preview.error = withFile(preview.path, look.blockProblem);
        return preview;
    }
    if (preview.picked.validData.isEmpty()) {
        // The import's refusal is preferred. Otherwise its first invalid reason is used, and
        // value(0) gives an empty reason if none was recorded.
        preview.error = preview.picked.refusal.isEmpty()
            ? withFile(preview.path, preview.picked.invalidReasons.value(0))
            : preview.picked.refusal;
        return preview;
    }
    preview.converted = libraryConverts;
    // The import's first valid block is redrawn when the library converted the file, so the
    // picture shows what is sent, or when the reader gave no block of its own.
    if (libraryConverts || preview.samples.isEmpty())
        drawBlock(preview, preview.picked.validData.first());
    return preview;
}

NamCardResult LookSources::namCardOfFile(const QString &path)
{
    NamCardResult result;
    const UserPath::UserPathRead read = UserPath::readFile(path, UserPath::Kind::toneModel);
    if (!read.result.ok) {
        result.error = read.result.message;
        return result;
    }
    result = NamCardReader::read(read.bytes);
    // Only a parse failure is prefixed with the file name, since a failed read already carries
    // UserPath's message.
    if (!result.card)
        result.error = withFile(path, result.error);
    return result;
}
