#include "sub_data_model.h"

#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<SubDataModel> SubDataModel::fromDataOrNull(ZkByteList &list)
{
    if (list.size() < 2)
        return std::nullopt;
    // The header is checked whole before anything is taken off, so a record
    // that cannot be decoded leaves the list as it was.
    if (list.size() < 4)
        return std::nullopt; // the size field is cut off
    const int size = int(ZkMIDIMessage::coverCharListToInt(list.mid(2, 2), 2));
    if (size < 0)
        return std::nullopt; // bit 15 set: no record is that large

    SubDataModel record;
    record.address = int(ZkMIDIMessage::coverCharListToInt(list, 2));
    record.dataSize = size;
    list.remove(0, 4);
    // Data cut short stays in the list; the record comes back with empty data.
    record.data = ZkMIDIMessage::readDataWithLength(list, size);
    return record;
}

QList<SubDataModel> SubDataModel::fromDataList(ZkByteList &list)
{
    // Every record taken consumes at least its 4 header bytes, so this ends.
    QList<SubDataModel> records;
    while (auto record = fromDataOrNull(list))
        records.append(std::move(*record));
    return records;
}

QString SubDataModel::toString() const
{
    return u"{address: "_s + QString::number(address, 16) + u", dataSize: "_s
        + QString::number(dataSize) + u",data: "_s + byteListText(data) + u'}';
}

QString byteListText(const ZkByteList &list)
{
    QStringList parts;
    parts.reserve(list.size());
    for (int v : list)
        parts << QString::number(v);
    return u'[' + parts.join(u", "_s) + u']';
}
