// The library's C entries. Each one forwards to the simulator and never lets an
// exception or a bad argument escape to the program.
#include "zk_usb_api.h"

#include "sim_nam.h"
#include "sim_wav.h"
#include "simulator.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

using sim::Simulator;

namespace {

// Runs fn and returns its result, turning an exception of any type into fallback so that nothing
// unwinds across the extern "C" boundary. The catch-all is what makes the noexcept hold. Callers
// name Result explicitly, as in guarded<void *>(nullptr, ...), because the fallback's own type
// would otherwise fix the return type, for instance std::nullptr_t instead of void *.
template<typename Result, typename Fn> Result guarded(Result fallback, Fn &&fn) noexcept
{
    try {
        return fn();
    } catch (...) {
        return fallback;
    }
}

// The overload for entries that return nothing: an exception is swallowed, and the call simply
// ends where it was thrown.
template<typename Fn> void guarded(Fn &&fn) noexcept
{
    try {
        fn();
    } catch (...) { }
}

// The models named by BREVANE_SIM_DEVICES are plugged when the library loads.
[[maybe_unused]] const bool loaded = (Simulator::instance(), true);

} // namespace

extern "C" {

// ---- the maker's entries -------------------------------------------------------

ZK_USB_EXPORT intptr_t InitHostApiDL(void *api)
{
    // -1 tells the program that the host table was not taken, whether the simulator refused it or
    // threw.
    return guarded<intptr_t>(-1, [&] { return Simulator::instance().initHostApi(api); });
}

// Input and output scans share Simulator::scan and differ only in its first flag. When deferral is
// on, input scans are held back and reported at the next timerCallback.
ZK_USB_EXPORT void scanInDevice(char *name, ZkScanCallback callback)
{
    guarded([&] { Simulator::instance().scan(true, name, callback); });
}

// Same path as the input scan, with the flag false.
ZK_USB_EXPORT void scanOutDevice(char *name, ZkScanCallback callback)
{
    guarded([&] { Simulator::instance().scan(false, name, callback); });
}

// The port text is ignored. Only the in and out indexes and the three callbacks reach the
// simulator, and a null handle means no device was opened.
ZK_USB_EXPORT void *connectDevice(int32_t in, int32_t out, char * /*port*/,
                                  ZkReceiveCallback receive, ZkStateCallback state,
                                  ZkSendCallback send)
{
    return guarded<void *>(
        nullptr, [&] { return Simulator::instance().connect(in, out, receive, state, send); });
}

ZK_USB_EXPORT void registerSendPort(void *dev, int64_t port)
{
    guarded([&] { Simulator::instance().registerSendPort(dev, port); });
}

// -1 on an exception, the same fallback most int32_t entries use.
ZK_USB_EXPORT int32_t deviceProcessCallback(void *dev, ZkProcessCallback process)
{
    return guarded<int32_t>(-1,
                            [&] { return Simulator::instance().setProcessCallback(dev, process); });
}

// The fallback is 0 here, not -1, so a failed send reads the same as a send that went nowhere. The
// payload is passed on as const void *.
ZK_USB_EXPORT int32_t sendMidiMessage(void *dev, int32_t command, void *payload, int32_t length,
                                      int32_t operation)
{
    return guarded<int32_t>(
        0, [&] { return Simulator::instance().send(dev, command, payload, length, operation); });
}

// The pump the program calls regularly. Deferred input scans are reported from here.
ZK_USB_EXPORT void timerCallback(void *dev, int32_t mode)
{
    guarded([&] { Simulator::instance().timer(dev, mode); });
}

ZK_USB_EXPORT void setNoFilterArray(void *dev, uint8_t *commands, int32_t count)
{
    guarded([&] { Simulator::instance().setNoFilter(dev, commands, count); });
}

// A failed query answers false (not connecting).
ZK_USB_EXPORT bool checkDeviceConnecting(void *dev)
{
    return guarded<bool>(false, [&] { return Simulator::instance().isConnecting(dev); });
}

ZK_USB_EXPORT void disConnectDevice(void *dev)
{
    guarded([&] { Simulator::instance().disconnect(dev); });
}

// Both firmware checks and the update start fall back to -1.
ZK_USB_EXPORT int32_t isRealFirmware(void *dev, char *path)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().isRealFirmware(dev, path); });
}

ZK_USB_EXPORT int32_t checkCrc(char *path)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().checkCrc(path); });
}

ZK_USB_EXPORT int32_t deviceStartUpdate(void *dev, char *path)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().startUpdate(dev, path); });
}

// Returns null when the normaliser throws.
ZK_USB_EXPORT char *getNormalWav(char *path)
{
    // The text belongs to the library; the program only reads it.
    return guarded<char *>(nullptr, [&] { return const_cast<char *>(sim::normalWavFile(path)); });
}

