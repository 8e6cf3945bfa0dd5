/*
 * Builds the contents each model leaves the factory with, and reads and writes the model's JSON
 * state file. Seeded presets come from the model and a preset index alone: names rotate through
 * fixed lists, and modules, switches and knob values follow modular patterns. buildPreset packs
 * these into the binary payload of nested records. The state file keeps every preset payload and
 * slot name as hex text. parseStorage checks each field into a fresh Storage and replaces the
 * caller's only when all of it is valid. storageText writes the same layout back.
 */
#include "sim_storage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// Made-up preset names; none is longer than the 12-byte name area.
constexpr const char *kFactoryNames[] = {
    "Clean Glass",   "Warm Crunch",  "Blue Drive",  "Velvet Lead",  "Night Swell", "Surf Spring",
    "Jangle Pop",    "Thick Rhythm", "Desert Fuzz", "Slow Chorus",  "Tape Echo",   "Shimmer Pad",
    "Funk Snap",     "Metal Chug",   "Low Tide",    "Twang Road",   "Jazz Box",    "Blues Bar",
    "Indie Wash",    "Octave Rush",  "Arena Solo",  "Acoustic Sim", "Phase Ride",  "Wah Funk",
    "Crystal Arp",   "Dark Ambient", "Grit Garage", "Soft Comp",    "Big Room",    "Dotted Echo",
    "Harmony Lead",  "Dirty Clean",  "Trem Surf",   "Lo-Fi Crush",  "Mid Boost",   "Sag Crunch",
    "Doom Sludge",   "Echo Swell",   "Chime Clean", "Punk Power",   "Mellow Neck", "Sparkle Pop",
    "Grunge Wall",   "Rotary Drift", "Slap Back",   "Rain Verb",    "Twin Lead",   "Heavy Djent",
    "Sunset Pad",    "Last Call",
};
constexpr const char *kKro9Names[] = {
    "Reef Clean",  "Coral Drive",  "Lagoon Pad",  "Tidal Lead",  "Kelp Fuzz",
    "Salt Chorus", "Current Echo", "Deep Verb",   "Sandbar",     "Otter Crunch",
    "Shoal Tone",  "Wave Rider",   "Harbor Lite", "Storm Surge", "Moon Tide",
};
// The user presets a device leaves the factory with are copies of the factory ones,
// except the first three, which carry a user's edits.
constexpr const char *kUserNames[] = {"My Clean", "My Crunch", "My Lead"};

// Runs at compile time for the static_assert below, so an overlong seeded name stops the build. A
// name longer than kPresetNameBytes would still be written into the 16-byte area but read back cut
// to 12 bytes by presetName.
template<size_t N> constexpr bool allFitTheNameArea(const char *const (&names)[N])
{
    for (const char *name : names) {
        size_t length = 0;
        while (name[length] != '\0')
            ++length;
        if (length > kPresetNameBytes)
            return false;
    }
    return true;
}
static_assert(allFitTheNameArea(kFactoryNames) && allFitTheNameArea(kKro9Names)
                      && allFitTheNameArea(kUserNames),
              "a seeded preset name is longer than the name area");
// The first three user presets are built from kUserNames with volume 90 instead of from the
// factory generator.
constexpr int kUserEdited = 3;

// Each model rotates the shared name list so the models do not look alike.
int nameOffset(int model)
{
    // Example: KVL8 factory preset 20 is named from index (20 + 31) % 50 = 1, "Warm Crunch", while
    // another model without an offset would use index 20.
    switch (model) {
    case Kvl8:
        return 31;
    case Kcb4:
        return 17;
    default:
        return 0;
    }
}

std::string factoryName(int model, int f)
{
    // KRO9 wraps its own 15 names, so preset 16 is named from index 1, "Coral Drive".
    if (model == Kro9)
        return kKro9Names[f % 15];
    return kFactoryNames[(f + nameOffset(model)) % 50];
}

// Category of every slot of a preset, the clone slot where the model keeps it.
std::array<const char *, kSlotCount> slotLayout(int model)
{
    // The array index is the slot number used for the module ids, the on/off mask bits and the
    // index list. Models whose clone slot is 8 put Clone before VOL; all others put it last.
    if (modelInfo(model).cloneSlot == 8)
        return {"DYN", "DRV", "AMP", "CAB", "EQ", "MOD", "DLY", "RVB", "Clone", "VOL"};
    return {"DYN", "DRV", "AMP", "CAB", "EQ", "MOD", "DLY", "RVB", "VOL", "Clone"};
}

