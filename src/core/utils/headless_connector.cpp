/*
 * Subscribes to the global event bus for the connect handshake. A connecting state schedules a
 * running-mode request, and the answer to it either completes the connection or signals updater
 * mode.
 */
#include "headless_connector.h"

#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "utils/debug_log.h"
#include "utils/durations.h"

#include <QTimer>

using namespace Qt::StringLiterals;

HeadlessConnector::HeadlessConnector(QObject *parent)
    : QObject(parent)
{
    auto &bus = GlobalEventBus::instance();
    _stateEvents =
        bus.on<ZkDeviceStateChangeEvent>(this, [this](const ZkDeviceStateChangeEvent &e) {
            if (e.status != ConnectionStatus::connecting)
                return;
            // The device is looked up again when the timer fires, since it may have gone during
            // the delay; without one no request is sent.
            QTimer::singleShot(Durations::current().softStateDelay, this, [] {
                if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
                    device->requestMessage(DeviceCommand::runningMode);
            });
        });
    _noticeEvents = bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) {
        if (e.command != DeviceCommand::runningMode)
            return;
        // An answer shorter than two bytes has no mode byte to read, so the state stays at
        // connecting.
        if (e.data.size() < 2) {
            debugErrorLog(u"running-mode answer cut short, ignored"_s);
            return;
        }
        if (e.data.at(1) == 0)
            GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connected});
        else
            Q_EMIT updaterMode();
    });
}
