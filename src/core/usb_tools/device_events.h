#pragma once

#include <QList>
#include <QString>

// What the device link reports on the GlobalEventBus.

enum class ConnectionStatus { notConnected, connecting, connected, connectedFirmware };

struct ZkDeviceStateChangeEvent
{
    ConnectionStatus status;
};

// One response of the device: its command and its bytes (0..255 each).
struct ZkMessageNoticeEvent
{
    int command;
    QList<int> data;
};

// The library finished transferring a request. status is meaningful only for 0x69.
struct ZkMessageSendOverEvent
{
    int command;
    int status;
};

// The device refused a request (send-report status ZK_SEND_REFUSED): it stored
// nothing, and no acknowledgement follows.
struct ZkMessageRefusedEvent
{
    int command;
};

struct ZkMessageProcessEvent
{
    int mode;
    int state;
    int process;
    int total;
};

struct ZkJumpFirmwareEvent
{
    QString path;
};

// The plain text event that offers the file manage page.
inline constexpr const char16_t *enableFileManageEvent = u"enableFileManage";