// Addresses are given in list order from 0, so the order of the initializer list fixes each
// record's address.
Bytes innerRecords(std::initializer_list<Bytes> records)
{
    Bytes out;
    int address = 0;
    for (const auto &record : records)
        appendRecord(out, address++, record);
    return out;
}

// Wraps a number as its own Bytes so it can be passed as an inner record.
Bytes le(int64_t value, int count)
{
    Bytes out;
    appendLe(out, static_cast<uint64_t>(value), count);
    return out;
}

// A complete preset payload: 20-byte head, then the sub-records 255, 0, 1, 2 and 3.
// Factory preset f (0-based) of a model; the user IR and clone slots are used by a
// fixed pattern so that the program's warnings can be seen on real payloads:
//   f % 5 == 1: a user IR in the CAB slot (on KRO9 the CAB loader when f % 10 == 6);
//   f % 10 == 7: a clone module in the clone slot, but the slot switched off;
//   otherwise f % 5 == 2: a clone module in the clone slot, switched on.
Bytes buildPreset(int model, int f, int number, const std::string &name, int volume)
{
    const auto &info = modelInfo(model);
    const auto &cat = catalogue(model);
    const auto layout = slotLayout(model);

    // An id of 0 leaves a slot empty. Mask bit k set means slot k is switched on.
    std::array<int, kSlotCount> ids {};
    uint32_t mask = 0;
    for (int k = 0; k < kSlotCount; ++k) {
        const auto *category = cat.category(layout[k]);
        // The Clone slot, and categories the catalogue lacks, stay empty here; the clone slot is
        // filled further down.
        if (!category || std::string_view(layout[k]) == "Clone")
            continue;
        std::vector<int> plain;
        for (const auto &module : category->modules) {
            if (module.type != "User IR")
                plain.push_back(module.fxid);
        }
        if (plain.empty())
            continue;
        // User IR modules are excluded, and the choice rotates with f + k. Example: with 4 plain
        // modules, f = 2 and k = 3 choose index 1.
        ids[k] = plain[static_cast<size_t>(f + k) % plain.size()];
        // The modulation slot is switched off on every third preset (f = 0, 3, 6...).
        const bool modulationOff = std::string_view(layout[k]) == "MOD" && f % 3 == 0;
        if (!modulationOff)
            mask |= 1u << k;
    }
    const size_t irCount = std::min<size_t>(cat.userIrFxids.size(), kItemSlots);
    // Slot 3 is CAB in both layouts. Example: f = 11 with 5 user IRs gives index (11 / 5) % 5 = 2.
    // The KRO9 branch picks the last fxid only when the catalogue has more user IR fxids than
    // there are item slots.
    if (f % 5 == 1 && irCount > 0) {
        if (model == Kro9 && f % 10 == 6 && cat.userIrFxids.size() > kItemSlots)
            ids[3] = cat.userIrFxids.back();
        else
            ids[3] = cat.userIrFxids[static_cast<size_t>(f / 5) % irCount];
    }
    const int cloneSlot = info.cloneSlot;
    // f = 7 also satisfies f % 5 == 2, but f % 10 == 7 keeps its bit off. f = 2 or 12 switches the
    // clone on, and f = 17 leaves it off. Example: f = 12 with 3 clone fxids picks index (12 / 5)
    // % 3 = 2.
    if (!cat.cloneFxids.empty() && (f % 10 == 7 || f % 5 == 2)) {
        ids[cloneSlot] = cat.cloneFxids[static_cast<size_t>(f / 5) % cat.cloneFxids.size()];
        if (f % 10 != 7)
            mask |= 1u << cloneSlot;
    }

    // Every slot gets exactly p four-byte values, used or not, so the block is always kSlotCount *
    // p * 4 bytes.
    const int p = info.paramCount;
    Bytes params;
    for (int k = 0; k < kSlotCount; ++k) {
        const auto *module = ids[k] ? cat.module(ids[k]) : nullptr;
        for (int i = 0; i < p; ++i) {
            if (!module || static_cast<size_t>(i) >= module->params.size()) {
                appendLe(params, 0xFFFFFFFFu, 4); // no such parameter
                continue;
            }
            const auto &param = module->params[static_cast<size_t>(i)];
            float value = param.defaultValue;
            // Only the first parameter varies; the others keep their defaults. Example: f = 1, k =
            // 2 gives (37 + 22) % 101 = 59, so the value is min + 0.59 * (max - min).
            if (i == 0 && param.max > param.min) // vary the first knob from preset to preset
                value =
                    param.min + float((f * 37 + k * 11) % 101) * (param.max - param.min) / 100.0f;
            appendLe(params, floatBits(value), 4);
        }
    }

    // The index list has one byte per slot (0, 1, 2...), and the id list has four bytes per slot,
    // in the same order.
    Bytes indexList;
    Bytes idList;
    for (int k = 0; k < kSlotCount; ++k) {
        indexList.push_back(static_cast<uint8_t>(k));
        appendLe(idList, static_cast<uint32_t>(ids[k]), 4);
    }

    Bytes machine;
    appendText(machine, info.portName, 16);
    // The version is stored patch first, then minor and major, followed by a constant 1.
    const Bytes version = {static_cast<uint8_t>(info.firmware.patch),
                           static_cast<uint8_t>(info.firmware.minor),
                           static_cast<uint8_t>(info.firmware.major), 1};

    Bytes footswitches;
    // Eight footswitch entries, each a slot number. Example: f = 5 gives 5, 6, 7, 8, 9, 0, 1, 2
    // with ten slots.
    for (int i = 0; i < 8; ++i)
        appendLe(footswitches, static_cast<uint32_t>((f + i) % kSlotCount), 4);

    // The number (4 bytes) and the name (16 bytes) make up the kPresetHead bytes that parseStorage
    // requires of every payload. The second value in record 1 runs from 80 to 179.
    Bytes out;
    appendLe(out, static_cast<uint32_t>(number), 4);
    appendText(out, name, 16);
    appendRecord(out, 255, innerRecords({version, machine}));
    appendRecord(out, 0, innerRecords({le(kSlotCount, 4), le(p, 4)}));
    appendRecord(out, 1, innerRecords({le(volume, 2), le(80 + (f * 9) % 100, 2)}));
    appendRecord(out, 2, innerRecords({le(mask, 4), indexList, idList, params}));
    appendRecord(out, 3, footswitches);
    return out;
}