// Goes to the tone-model converter rather than to the Simulator; -1 on an exception.
ZK_USB_EXPORT int32_t namConvertCloData(void *dev, char *inWav, char *outWav, char *nam,
                                        uint8_t *out, uint64_t *outSize)
{
    return guarded<int32_t>(-1,
                            [&] { return sim::convertNam(dev, inWav, outWav, nam, out, outSize); });
}

// ---- simulation control ----------------------------------------------------------

ZK_USB_EXPORT void simReset(void)
{
    // Each reset has its own guard, so a throw in the simulator's reset still lets the WAV
    // normaliser reset.
    guarded([&] { Simulator::instance().reset(); });
    // Runs even if the simulator reset above failed.
    guarded([&] { sim::resetNormalWav(); });
}

// Plugging and unplugging are one call with a flag; both return -1 on an exception.
ZK_USB_EXPORT int32_t simPlug(const char *portName)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().plug(portName, true); });
}

ZK_USB_EXPORT int32_t simUnplug(const char *portName)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().plug(portName, false); });
}

ZK_USB_EXPORT void simSetExtraPortIndex(const char *portName, int32_t extraIndex)
{
    guarded([&] { Simulator::instance().setExtraPortIndex(portName, extraIndex); });
}

ZK_USB_EXPORT void simRefuseNextConnection(void)
{
    guarded([&] { Simulator::instance().refuseNextConnection(); });
}

// Any nonzero value turns deferral on; the same != 0 rule holds for every int32_t flag below.
ZK_USB_EXPORT void simSetDeferInputScan(int32_t defer)
{
    guarded([&] { Simulator::instance().setDeferInputScan(defer != 0); });
}

ZK_USB_EXPORT void simSetAnswerDelay(int32_t milliseconds)
{
    guarded([&] { Simulator::instance().setAnswerDelay(milliseconds); });
}

ZK_USB_EXPORT void simDropSendReport(int32_t command, int32_t count)
{
    guarded([&] { Simulator::instance().dropSendReport(command, count); });
}

ZK_USB_EXPORT void simDropAnswer(int32_t command, int32_t count)
{
    guarded([&] { Simulator::instance().dropAnswer(command, count); });
}

ZK_USB_EXPORT void simSetFaultyAnswer(int32_t command, int32_t fault)
{
    guarded([&] { Simulator::instance().setFaultyAnswer(command, fault); });
}

// The start and end of a factory reset are one simulator call, told apart by the flag.
ZK_USB_EXPORT void simStartFactoryReset(const char *portName)
{
    guarded([&] { Simulator::instance().factoryReset(portName, true); });
}

ZK_USB_EXPORT void simEndFactoryReset(const char *portName)
{
    guarded([&] { Simulator::instance().factoryReset(portName, false); });
}

ZK_USB_EXPORT void simRenamePresetOnDevice(const char *portName, int32_t position, const char *name)
{
    guarded([&] { Simulator::instance().renamePresetOnDevice(portName, position, name); });
}

ZK_USB_EXPORT void simSetFirmwareVersion(const char *portName, int32_t major, int32_t minor,
                                         int32_t patch, int32_t release)
{
    guarded(
        [&] { Simulator::instance().setFirmwareVersion(portName, major, minor, patch, release); });
}

ZK_USB_EXPORT void simSetUpdaterMode(const char *portName, int32_t on)
{
    guarded([&] { Simulator::instance().setUpdaterMode(portName, on != 0); });
}

ZK_USB_EXPORT void simResetStorage(const char *portName)
{
    guarded([&] { Simulator::instance().resetStorage(portName); });
}

ZK_USB_EXPORT void simSetStateDir(const char *folder)
{
    guarded([&] { Simulator::instance().setStateDir(folder); });
}

// A failure reads as zero requests, not as an error code.
ZK_USB_EXPORT int32_t simRequestCount(int32_t command)
{
    return guarded<int32_t>(0, [&] { return Simulator::instance().requestCount(command); });
}

// -1 distinguishes an exception from a count or length the simulator returns.
ZK_USB_EXPORT int32_t simLastRequest(int32_t command, uint8_t *out, int32_t capacity,
                                     int32_t *operation)
{
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().lastRequest(command, out, capacity, operation); });
}

// 0 on failure, like the other counters.
ZK_USB_EXPORT int32_t simDisconnectCount(void)
{
    return guarded<int32_t>(0, [&] { return Simulator::instance().disconnectCount(); });
}

ZK_USB_EXPORT int32_t simPresetCount(const char *portName)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().presetCount(portName); });
}

ZK_USB_EXPORT int32_t simPresetName(const char *portName, int32_t position, char *out,
                                    int32_t capacity)
{
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().presetName(portName, position, out, capacity); });
}

ZK_USB_EXPORT int32_t simPresetPayload(const char *portName, int32_t position, uint8_t *out,
                                       int32_t capacity)
{
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().presetPayload(portName, position, out, capacity); });
}

ZK_USB_EXPORT int32_t simSlotState(const char *portName, int32_t kind, int32_t slot, char *name,
                                   int32_t capacity)
{
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().slotState(portName, kind, slot, name, capacity); });
}

