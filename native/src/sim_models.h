#pragma once

#include "zk_device_commands.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The five models in the order the program scans for them.
enum Model : int { Ktr7 = 0, Ktr3, Kvl8, Kcb4, Kro9, ModelCount };

struct FirmwareVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool release = true;

    bool operator==(const FirmwareVersion &) const = default;
};

struct ModelInfo
{
    const char *code; // KTR7
    const char *fileCode; // ktr7: the catalogue is <fileCode>_module_data.json
    const char *portName; // the name its USB-MIDI ports carry
    int userPresets; // user presets at positions 0..userPresets-1
    bool factoryInList; // factory presets stored after the user ones (P01.., F01..)
    int cloneSlot; // slot of a preset that holds a sound clone
    int paramCount; // parameters per slot in a preset
    FirmwareVersion firmware; // what a fresh device runs
};

const ModelInfo &modelInfo(int model);
// -1 when the name is not one of the family's port names.
int modelByPortName(std::string_view portName);
// Presets the device lists: user and, where the list carries them, factory ones.
int storedPresetCount(int model);

constexpr int kSlotCount = 10; // effect slots of a preset
constexpr int kItemSlots = 5; // user-IR slots and clone slots
constexpr int kNameField = 16; // width of an IR or clone name

struct CatalogueParam
{
    float defaultValue = 0;
    float min = 0;
    float max = 0;
};

struct CatalogueModule
{
    int fxid = 0;
    std::string type;
    std::vector<CatalogueParam> params;
};

struct CatalogueCategory
{
    std::string name;
    std::vector<CatalogueModule> modules;
};

// The parts of a model's module catalogue the simulator uses, read from the
// catalogue file embedded at build time (the same file the program ships).
struct Catalogue
{
    std::vector<CatalogueCategory> categories;
    std::vector<int> userIrFxids; // "User IR" modules of "IR" (and of "CAB" on KRO9), in order
    std::vector<int> cloneFxids; // "Clone" and "Sound Clone" modules of "Clone", in order

    const CatalogueCategory *category(std::string_view name) const;
    const CatalogueModule *module(int fxid) const;
};

const Catalogue &catalogue(int model);

// Module id of an IR (ZK_LIST_KIND_IRS) or clone (ZK_LIST_KIND_CLONES) slot; 0 when
// the catalogue has none.
int slotFxid(int model, int kind, int slot);

} // namespace sim