int factoryVolume(int f)
{
    // Gives a volume from 40 to 99. Example: f = 10 gives 40 + 70 % 60 = 50.
    return 40 + (f * 7) % 60;
}

Bytes seededFactory(int model, int f, int number)
{
    return buildPreset(model, f, number, factoryName(model, f), factoryVolume(f));
}

// Lowercase, two digits per byte, high nibble first, as fromHex reads it back.
std::string toHex(const uint8_t *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xF]);
    }
    return out;
}

// Either case is accepted. An odd length or any non-hex character gives false, and out may then
// hold part of the bytes, so callers drop it.
bool fromHex(const std::string &text, Bytes &out)
{
    if (text.size() % 2 != 0)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]);
        const int lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The name is stored with all of its padding bytes, so slotsFromJson can insist on exactly
// kNameField bytes.
nlohmann::json slotsToJson(const std::array<ItemSlot, kItemSlots> &slots)
{
    auto list = nlohmann::json::array();
    for (const auto &slot : slots)
        list.push_back(
            {{"empty", slot.empty}, {"name", toHex(slot.name.data(), slot.name.size())}});
    return list;
}

// Needs exactly kItemSlots entries, each with a boolean and a name of exactly kNameField bytes. On
// failure the earlier slots are already overwritten, which is why parseStorage passes a Storage it
// throws away.
bool slotsFromJson(const nlohmann::json &list, std::array<ItemSlot, kItemSlots> &slots)
{
    if (!list.is_array() || list.size() != kItemSlots)
        return false;
    for (size_t i = 0; i < kItemSlots; ++i) {
        const auto &entry = list[i];
        if (!entry.is_object() || !entry.contains("empty") || !entry["empty"].is_boolean()
            || !entry.contains("name") || !entry["name"].is_string())
            return false;
        Bytes name;
        if (!fromHex(entry["name"].get<std::string>(), name) || name.size() != kNameField)
            return false;
        slots[i].empty = entry["empty"].get<bool>();
        std::copy(name.begin(), name.end(), slots[i].name.begin());
    }
    return true;
}