// 0 on an exception; out and in are left as the simulator set them, if at all.
ZK_USB_EXPORT int32_t simLastConnection(int32_t *in, int32_t *out)
{
    return guarded<int32_t>(0, [&] { return Simulator::instance().lastConnection(in, out); });
}

ZK_USB_EXPORT int32_t simNoFilterArray(uint8_t *out, int32_t capacity)
{
    return guarded<int32_t>(-1, [&] { return Simulator::instance().noFilterArray(out, capacity); });
}

ZK_USB_EXPORT int32_t simOpenDeviceCount(void)
{
    return guarded<int32_t>(0, [&] { return Simulator::instance().openDeviceCount(); });
}

// ---- pumped delivery ----------------------------------------------------------

ZK_USB_EXPORT void simSetPumpedDelivery(int32_t on)
{
    guarded([&] { Simulator::instance().setPumpedDelivery(on != 0); });
}

// ---- IR import and the WAV normaliser ---------------------------------------------

ZK_USB_EXPORT int32_t simIrBlock(const char *portName, int32_t slot, uint8_t *out, int32_t capacity)
{
    // IR blocks and clone records copy into out up to capacity, and fall back to -1.
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().irBlock(portName, slot, out, capacity); });
}

ZK_USB_EXPORT void simSetNormalWavJunk(int32_t mode)
{
    guarded([&] { sim::setNormalWavJunkMode(mode); });
}

ZK_USB_EXPORT int32_t simNormalWavCount(void)
{
    return guarded<int32_t>(0, [&] { return sim::normalWavCalls(); });
}

ZK_USB_EXPORT void simLoseRequest(int32_t command, int32_t count)
{
    guarded([&] { Simulator::instance().loseRequest(command, count); });
}

ZK_USB_EXPORT void simPullOnRequest(int32_t command, int32_t mode)
{
    guarded([&] { Simulator::instance().pullOnRequest(command, mode); });
}

// ---- tone-model conversion and clone records ------------------------------------

ZK_USB_EXPORT void simSetNamConversion(int32_t steps, int32_t stepMs, int32_t completeDelayMs)
{
    // The braces fill the timing in the order steps, step time, completion delay.
    guarded([&] { sim::setConversionTiming({steps, stepMs, completeDelayMs}); });
}

ZK_USB_EXPORT int32_t simLastNamProblem(char *out, int32_t capacity)
{
    // Copies the last problem text C-style and returns its full length, so the caller can detect
    // truncation or ask for the size first.
    return guarded<int32_t>(-1, [&] {
        const std::string problem = sim::lastConversionProblem();
        // With a null out or a capacity of 0 nothing is written, but the length is still returned.
        if (out && capacity > 0) {
            // One byte is kept for the terminator. For example, a 10-character problem with
            // capacity 4 copies 3 characters, writes the NUL at out[3] and returns 10.
            const size_t n = std::min(problem.size(), static_cast<size_t>(capacity) - 1);
            std::memcpy(out, problem.data(), n);
            out[n] = '\0';
        }
        // The untruncated length, whatever was copied.
        return static_cast<int32_t>(problem.size());
    });
}

ZK_USB_EXPORT int32_t simCloneRecord(const char *portName, int32_t slot, uint8_t *out,
                                     int32_t capacity)
{
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().cloneRecord(portName, slot, out, capacity); });
}

// ---- firmware simulation control -------------------------------------------------

ZK_USB_EXPORT void simSetFirmwareTimings(int32_t restartMs, int32_t transferMs)
{
    // Restart and transfer times of the simulated firmware, in milliseconds.
    guarded([&] { Simulator::instance().setFirmwareTimings(restartMs, transferMs); });
}

ZK_USB_EXPORT void simSetFirmwareObjection(const char *portName, int32_t on)
{
    guarded([&] { Simulator::instance().setFirmwareObjection(portName, on != 0); });
}

ZK_USB_EXPORT int32_t simFirmwareVersion(const char *portName, int32_t *major, int32_t *minor,
                                         int32_t *patch)
{
    // The version comes back through the three pointers; -1 on an exception.
    return guarded<int32_t>(
        -1, [&] { return Simulator::instance().firmwareVersion(portName, major, minor, patch); });
}

ZK_USB_EXPORT int32_t simFirmwareTransferCount(const char *portName)
{
    return guarded<int32_t>(-1,
                            [&] { return Simulator::instance().firmwareTransferCount(portName); });
}

} // extern "C"

// Every entry keeps exactly the signature the header declares.
#define ZK_SAME_SIGNATURE(name, ...)                                                               \
    static_assert(std::is_same_v<decltype(&name), name##_fn>, #name);
// For each entry the list macro names, decltype(&name) must be exactly the type name##_fn. Any
// difference in parameters or return type fails the build, with the entry's name as the message.
ZK_USB_ENTRIES(ZK_SAME_SIGNATURE)
ZK_SIM_ENTRIES(ZK_SAME_SIGNATURE)
#undef ZK_SAME_SIGNATURE
