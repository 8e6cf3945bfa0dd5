#pragma once

#include "sim_storage.h"

namespace sim {

// A clone import (0x25): nId (4), fxId (4), strName (16), strNode (16), fPara
// (32 bytes), then the tone-capture record. The slot whose module id is fxId
// takes the name and the record, but only a record the device can use
// (toneRecordProblem); anything else leaves the slot as it was. Returns
// ZK_LIST_KIND_CLONES (the clone list changed) or 0.
int importClone(Storage &storage, int model, const Bytes &payload);

// The offset of the record in a clone import.
inline constexpr size_t kCloneRecordOffset = 72;

} // namespace sim