// One hex text per slot, "" for none (IR blocks, clone records). Files written
// before a list was kept have none: every slot then has none.
nlohmann::json slotBytesToJson(const std::array<Bytes, kItemSlots> &items)
{
    auto list = nlohmann::json::array();
    for (const auto &item : items)
        list.push_back(toHex(item.data(), item.size()));
    return list;
}

// `fits` says whether a non-empty item has a size the slot can hold.
template<typename Fits>
bool slotBytesFromJson(const nlohmann::json &list, std::array<Bytes, kItemSlots> &items, Fits fits)
{
    // An empty string always passes as an empty slot; fits is checked only for non-empty items.
    if (!list.is_array() || list.size() != kItemSlots)
        return false;
    for (size_t i = 0; i < kItemSlots; ++i) {
        Bytes item;
        if (!list[i].is_string() || !fromHex(list[i].get<std::string>(), item)
            || (!item.empty() && !fits(item.size())))
            return false;
        items[i] = std::move(item);
    }
    return true;
}

// Reads the list in the order storageText writes it: major, minor, patch (each 0 to 255), then the
// release flag.
bool firmwareFromJson(const nlohmann::json &list, std::optional<FirmwareVersion> &firmware)
{
    if (!list.is_array() || list.size() != 4 || !list[3].is_boolean())
        return false;
    FirmwareVersion version;
    int *numbers[] = {&version.major, &version.minor, &version.patch};
    for (size_t i = 0; i < 3; ++i) {
        if (!list[i].is_number_integer() || list[i].get<int>() < 0 || list[i].get<int>() > 255)
            return false;
        *numbers[i] = list[i].get<int>();
    }
    version.release = list[3].get<bool>();
    firmware = version;
    return true;
}

// The name area is zeroed first, so a shorter name leaves no old bytes behind. A longer name is
// cut to the area's size.
void setSlot(ItemSlot &slot, bool empty, std::string_view name)
{
    slot.empty = empty;
    slot.name.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), slot.name.size()), slot.name.begin());
}

} // namespace

// User presets are numbered 0 to user - 1. When the factory copies are kept in the list, they
// follow as numbers user + i from the same generator index i. Apart from the number, each copy
// therefore matches its user preset except for the first three.
Storage seededStorage(int model)
{
    const auto &info = modelInfo(model);
    Storage storage;
    const int user = info.userPresets;
    for (int i = 0; i < user; ++i) {
        if (i < kUserEdited)
            storage.presets.push_back(buildPreset(model, i, i, kUserNames[i], 90));
        else
            storage.presets.push_back(seededFactory(model, i, i));
    }
    if (info.factoryInList) {
        for (int i = 0; i < user; ++i)
            storage.presets.push_back(seededFactory(model, i, user + i));
    }
    // Slots 1 and 3 are empty.
    setSlot(storage.irSlots[0], false, "Studio 412");
    setSlot(storage.irSlots[1], true, "");
    setSlot(storage.irSlots[2], false, "Bright Room");
    setSlot(storage.irSlots[3], true, "");
    setSlot(storage.irSlots[4], false, "Dark Vintage");
    setSlot(storage.cloneSlots[0], false, "Tweed Capture");
    setSlot(storage.cloneSlots[1], true, "");
    setSlot(storage.cloneSlots[2], false, "Crunch Capture");
    setSlot(storage.cloneSlots[3], true, "");
    setSlot(storage.cloneSlots[4], false, "Lead Capture");
    return storage;
}

Bytes factoryPreset(int model, int userPosition)
{
    const auto &info = modelInfo(model);
    // Example: with 50 user presets kept together with the factory list, position 4 gives number
    // 54; otherwise it gives 4. The generator index is the position in both cases.
    const int number = info.factoryInList ? info.userPresets + userPosition : userPosition;
    return seededFactory(model, userPosition, number);
}

std::string presetName(const Bytes &payload)
{
    std::string name;
    // Stops at the first zero, at 12 bytes, or at the end of a short payload, whichever comes
    // first.
    for (size_t i = 4; i < 4 + kPresetNameBytes && i < payload.size() && payload[i] != 0; ++i)
        name.push_back(static_cast<char>(payload[i]));
    return name;
}

void setPresetName(Bytes &payload, const uint8_t *name, size_t length)
{
    if (payload.size() < kPresetHead)
        return;
    // All 16 bytes of the name area are rewritten: at most 12 name bytes, then zeros. Payloads
    // shorter than the head are left unchanged.
    for (size_t i = 0; i < 16; ++i)
        payload[4 + i] = i < length && i < kPresetNameBytes ? name[i] : 0;
}

