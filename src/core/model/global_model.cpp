#include "global_model.h"

#include "model/sub_data_model.h"
#include "runtime/debug_log.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int firmwareVersionAddress = 0x0101;
}

const QMap<int, GlobalModel::Parser> &GlobalModel::_updateMap()
{
    static const QMap<int, Parser> map {
        {firmwareVersionAddress, &GlobalModel::updateFirmWareVersion},
    };
    return map;
}

void GlobalModel::updateGlobalData(ZkByteList &payload)
{
    // The texts of every byte are only built when someone can read them.
    const bool logging = debugLogEnabled();
    if (logging)
        debugSuccessLog(byteListText(payload));
    for (;;) {
        ZkByteList head = ZkMIDIMessage::readDataWithLength(payload, 2);
        if (head.isEmpty())
            break;
        const int address = int(ZkMIDIMessage::coverCharListToInt(head, 2));
        ZkByteList sizeBytes = ZkMIDIMessage::readDataWithLength(payload, 2);
        if (sizeBytes.isEmpty()) {
            // The answer ends inside the size field: nothing more can be read.
            debugErrorLog(u"global data cut short after address "_s + QString::number(address, 16));
            payload.clear();
            break;
        }
        const int size = int(ZkMIDIMessage::coverCharListToInt(sizeBytes, 2));
        if (size < 0) {
            // A negative size gives no way to find the next record.
            debugErrorLog(u"global data record "_s + QString::number(address, 16)
                          + u" has an invalid size "_s + QString::number(size));
            payload.clear();
            break;
        }
        // A record that claims more than remains gets empty data; the rest is
        // read as the next record.
        const ZkByteList data = ZkMIDIMessage::readDataWithLength(payload, size);

        const auto parser = _updateMap().constFind(address);
        if (parser == _updateMap().constEnd()) {
            debugErrorLog(u"没有找到子命令"_s + QString::number(address, 16)
                          + u"对应的解析数据方法"_s);
            continue;
        }
        if (logging)
            debugSuccessLog(u"{address: "_s + QString::number(address, 16) + u", dataSize: "_s
                            + QString::number(size) + u",data: "_s + byteListText(data) + u"}"_s);
        (this->*parser.value())(data, size);
    }
}

void GlobalModel::updateFirmWareVersion(const ZkByteList &data, int)
{
    if (data.size() < 3) {
        debugErrorLog(u"firmware version record too short ("_s + QString::number(data.size())
                      + u" bytes); version kept: "_s + firmWareVersion);
        return;
    }
    const QString kind = data.last() != 0 ? u"V"_s : u"B"_s;
    firmWareVersion = kind + QString::number(data.at(2)) + u'.' + QString::number(data.at(1)) + u'.'
        + QString::number(data.at(0));
}

bool GlobalModel::firmWareisRelease() const
{
    return firmWareVersion.startsWith(u'V');
}
