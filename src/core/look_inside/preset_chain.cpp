/*
 * Joins a preset payload with a model's module catalogue into a PresetChain, and renders chains as
 * JSON and as text lines. read decodes the payload through PresetModel and checks the slot count
 * against the slot record. It then builds one ChainSlot per slot-state entry, names each slot's
 * module from the catalogue, and maps every catalogue parameter to the payload word at its algId.
 * fromPrstFile is the file-side entry point: it takes the model from the header, refuses models
 * DeviceModels does not know, and returns the checked payload for read. The text helpers count
 * slots from 1 and mark missing values, empty slots and unknown modules.
 */
#include "preset_chain.h"

#include "model/preset_details_model.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "usb_tools/device_models.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

struct FoundModule
{
    const Module *module = nullptr;
    const Modules *category = nullptr;
};

// This is a linear scan over every category, and the first module with the id wins. A null
// catalogue or no match gives both pointers null, and the pointers stay valid only as long as the
// catalogue does.
FoundModule findModule(const ModuleModel *catalogue, int fxid)
{
    if (!catalogue)
        return {};
    for (const Modules &category : catalogue->modules) {
        for (const Module &module : category.module) {
            if (module.fxidValue() == fxid)
                return {&module, &category};
        }
    }
    return {};
}

// Numbers use QString::number's default of 6 significant digits, and any other type gives an empty
// string.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

// The catalogue lists a module's Chinese parameter names in one text, in the
// order of its parameters, separated by full-width or plain commas.
QStringList chineseNames(const Module &module)
{
    // With this, "a，b, c" splits into "a", "b" and "c". An empty text gives one empty name, so the
    // count check in read then drops every Chinese name for a module with more parameters.
    static const QRegularExpression separator(u"[，,]"_s);
    QStringList names = module.paraCn.toString().split(separator);
    for (QString &name : names)
        name = name.trimmed();
    return names;
}

QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QString numberText(double value)
{
    // With 7 significant digits, 62 gives "62", -6.5 gives "-6.5" and 0.123456789 gives
    // "0.1234568".
    return QString::number(value, 'g', 7);
}

} // namespace

PresetChainResult PresetChainReader::read(const ZkByteList &payload, const ModuleModel *catalogue,
                                          const QString &model)
{
    PresetChainResult result;
    QString error;
    const std::optional<PresetModel> preset = PresetModel::fromPayload(payload, &error);
    if (!preset) {
        result.error = error;
        return result;
    }
    const PresetDetailData &detail = preset->presetDetailData;
    const PresetSlotData &slots = detail.presetSlotData;
    const int slotNum = detail.presetSlotDefineData.slotNum;
    if (slotNum < 0) {
        result.error = u"the preset names %1 effect slots"_s.arg(slotNum);
        return result;
    }
    // The slot record is read against the slot count, so its lists are either
    // all of that length or absent.
    if (slotNum > 0 && slots.slotState.size() != slotNum) {
        result.error = u"the preset names %1 effect slots but holds no slot record"_s.arg(slotNum);
        return result;
    }

    PresetChain chain;
    chain.name = PrstFile::presetName(payload);
    chain.volume = detail.presetInfoData.volume;
    chain.bpm = detail.presetInfoData.bpm;
    chain.version = detail.presetDefineData.version;
    chain.machine = detail.presetDefineData.machine;
    chain.model = model;
    chain.slots.reserve(slots.slotState.size());
    // The other slot lists are read with value(i), so a shorter list yields 0 or an empty word
    // list for that slot rather than failing.
    for (qsizetype i = 0; i < slots.slotState.size(); ++i) {
        ChainSlot slot;
        slot.slot = int(i);
        slot.index = slots.slotIndexList.value(i);
        // Only a state of exactly 1 counts as on.
        slot.on = slots.slotState.value(i) == 1;
        slot.fxid = slots.algIdList.value(i);
        slot.words = slots.slotParamList.value(i);
        const FoundModule found = findModule(catalogue, slot.fxid);
        if (found.module) {
            slot.module = jsonText(found.module->name);
            slot.category = found.category->name;
            const QList<double> &words = slot.words;
            const QStringList namesZh = chineseNames(*found.module);
            for (qsizetype p = 0; p < found.module->alg.size(); ++p) {
                const Alg &alg = found.module->alg.at(p);
                ChainParam param;
                param.name = jsonText(alg.name);
                // Chinese names are used only when their count matches the parameter count, since
                // otherwise the positions cannot be paired.
                if (namesZh.size() == found.module->alg.size())
                    param.nameZh = namesZh.at(p);
                param.algId = alg.algId;
                // An algId outside the payload's words leaves the value unset, which the text
                // shows as "(missing)".
                if (alg.algId >= 0 && alg.algId < words.size())
                    param.value = words.at(alg.algId);
                param.min = alg.min;
                param.max = alg.max;
                param.step = alg.step;
                if (!alg.show.isEmpty())
                    param.unit = jsonText(alg.show.first().showValue);
                slot.params.append(param);
            }
        }
        chain.slots.append(slot);
    }
    result.chain = std::move(chain);
    return result;
}