std::string stateFileName(int model)
{
    return std::string(modelInfo(model).fileCode) + "_state.json";
}

std::optional<std::string> readStateText(const std::string &path, std::string *error)
{
    std::error_code code;
    // symlink_status makes a dangling link count as an existing file, which then fails to read.
    // The error_code overload keeps this from throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, code)))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad()) {
        if (error)
            *error = std::strerror(errno);
        // An existing file that cannot be read is no memory to start from either.
        return std::string();
    }
    return text.str();
}

bool parseStorage(const std::string &text, int model, Storage &storage, std::string *error)
{
    auto refuse = [error](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    try {
        // With exceptions off, malformed text comes back as a discarded value instead of throwing.
        // Type errors further down, such as a non-integer "format", still throw and are reported
        // by the catch at the end.
        const auto json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object())
            return refuse("not a JSON object (cut short, or not JSON)");
        // Example: a file of another model, or with "format" 2, is refused before any preset is
        // read.
        if (json.value("format", 0) != 1
            || json.value("model", std::string()) != modelInfo(model).code)
            return refuse("another format or another model");
        // The count must equal storedPresetCount(model), which covers models that keep their
        // factory copies in the list.
        if (!json.contains("presets") || !json["presets"].is_array()
            || json["presets"].size() != static_cast<size_t>(storedPresetCount(model)))
            return refuse("not the model's number of presets");
        Storage loaded;
        for (const auto &entry : json["presets"]) {
            Bytes payload;
            if (!entry.is_string() || !fromHex(entry.get<std::string>(), payload)
                || payload.size() < kPresetHead || payload.size() > kMaxPresetBytes)
                return refuse("a preset that no device stores");
            loaded.presets.push_back(std::move(payload));
        }
        if (!json.contains("irSlots") || !slotsFromJson(json["irSlots"], loaded.irSlots))
            return refuse("unreadable IR slots");
        if (!json.contains("cloneSlots") || !slotsFromJson(json["cloneSlots"], loaded.cloneSlots))
            return refuse("unreadable clone slots");
        // The keys checked from here on are optional. When a key is absent, loaded keeps its
        // default: empty blocks and records, no firmware version, not in the updater.
        if (json.contains("irBlocks")
            && !slotBytesFromJson(json["irBlocks"], loaded.irBlocks,
                                  [](size_t size) { return size == kIrBlockSize; }))
            return refuse("unreadable IR blocks");
        // Files written before the clone records were kept have none.
        if (json.contains("cloneRecords")
            && !slotBytesFromJson(json["cloneRecords"], loaded.cloneRecords,
                                  [](size_t size) { return size <= kMaxCloneRecordBytes; }))
            return refuse("unreadable clone records");
        // Files from before the first firmware transfer have no version.
        if (json.contains("firmware") && !firmwareFromJson(json["firmware"], loaded.firmware))
            return refuse("an unreadable firmware version");
        // Files from before the updater mode was kept have none: not in the updater.
        if (json.contains("updater")) {
            if (!json["updater"].is_boolean())
                return refuse("an unreadable updater mode");
            loaded.updater = json["updater"].get<bool>();
        }
        // The caller's storage is replaced only here, after every check has passed.
        storage = std::move(loaded);
        return true;
    } catch (...) {
        return refuse("an unreadable value");
    }
}

std::string storageText(int model, const Storage &storage)
{
    nlohmann::json json;
    json["format"] = 1;
    json["model"] = modelInfo(model).code;
    auto presets = nlohmann::json::array();
    for (const auto &payload : storage.presets)
        presets.push_back(toHex(payload.data(), payload.size()));
    json["presets"] = std::move(presets);
    json["irSlots"] = slotsToJson(storage.irSlots);
    json["cloneSlots"] = slotsToJson(storage.cloneSlots);
    // Both byte lists are always written, even when every entry is "".
    json["irBlocks"] = slotBytesToJson(storage.irBlocks);
    json["cloneRecords"] = slotBytesToJson(storage.cloneRecords);
    // Firmware and updater are written only when set. Their absence reads back as no version and
    // false, the same values they had.
    if (const auto &firmware = storage.firmware)
        json["firmware"] = {firmware->major, firmware->minor, firmware->patch, firmware->release};
    if (storage.updater)
        json["updater"] = true;
    // One space of indentation per level.
    return json.dump(1);
}

} // namespace sim
