// The three list answers (presets, sound clones, user IRs). The first byte picks
// the list, the rest is the answer.

#include "fuzz_check.h"

#include "model/item_list_reader.h"
#include "readers/byte_order.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The readers consume bytes from the front of rest, so answer stays whole and each result can
    // be checked against the original bytes.
    const QList<int> answer = fuzzByteList(data + 1, size - 1);
    QList<int> rest = answer;
    // The first byte modulo 3 picks the reader: 0 for presets, 1 for sound clones, anything else
    // for user IRs; a first byte of 7 gives 1, the clone list.
    switch (data[0] % 3) {
    case 0: {
        const QList<PresetListItem> presets = ItemListReader::readPresetList(rest);
        // Only whole records become presets: an answer of two records and three bytes gives two
        // presets and leaves those three bytes in rest.
        FUZZ_CHECK(presets.size() == answer.size() / ItemListReader::presetRecordSize);
        FUZZ_CHECK(rest == answer.sliced(presets.size() * ItemListReader::presetRecordSize));
        for (qsizetype i = 0; i < presets.size(); ++i) {
            const qsizetype at = i * ItemListReader::presetRecordSize;
            FUZZ_CHECK(ByteOrder::readLe<qint32>(answer, at) == presets.at(i).index);
            FUZZ_CHECK(presets.at(i).name.size() <= ItemListReader::presetNameSize);
            FUZZ_CHECK(isPrintableAscii(presets.at(i).name));
        }
        break;
    }
    case 1: {
        const QList<SoundClone> clones = ItemListReader::readCloneList(rest);
        // The clone and IR lists always have slotCount entries, however short the answer is, with
        // one state byte per slot at the front.
        FUZZ_CHECK(clones.size() == ItemListReader::slotCount);
        for (int slot = 0; slot < clones.size(); ++slot) {
            FUZZ_CHECK(clones.at(slot).index == slot);
            // A missing state byte counts as an empty slot.
            FUZZ_CHECK(clones.at(slot).isEmpty == (slot >= answer.size() || answer.at(slot) == 1));
            FUZZ_CHECK(clones.at(slot).scName.size() <= ItemListReader::slotNameSize);
            FUZZ_CHECK(isPrintableAscii(clones.at(slot).scName));
        }
        break;
    }
    default: {
        const QList<UserIR> irs = ItemListReader::readIrList(rest);
        FUZZ_CHECK(irs.size() == ItemListReader::slotCount);
        for (int slot = 0; slot < irs.size(); ++slot) {
            FUZZ_CHECK(irs.at(slot).isEmpty == (slot >= answer.size() || answer.at(slot) == 1));
            // IR names stay non-empty even for empty slots or slots the answer has no bytes for.
            FUZZ_CHECK(!irs.at(slot).irName.isEmpty());
            FUZZ_CHECK(irs.at(slot).irName.size() <= ItemListReader::slotNameSize);
        }
        break;
    }
    }
    // Nothing is read past the five states and five names.
    if (data[0] % 3 != 0) {
        // States counts only the state bytes the answer actually holds, so a short answer lowers
        // the bound on what may be consumed.
        const qsizetype states = std::min<qsizetype>(answer.size(), ItemListReader::slotCount);
        FUZZ_CHECK(rest.size() >= answer.size() - states
                       - ItemListReader::slotCount * ItemListReader::slotNameSize);
        // Rest is always a tail of answer, since the readers only take bytes off the front.
        FUZZ_CHECK(rest == answer.last(rest.size()));
    }
    return 0;
}
