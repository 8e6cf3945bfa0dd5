// Shared by the device-data tests: the stand-in's control entries, and a rig of
// the providers brought up against a simulated device on a real event loop.
#pragma once

#include "controller/global_event_bus.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/durations.h"
#include "utils/headless_connector.h"
#include "zk_usb_api.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QTest>
#include <QTimer>

#include <array>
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

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    look.start(1);
    loop.exec();
    return condition();
}

inline constexpr int kindClones = 3;
inline constexpr int kindIrs = 4;

// The stand-in's control entries, resolved from the library the program loads.
struct Sim
{
    simReset_fn reset = nullptr;
    simPlug_fn plug = nullptr;
    simUnplug_fn unplug = nullptr;
    simDropSendReport_fn dropSendReport = nullptr;
    simRequestCount_fn requestCount = nullptr;
    simLastRequest_fn lastRequest = nullptr;
    simSetFirmwareVersion_fn setFirmwareVersion = nullptr;
    simStartFactoryReset_fn startFactoryReset = nullptr;
    simEndFactoryReset_fn endFactoryReset = nullptr;
    simRenamePresetOnDevice_fn renamePresetOnDevice = nullptr;
    simResetStorage_fn resetStorage = nullptr;
    simPresetCount_fn presetCount = nullptr;
    simPresetName_fn presetName = nullptr;
    simSlotState_fn slotState = nullptr;

    bool resolve(QLibrary &library)
    {
        bool ok = true;
        const auto get = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
            ok = ok && fn;
        };
        get(reset, "simReset");
        get(plug, "simPlug");
        get(unplug, "simUnplug");
        get(dropSendReport, "simDropSendReport");
        get(requestCount, "simRequestCount");
        get(lastRequest, "simLastRequest");
        get(setFirmwareVersion, "simSetFirmwareVersion");
        get(startFactoryReset, "simStartFactoryReset");
        get(endFactoryReset, "simEndFactoryReset");
        get(renamePresetOnDevice, "simRenamePresetOnDevice");
        get(resetStorage, "simResetStorage");
        get(presetCount, "simPresetCount");
        get(presetName, "simPresetName");
        get(slotState, "simSlotState");
        return ok;
    }

    // The payload of the last request of a command the device received; empty
    // when none was.
    QList<int> lastPayload(int command, int *operation = nullptr) const
    {
        std::array<uint8_t, 4096> bytes {};
        int32_t op = 0;
        const int32_t n = lastRequest(command, bytes.data(), int32_t(bytes.size()), &op);
        if (operation)
            *operation = op;
        QList<int> payload;
        for (int32_t i = 0; i < std::min<int32_t>(n, int32_t(bytes.size())); ++i)
            payload << bytes[size_t(i)];
        return payload;
    }

    QString storedPresetName(const char *port, int position) const
    {
        std::array<char, 64> name {};
        if (presetName(port, position, name.data(), int32_t(name.size())) < 0)
            return {};
        return QString::fromUtf8(name.data());
    }

    // (empty, name) of a clone (kind 3) or IR (kind 4) slot as the device stores it.
    std::pair<bool, QString> storedSlot(const char *port, int kind, int slot) const
    {
        std::array<char, 64> name {};
        const int32_t state = slotState(port, kind, slot, name.data(), int32_t(name.size()));
        return {state == 1, QString::fromUtf8(name.data())};
    }
};

struct FlushMarker
{
};

// Everything posted on the bus so far has been delivered once this returns true.
inline bool flushBus()
{
    bool seen = false;
    QObject context;
    auto subscription = GlobalEventBus::instance().on<FlushMarker>(
        &context, [&seen](const FlushMarker &) { seen = true; });
    GlobalEventBus::instance().fire(FlushMarker {});
    return waitUntil([&seen] { return seen; });
}

inline void fireNotice(int command, const QList<int> &data)
{
    GlobalEventBus::instance().fire(ZkMessageNoticeEvent {command, data});
}

inline QList<int> le32(qint64 value)
{
    return ZkMIDIMessage::coverIntToList4(value);
}

// Short durations for every test: nothing waits for real seconds.
inline void shortenDurations()
{
    auto &d = Durations::current();
    d.scanTick = Durations::ms(10);
    d.inputConnectDelay = Durations::ms(5);
    d.softStateDelay = Durations::ms(5);
    d.globalPump = Durations::ms(5);
    d.devicePump = Durations::ms(1);
    d.waitTick = Durations::ms(3);
}

// The providers as the frame creates them, plus the connect step, and a record
// of the device's answers in arrival order.
class Rig
{
public:
    std::unique_ptr<DeviceDataProvider> data;
    std::unique_ptr<ModuleProvider> modules;
    std::unique_ptr<PageProvider> pages;
    std::unique_ptr<HeadlessConnector> connector;
    QList<int> answers; // commands of the device's answers, in arrival order

    Rig()
    {
        data = std::make_unique<DeviceDataProvider>();
        modules = std::make_unique<ModuleProvider>();
        pages = std::make_unique<PageProvider>(data.get(), modules.get());
        connector = std::make_unique<HeadlessConnector>();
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
        if (!waitUntil([this] { return !data->globalModel.firmWareVersion.isEmpty(); }))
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
