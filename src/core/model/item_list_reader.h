#pragma once

#include "model/ir_model.h"
#include "model/preset_model.h"
#include "model/sound_clone_model.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QList>

// The device's three list answers: presets (0x13), sound clones and user IRs.
// Pure functions of their bytes, no device and no event loop. Each takes what
// it reads off the front of the list; bytes after the last whole record stay.
namespace ItemListReader {

inline constexpr int presetRecordSize = 20; // number (4) and name field (16)
inline constexpr int presetNameSize = 15; // the last byte of the name field is not shown
inline constexpr int slotCount = 5;
inline constexpr int slotNameSize = 16;

// One entry per whole 20-byte record, in the order the device sent them.
QList<PresetListItem> readPresetList(ZkByteList &payload);

// Always five slots: five state bytes (1: empty), then five name fields. Missing
// state bytes count as empty slots and missing name fields as empty names, so a
// short answer never shifts one slot's name onto another.
QList<SoundClone> readCloneList(ZkByteList &payload);

// As the clone list; a slot without a name is called defaultIrName(slot).
QList<UserIR> readIrList(ZkByteList &payload);

// "User IR 1" for slot 0, and so on.
QString defaultIrName(int slot);

} // namespace ItemListReader
