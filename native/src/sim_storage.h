#pragma once

#include "sim_bytes.h"
#include "sim_models.h"

#include "zk_usb_api.h"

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
    // Restarted into its updater and no transfer completed since: a device cut off
    // during a transfer comes back in its updater.
    bool updater = false;

    bool operator==(const Storage &) const = default;
};

constexpr size_t kPresetHead = 20; // number (4) and name area (16)
constexpr size_t kPresetNameBytes = 12; // the name lives in bytes 4..15
constexpr size_t kMaxPresetBytes = ZK_MAX_PRESET_PAYLOAD_BYTES;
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

// State files: one JSON file per model, shared by every process that simulates the
// model (a window and command-line runs at once).
std::string stateFileName(int model);
// The file's bytes; none when there is no file. *error (when given) says why an
// existing file could not be read.
std::optional<std::string> readStateText(const std::string &path, std::string *error = nullptr);
// Who a file is and when it last changed: equal stamps mean the same content as far
// as a quick look can tell (a change under the lock reads the file itself).
struct FileStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0; // ns
    int64_t changed = 0; // ns

    bool operator==(const FileStamp &) const = default;
};
// None when there is no file.
std::optional<FileStamp> fileStamp(const std::string &path);
// False when the text does not hold a valid storage of this model; *error says why.
bool parseStorage(const std::string &text, int model, Storage &storage, std::string *error);
std::string storageText(int model, const Storage &storage);
// Written whole: a unique temporary file in the same folder, renamed over the state
// file, so a reader never sees half a file and two writers never share a temporary.
bool writeStateText(const std::string &path, const std::string &text);
// Moves a state file that cannot be read to a new name beside it that starts with
// its name ("<file>.damaged-<time>", then "-2", "-3"... while taken); never replaces
// a file. The new path; empty when the file could not be moved.
std::string setAsideDamaged(const std::string &path);

// An advisory lock on "<state file>.lock", held while the object lives: processes
// that change one model's state take turns for each load-change-save. Not held
// when the lock file cannot be made (a folder that cannot be written, where no
// change can be saved either).
class StateLock
{
public:
    explicit StateLock(const std::string &statePath);
    ~StateLock();
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;
    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

} // namespace sim