QJsonObject PresetChainReader::toJson(const PresetChain &chain)
{
    QJsonArray slots;
    for (const ChainSlot &slot : chain.slots) {
        QJsonArray params;
        for (const ChainParam &param : slot.params) {
            params.append(QJsonObject {
                {u"name"_s, param.name},
                {u"algId"_s, param.algId},
                {u"value"_s, param.value ? QJsonValue(*param.value) : QJsonValue(QJsonValue::Null)},
                {u"min"_s, param.min},
                {u"max"_s, param.max},
                {u"step"_s, param.step},
                {u"unit"_s, param.unit},
            });
        }
        slots.append(QJsonObject {
            {u"slot"_s, slot.slot + 1},
            {u"index"_s, slot.index},
            {u"on"_s, slot.on},
            {u"fxid"_s, slot.fxid},
            {u"module"_s, optionalText(slot.module)},
            {u"category"_s, optionalText(slot.category)},
            {u"params"_s, params},
        });
    }
    return QJsonObject {
        {u"name"_s, chain.name},       {u"volume"_s, chain.volume},   {u"bpm"_s, chain.bpm},
        {u"version"_s, chain.version}, {u"machine"_s, chain.machine}, {u"model"_s, chain.model},
        {u"slots"_s, slots},
    };
}

QString PresetChainReader::slotLabel(int slot)
{
    // The label is padded to two digits but never cut, so 0 gives "01", 9 gives "10" and 99 gives
    // "100".
    return QString::number(slot + 1).rightJustified(2, u'0');
}

QString PresetChainReader::valueText(const ChainParam &param)
{
    if (!param.value)
        return u"(missing)"_s;
    const QString number = numberText(*param.value);
    // A value of 62 with unit "%" gives "62 %", and a value with no unit is the number alone.
    return param.unit.isEmpty() ? number : number + u' ' + param.unit;
}

bool PresetChainReader::isEmpty(const ChainSlot &slot)
{
    // An id of 0 that the catalogue does name is not counted as empty.
    return slot.fxid == 0 && !slot.module;
}

QString PresetChainReader::moduleText(const ChainSlot &slot)
{
    if (slot.module)
        return *slot.module;
    return isEmpty(slot) ? u"(empty)"_s : u"unknown module %1"_s.arg(slot.fxid);
}

QString PresetChainReader::headText(const PresetChain &chain)
{
    // The device names itself as the model does, and its version carries the
    // "V" already: neither is written twice.
    QStringList origin {chain.model};
    // The machine is added only when it differs from the model. For example, model "A", machine
    // "B" and version "1.2" give "A, B V1.2", while a machine equal to the model gives "A V1.2".
    if (!chain.machine.isEmpty() && chain.machine != chain.model)
        origin << chain.machine;
    QString version = chain.version;
    if (!version.isEmpty() && !version.startsWith(u'V', Qt::CaseInsensitive))
        version.prepend(u'V');
    // An empty model is dropped here so the join starts with no stray separator.
    origin.removeAll(QString());
    QString head = origin.join(u", "_s);
    if (!version.isEmpty())
        head += (head.isEmpty() ? QString() : u" "_s) + version;
    // When there is no model, machine or version, the head is the preset name alone.
    return head.isEmpty() ? chain.name : u"%1 (%2)"_s.arg(chain.name, head);
}

QStringList PresetChainReader::toText(const PresetChain &chain)
{
    QStringList lines;
    lines << headText(chain) << u"volume %1, bpm %2"_s.arg(chain.volume).arg(chain.bpm);
    for (const ChainSlot &slot : chain.slots) {
        // The category is left-aligned in 4 characters, and "on " carries a space so that on and
        // off take the same width.
        QString line = u"%1 %2 %3 %4"_s.arg(slotLabel(slot.slot))
                           .arg(slot.on ? u"on "_s : u"off"_s)
                           .arg(slot.category.value_or(u"-"_s), -4)
                           .arg(moduleText(slot));
        for (const ChainParam &param : slot.params)
            line += u"  "_s + param.name + u'=' + valueText(param);
        lines << line;
    }
    return lines;
}

PrstChainSource PresetChainReader::fromPrstFile(const QByteArray &file)
{
    PrstChainSource source;
    const ZkByteList bytes = ByteOrder::toByteList(file);
    // The size is checked first so that taking the model-name bytes and reading the file stay
    // inside the list.
    if (bytes.size() < PrstFile::headerSize) {
        source.error = u"the file holds %1 bytes, too few for a preset file"_s.arg(bytes.size());
        return source;
    }
    source.model = ZkMIDIMessage::getDataString(bytes.first(PrstFile::modelNameSize));
    if (!DeviceModels::byPortName(source.model)) {
        source.error =
            u"the file was written by \"%1\", which is not a model this program knows"_s.arg(
                source.model);
        return source;
    }
    // Every model takes its own presets, so the file's own model passes the
    // model check and the rest is the import's own check.
    PrstFile::ReadResult read = PrstFile::read(bytes, source.model);
    if (!read.ok) {
        source.error = read.error;
        return source;
    }
    source.payload = std::move(read.payload);
    return source;
}
