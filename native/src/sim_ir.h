#pragma once

#include "sim_bytes.h"
#include "sim_storage.h"

namespace sim {

// The user-IR slots receive an impulse response with the import request (0x21):
// nId (4 bytes), fxId (4), strName (16), strNode (16), fPara (8 floats), then the
// 2048-byte block. The block and the name are kept in the slot's storage, so they
// outlive the program in the model's state file ("irBlocks", one hex text per slot).

constexpr size_t kIrImportNameAt = 8;
constexpr size_t kIrImportBlockAt = 72;

// Stores name and block in the slot whose module id the request names. Returns
// ZK_LIST_KIND_IRS when a slot changed, 0 for a request that names no slot of this
// model or is cut short (the device keeps what it had).
int importIrSlot(int model, Storage &storage, const Bytes &payload);

} // namespace sim
