/*
 * Applies a clone import to one model's storage. The module id at byte 4 picks the slot whose
 * catalogue clone id matches it, and the tone-capture record from byte 72 on must pass
 * toneRecordProblem and the slot size limit. Only then do the slot's name (from byte 8) and its
 * record change; otherwise the reason goes to stderr.
 */
#include "sim_clones.h"

#include "sim_nam.h"

#include <algorithm>
#include <cstdio>

namespace sim {

int importClone(Storage &storage, int model, const Bytes &payload)
{
    if (payload.size() < kCloneRecordOffset)
        return 0;
    const int32_t fxid = readLe32(payload.data() + 4);
    for (int i = 0; i < kItemSlots; ++i) {
        // Id 0 is skipped outright because slotFxid returns 0 for slots the catalogue does not
        // fill.
        if (fxid == 0 || slotFxid(model, ZK_LIST_KIND_CLONES, i) != fxid)
            continue;
        Bytes record(payload.begin() + kCloneRecordOffset, payload.end());
        std::string problem = toneRecordProblem(record);
        if (problem.empty() && record.size() > kMaxCloneRecordBytes)
            problem = "larger than a clone slot holds";
        if (!problem.empty()) {
            std::fprintf(stderr, "7342USB: clone slot %d keeps its content: %s\n", i + 1,
                         problem.c_str());
            return 0;
        }
        auto &slot = storage.cloneSlots[static_cast<size_t>(i)];
        slot.empty = false;
        std::copy_n(payload.begin() + 8, kNameField, slot.name.begin());
        storage.cloneRecords[static_cast<size_t>(i)] = std::move(record);
        return ZK_LIST_KIND_CLONES;
    }
    return 0;
}

} // namespace sim
