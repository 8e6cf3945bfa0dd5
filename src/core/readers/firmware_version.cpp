#include "firmware_version.h"

#include "usb_tools/ZkMIDIMessage.h"

#include <QStringList>

QString firmwareVersionText(QByteArrayView head, QStringView separator)
{
    if (head.size() < firmwareVersionHeadBytes)
        return {};
    QString text = ZkMIDIMessage::getDataString(ZkByteList {quint8(head[28])});
    for (int i = 29; i < 32; ++i) {
        if (i > 29)
            text += separator;
        text += QString::number(quint8(head[i]));
    }
    return text;
}
