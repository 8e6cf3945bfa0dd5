// Shared by the device-data tests: the stand-in's control entries, and a rig of
// the providers brought up against a simulated device on a real event loop.
#pragma once

#include "controller/connect_controller.h"
#include "controller/firmware_update_controller.h"
#include "controller/global_event_bus.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"
#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "zk_device_commands.h"
#include "zk_usb_api.h"

#include "bus_wait.h"
#include "sim_control.h"
#include "sim_test_fixture.h"

#include <QLibrary>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// QTRY_* and QTest::qWaitFor sleep between looks, which adds up along a chain of
// answers; these keep the event loop running and look every millisecond.
#define DATA_TRY_VERIFY(expr) QVERIFY(DataFixture::waitUntil([&] { return bool(expr); }))
#define DATA_TRY_COMPARE(actual, expected)                                                         \
    do {                                                                                           \
        [[maybe_unused]] const bool settled =                                                      \
            DataFixture::waitUntil([&] { return (actual) == (expected); });                        \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

namespace DataFixture {

using namespace Qt::StringLiterals;

using BusWait::flushBus;
using BusWait::waitUntil;
using Sim = SimControl;

inline constexpr int kindClones = ZK_LIST_KIND_CLONES;
inline constexpr int kindIrs = ZK_LIST_KIND_IRS;

inline void fireNotice(int command, const QList<int> &data)
{
    GlobalEventBus::instance().fire(ZkMessageNoticeEvent {command, data});
}

inline QList<int> le32(qint64 value)
{
    return ZkMIDIMessage::coverIntToList4(value);
}

// A device name field: the Latin-1 bytes, zero-padded to the width.
inline QList<int> text(const QString &name, int width)
{
    QList<int> bytes;
    for (const char c : name.toLatin1())
        bytes << int(uchar(c));
    bytes.resize(width, 0);
    return bytes;
}

// A preset-list answer with the given numbers and names.
inline QList<int> presetListPayload(const QList<std::pair<int, QString>> &presets)
{
    QList<int> bytes;
    for (const auto &[number, name] : presets)
        bytes << le32(number) << text(name, 15) << 0;
    return bytes;
}

// The providers as the frame creates them, plus the connect step, and a record
// of the device's answers in arrival order.
class Rig
{
public:
    std::unique_ptr<DeviceDataProvider> data;
    std::unique_ptr<ModuleProvider> modules;
    std::unique_ptr<PageProvider> pages;
    std::unique_ptr<ConnectController> connector;
    QList<int> answers; // commands of the device's answers, in arrival order

    Rig()
    {
        data = std::make_unique<DeviceDataProvider>();
        modules = std::make_unique<ModuleProvider>();
        pages = std::make_unique<PageProvider>(data.get(), modules.get());
        connector = std::make_unique<ConnectController>(nullptr);
        _answers = GlobalEventBus::instance().on<ZkMessageNoticeEvent>(
            &_context, [this](const ZkMessageNoticeEvent &e) { answers << e.command; });
    }

    ~Rig()
    {
        connector.reset();
        pages.reset();
        modules.reset();
        data.reset();
        ZkDeviceManager::resetForTests();
    }

    // Plugs a model and waits until it is connected and its global data handled.
    bool connect(Sim &sim, const char *port)
    {
        sim.resetStorage(port);
        if (sim.plug(port) != 0)
            return false;
        if (!waitUntil([this] { return !data->globalModel().firmWareVersion.isEmpty(); }))
            return false;
        return flushBus();
    }

    // Asks the device for a list and waits for its answer to be handled.
    bool fetch(int command)
    {
        ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
        if (!device)
            return false;
        const qsizetype before = answers.count(command);
        device->requestMessage(command);
        return waitUntil([&] { return answers.count(command) > before; });
    }

private:
    QObject _context;
    GlobalEventBus::Subscription _answers;
};

} // namespace DataFixture
