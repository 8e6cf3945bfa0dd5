// The preset chain reader: a chain or a reason, never both; a chain has one
// slot per slot the preset names, each module's parameters with a value exactly
// where the payload holds a word for it; the chain differs from itself nowhere.

#include "fuzz_check.h"

#include "look_inside/chain_diff.h"
#include "look_inside/preset_chain.h"
#include "model/preset_details_model.h"

using namespace Qt::StringLiterals;

namespace {

// The catalogue knows two modules: fxid 10001 with one parameter and fxid 2001 with three. It is
// built once, on the first call, and shared by every run.
const ModuleModel &catalogue()
{
    static const ModuleModel model = *ModuleModel::fromJson(R"({"modules": [
      {"name": "IR", "moduleId": 10, "module": [
        {"fxid": 10001, "name": "User IR 1", "paraCn": "电平",
         "alg": [{"name": "Level", "algId": 0, "min": 0, "max": 100, "step": 1,
                  "show": [{"showValue": "%"}]}]}]},
      {"name": "DRV", "moduleId": 2, "module": [
        {"fxid": 2001, "name": "Ember Drive", "paraCn": "增益，音色",
         "alg": [{"name": "Gain", "algId": 0, "min": 0, "max": 100, "step": 1},
                 {"name": "Tone", "algId": 1, "min": 0, "max": 100, "step": 1},
                 {"name": "Level", "algId": 2, "min": -12, "max": 12, "step": 0.5}]}]}
    ]})")
                                          .value;
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<int> payload = fuzzByteList(data, size);
    const PresetChainResult result = PresetChainReader::read(payload, &catalogue(), u"Fuzz"_s);
    if (!result.ok()) {
        FUZZ_CHECK(!result.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.error.isEmpty());
    const PresetChain &chain = *result.chain;
    // A payload the chain reader accepts must also parse as a preset model, and the chain is
    // checked against that model's slot data.
    const std::optional<PresetModel> model = PresetModel::fromPayload(payload);
    FUZZ_CHECK(model.has_value());
    const PresetDetailData &d = model->presetDetailData;
    FUZZ_CHECK(chain.slots.size() == d.presetSlotData.slotState.size());
    // Either the slot list is empty or its size matches the declared slot count.
    FUZZ_CHECK(chain.slots.isEmpty() || chain.slots.size() == d.presetSlotDefineData.slotNum);
    for (qsizetype i = 0; i < chain.slots.size(); ++i) {
        const ChainSlot &slot = chain.slots.at(i);
        FUZZ_CHECK(slot.slot == i);
        FUZZ_CHECK(slot.module.has_value() == slot.category.has_value());
        // Any fxid outside the catalogue leaves module, category and parameters empty, while the
        // two known fxids always resolve.
        FUZZ_CHECK(slot.module.has_value() == (slot.fxid == 10001 || slot.fxid == 2001));
        FUZZ_CHECK(slot.params.size() == (slot.fxid == 10001 ? 1 : slot.fxid == 2001 ? 3 : 0));
        // A parameter has a value only when its algId is below slotParamNum. With slotParamNum 2,
        // Gain and Tone of fxid 2001 get values, and Level, with algId 2, does not.
        for (const ChainParam &param : slot.params)
            FUZZ_CHECK(param.value.has_value()
                       == (param.algId < d.presetSlotDefineData.slotParamNum));
    }
    // The text form has one entry per slot plus two more.
    FUZZ_CHECK(PresetChainReader::toText(chain).size() == chain.slots.size() + 2);
    (void)PresetChainReader::toJson(chain);
    FUZZ_CHECK(ChainDiff::compare(chain, chain).isEmpty());
    // Against an empty chain, every slot yields at least one difference.
    FUZZ_CHECK(ChainDiff::compare(chain, PresetChain()).size() >= chain.slots.size());
    return 0;
}
