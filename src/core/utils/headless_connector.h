#pragma once

#include "controller/global_event_bus.h"

#include <QObject>

// Brings a newly found device to `connected` where no connect page runs (the
// command-line front end, tests): one softStateDelay after `connecting` it asks
// the device for its running mode (command 0x30); an answer whose second byte
// is 0 (normal firmware) posts ZkDeviceStateChangeEvent(connected), any other
// answer reports updaterMode(). Only one of these, or the connect page, may run
// at a time.
class HeadlessConnector final : public QObject
{
    Q_OBJECT
public:
    explicit HeadlessConnector(QObject *parent = nullptr);

Q_SIGNALS:
    void updaterMode();

private:
    GlobalEventBus::Subscription _stateEvents;
    GlobalEventBus::Subscription _noticeEvents;
};
