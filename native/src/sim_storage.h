#pragma once

#include "sim_bytes.h"
#include "sim_models.h"

#include <array>
#include <optional>
#include <string>

namespace sim {

struct ItemSlot
{
    bool empty = true;
    std::array<uint8_t, kNameField> name {}; // zero-padded bytes
};

// What one model keeps across power cycles: its presets, IR slots, clone slots and
// the firmware last installed.
struct Storage
{
    std::vector<Bytes> presets; // whole preset payloads, by position
    std::array<ItemSlot, kItemSlots> irSlots;
    std::array<ItemSlot, kItemSlots> cloneSlots;
    // The impulse response each IR slot received (kIrBlockSize bytes); empty for a
    // slot that never received one (the factory ones included).
    std::array<Bytes, kItemSlots> irBlocks;
    // The tone-capture record of each clone slot as it was received; empty for a
    // slot that holds none (the seeded clones, an emptied slot).
    std::array<Bytes, kItemSlots> cloneRecords;
    std::optional<FirmwareVersion> firmware; // installed by a transfer; none: the factory's

    bool operator==(const Storage &) const = default;
};

constexpr size_t kPresetHead = 20; // number (4) and name area (16)
constexpr size_t kPresetNameBytes = 12; // the name lives in bytes 4..15
constexpr size_t kMaxPresetBytes = 64 * 1024;
constexpr size_t kIrBlockSize = 2048;
constexpr size_t kMaxCloneRecordBytes = 64 * 1024;

// The contents a model leaves the factory with.
Storage seededStorage(int model);
// Factory content a user preset is reset to (its number still that of the factory copy).
// KTR3, KTR7 and KCB4 keep theirs in the list itself (position + 50); KVL8 and KRO9 carry
// a separate copy.
Bytes factoryPreset(int model, int userPosition);
// The name stored in a preset payload (bytes 4..15 up to the first zero).
std::string presetName(const Bytes &payload);
void setPresetName(Bytes &payload, const uint8_t *name, size_t length);

// State files: one JSON file per model, written whole (temporary file, then rename).
std::string stateFileName(int model);
// False when the file is missing or does not hold a valid storage of this model.
bool loadStorage(const std::string &path, int model, Storage &storage);
bool saveStorage(const std::string &path, int model, const Storage &storage);

} // namespace sim
