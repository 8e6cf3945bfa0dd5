/*
 * Stores imported impulse responses and reads them back. importIrSlot matches the module id at
 * byte 4 against the model's user-IR slot ids and copies the name and the fixed-size block into
 * that slot's storage. Simulator::irBlock copies a stored block out again, by port name and slot.
 */
#include "sim_ir.h"

#include "simulator.h"

#include <algorithm>
#include <cstring>

namespace sim {

int importIrSlot(int model, Storage &storage, const Bytes &payload)
{
    if (payload.size() < kIrImportBlockAt + kIrBlockSize)
        return 0;
    const int32_t fxid = readLe32(payload.data() + 4);
    for (int i = 0; i < kItemSlots; ++i) {
        // Id 0 never matches, since slotFxid returns 0 for slots the catalogue leaves without an
        // id.
        if (fxid == 0 || slotFxid(model, ZK_LIST_KIND_IRS, i) != fxid)
            continue;
        auto &slot = storage.irSlots[static_cast<size_t>(i)];
        slot.empty = false;
        std::copy_n(payload.begin() + kIrImportNameAt, kNameField, slot.name.begin());
        const auto block = payload.begin() + kIrImportBlockAt;
        storage.irBlocks[static_cast<size_t>(i)].assign(block, block + kIrBlockSize);
        return ZK_LIST_KIND_IRS;
    }
    return 0;
}

int32_t Simulator::irBlock(const char *portName, int32_t slot, uint8_t *out, int32_t capacity)
{
    const int model = portName ? modelByPortName(portName) : -1;
    if (model < 0 || slot < 0 || slot >= kItemSlots)
        return -1;
    std::lock_guard lock(_mutex);
    const Bytes &block = _storageLocked(model).irBlocks[static_cast<size_t>(slot)];
    if (out && capacity > 0 && !block.empty())
        std::memcpy(out, block.data(), std::min(block.size(), static_cast<size_t>(capacity)));
    // The full stored size is returned even when capacity cut the copy, so a caller can tell its
    // buffer was short; 0 means the block is empty.
    return static_cast<int32_t>(block.size());
}

} // namespace sim
