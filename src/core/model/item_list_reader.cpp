/*
 * Decodes the device's preset, sound-clone and user-IR list answers into item lists, taking bytes
 * from the front of the payload. The two slot lists share readSlots, which reads one state byte
 * per slot and then one fixed-width name field per slot, filling any gaps with empty slots and
 * empty names. The IR reader then gives each blank name its defaultIrName.
 */
#include "item_list_reader.h"

#include "runtime/debug_log.h"

using namespace Qt::StringLiterals;

namespace {

struct SlotRead
{
    bool isEmpty = true;
    QString name;
};

// Two passes are needed because the answer stores every state before any name. A missing state
// byte leaves that slot's default isEmpty of true, and the cut-short message is logged once
// however many parts are missing.
QList<SlotRead> readSlots(ZkByteList &payload, const QString &what)
{
    QList<SlotRead> slots(ItemListReader::slotCount);
    bool cutShort = false;
    for (auto &slot : slots) {
        if (payload.isEmpty()) {
            cutShort = true;
            continue;
        }
        slot.isEmpty = payload.takeFirst() == 1;
    }
    for (auto &slot : slots) {
        const ZkByteList field =
            ZkMIDIMessage::readDataWithLength(payload, ItemListReader::slotNameSize);
        if (field.isEmpty())
            cutShort = true;
        else
            slot.name = ZkMIDIMessage::getDataString(field);
    }
    if (cutShort)
        debugErrorLog(what + u" answer cut short: missing states count as empty slots"_s);
    return slots;
}

} // namespace

QString ItemListReader::defaultIrName(int slot)
{
    return u"User IR "_s + QString::number(slot + 1);
}

QList<PresetListItem> ItemListReader::readPresetList(ZkByteList &payload)
{
    // Only whole records are read: a 45-byte payload gives two records and leaves five bytes in
    // the list.
    const int count = int(payload.size() / presetRecordSize);
    QList<PresetListItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const ZkByteList record = ZkMIDIMessage::readDataWithLength(payload, presetRecordSize);
        PresetListItem item;
        item.index = int(ZkMIDIMessage::coverCharListToInt(record, 4));
        item.name = ZkMIDIMessage::getDataString(record.mid(4, presetNameSize));
        // A number out of order is logged, but the item is still kept at its row.
        if (item.index != i)
            debugErrorLog(u"preset list: number "_s + QString::number(item.index) + u" in row "_s
                          + QString::number(i));
        items.append(item);
    }
    return items;
}

QList<SoundClone> ItemListReader::readCloneList(ZkByteList &payload)
{
    const QList<SlotRead> slots = readSlots(payload, u"sound-clone list"_s);
    QList<SoundClone> clones;
    clones.reserve(slots.size());
    for (int slot = 0; slot < slots.size(); ++slot)
        clones.append(SoundClone {slot, slots[slot].isEmpty, slots[slot].name});
    return clones;
}

QList<UserIR> ItemListReader::readIrList(ZkByteList &payload)
{
    const QList<SlotRead> slots = readSlots(payload, u"user-IR list"_s);
    QList<UserIR> irs;
    irs.reserve(slots.size());
    for (int slot = 0; slot < slots.size(); ++slot) {
        const QString &name = slots[slot].name;
        irs.append(UserIR {slots[slot].isEmpty, name.isEmpty() ? defaultIrName(slot) : name});
    }
    return irs;
}
