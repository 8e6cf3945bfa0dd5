/*
 * Holds the fixed table of simulated models and reads each model's embedded module catalogue once.
 * catalogue() parses all models under call_once; malformed JSON or an exception leaves that model
 * with an empty catalogue instead of failing. From each catalogue the user-IR and clone module ids
 * are collected in file order, and slotFxid maps a list slot to its id, 0 past them.
 * modelByPortName and modelInfo translate between port names and model indexes.
 */
#include "sim_models.h"

#include "embedded_catalogues.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace sim {

namespace {

// KTR3 ships below V1.1.0 so that both sides of the program's file-manage rule show.
const std::array<ModelInfo, ModelCount> kModels = {{
    {"KTR7", "ktr7", "Cinder Deck", 50, true, 9, 8, {1, 2, 0, true}},
    {"KTR3", "ktr3", "Ember Scout", 50, true, 9, 8, {1, 0, 9, true}},
    {"KVL8", "kvl8", "Veloran 4", 50, false, 9, 8, {1, 3, 1, true}},
    {"KCB4", "kcb4", "TONEKILN", 50, true, 8, 8, {1, 1, 4, true}},
    {"KRO9", "kro9", "Reef Otter", 15, false, 8, 6, {1, 0, 2, true}},
}};

// Accepts numbers or numeric text such as "2.5"; anything else, or text that stof cannot read,
// gives the fallback.
float numberOf(const nlohmann::json &value, float fallback)
{
    if (value.is_number())
        return value.get<float>();
    if (value.is_string()) {
        try {
            return std::stof(value.get<std::string>());
        } catch (...) {
            return fallback;
        }
    }
    return fallback;
}

Catalogue parseCatalogue(int model)
{
    Catalogue result;
    const auto json =
        nlohmann::json::parse(embeddedCatalogue(kModels[model].fileCode), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("modules")
        || !json["modules"].is_array())
        return result;
    for (const auto &cat : json["modules"]) {
        if (!cat.is_object() || !cat.contains("name") || !cat["name"].is_string())
            continue;
        CatalogueCategory category;
        category.name = cat["name"].get<std::string>();
        if (cat.contains("module") && cat["module"].is_array()) {
            for (const auto &mod : cat["module"]) {
                // Modules without an integer fxid are skipped, with their parameters.
                if (!mod.is_object() || !mod.contains("fxid") || !mod["fxid"].is_number_integer())
                    continue;
                CatalogueModule module;
                module.fxid = mod["fxid"].get<int>();
                if (mod.contains("type") && mod["type"].is_string())
                    module.type = mod["type"].get<std::string>();
                if (mod.contains("alg") && mod["alg"].is_array()) {
                    for (const auto &alg : mod["alg"]) {
                        if (!alg.is_object())
                            continue;
                        CatalogueParam param;
                        param.defaultValue =
                            numberOf(alg.value("defaultValue", nlohmann::json()), 0);
                        param.min = numberOf(alg.value("min", nlohmann::json()), 0);
                        // max falls back to min, so a parameter without a max has a zero range.
                        param.max = numberOf(alg.value("max", nlohmann::json()), param.min);
                        module.params.push_back(param);
                    }
                }
                category.modules.push_back(std::move(module));
            }
        }
        result.categories.push_back(std::move(category));
    }
    // The slot ids follow the program's own reading of the catalogue: categories in
    // file order, so that slot i of a list is the i-th id.
    for (const auto &category : result.categories) {
        for (const auto &module : category.modules) {
            // For the Kro9 model, user IRs can also sit in the "CAB" category.
            const bool irCategory =
                category.name == "IR" || (model == Kro9 && category.name == "CAB");
            if (irCategory && module.type == "User IR")
                result.userIrFxids.push_back(module.fxid);
            if (category.name == "Clone"
                && (module.type == "Clone" || module.type == "Sound Clone"))
                result.cloneFxids.push_back(module.fxid);
        }
    }
    return result;
}

} // namespace

const ModelInfo &modelInfo(int model)
{
    // at() throws for an index outside the table instead of reading past it.
    return kModels.at(static_cast<size_t>(model));
}

int modelByPortName(std::string_view portName)
{
    for (int m = 0; m < ModelCount; ++m) {
        if (portName == kModels[m].portName)
            return m;
    }
    // -1 for a port name that matches no model.
    return -1;
}

int storedPresetCount(int model)
{
    const auto &info = modelInfo(model);
    // A model whose factory presets are in the list stores twice its userPresets, e.g. 50 gives
    // 100.
    return info.factoryInList ? 2 * info.userPresets : info.userPresets;
}

const CatalogueCategory *Catalogue::category(std::string_view name) const
{
    for (const auto &category : categories) {
        if (category.name == name)
            return &category;
    }
    return nullptr;
}

const CatalogueModule *Catalogue::module(int fxid) const
{
    for (const auto &category : categories) {
        for (const auto &module : category.modules) {
            if (module.fxid == fxid)
                return &module;
        }
    }
    return nullptr;
}

const Catalogue &catalogue(int model)
{
    static std::array<Catalogue, ModelCount> catalogues;
    static std::once_flag once;
    // call_once makes concurrent first callers wait until every model is parsed; a throw for one
    // model leaves only that model empty.
    std::call_once(once, [] {
        for (int m = 0; m < ModelCount; ++m) {
            try {
                catalogues[m] = parseCatalogue(m);
            } catch (...) {
                catalogues[m] = Catalogue();
            }
        }
    });
    return catalogues.at(static_cast<size_t>(model));
}

int slotFxid(int model, int kind, int slot)
{
    const auto &cat = catalogue(model);
    const auto &ids = kind == ZK_LIST_KIND_IRS ? cat.userIrFxids : cat.cloneFxids;
    // A slot outside kItemSlots or past the ids the catalogue gives yields 0, which the import
    // functions treat as no slot.
    if (slot < 0 || slot >= kItemSlots || static_cast<size_t>(slot) >= ids.size())
        return 0;
    return ids[static_cast<size_t>(slot)];
}

} // namespace sim
