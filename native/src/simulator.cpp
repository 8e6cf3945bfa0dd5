/*
 * Simulates a set of USB-MIDI devices behind the program's host entries. scan reports the port
 * indexes of plugged models, and connect hands out token handles for SimDevice objects. send turns
 * each request into a Request that the device later answers through answer. The control entries
 * plug and unplug models, inject lost, dropped or damaged messages, and read back what the program
 * sent. _mutex guards the shared state, with _scanMutex for deferred scans and _parkMutex for
 * parked answer bytes; the methods ending in Locked are called with _mutex held. Each model's
 * storage lives in memory and, when a state folder exists, in a file that is reread when its stamp
 * changes and saved under a lock shared between processes.
 */
#include "simulator.h"

#include "sim_clones.h"
#include "sim_ir.h"
#include "sim_nam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace sim {

namespace {

// Port indexes as a USB-MIDI system numbers them: index 0 of both lists is the
// system's through port, output 1 a software synthesiser, then one port per model
// in family order. Only plugged models' ports are reported.
constexpr int32_t kInputBase = 1;
// Output indexes start one later because output 1 is the synthesiser. Model m gets input 1 + m and
// output 2 + m.
constexpr int32_t kOutputBase = 2;

// send rejects longer requests before copying anything.
constexpr int32_t kMaxRequestBytes = 16 * 1024 * 1024;
// Response bytes stay valid for this many later responses: far more than a full
// preset export and its list reads, and still a bounded amount of memory.
constexpr size_t kParkedLimit = 4096;

// The four little-endian bytes of a 32-bit value, as notices carry them. Example: -1 becomes FF FF
// FF FF.
Bytes le32(int32_t value)
{
    Bytes out;
    appendLe(out, static_cast<uint32_t>(value), 4);
    return out;
}

// A null name matches no model.
int modelOf(const char *portName)
{
    return portName ? modelByPortName(portName) : -1;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// BREVANE_SIM_DEVICES: comma-separated port names; unset means one "Cinder Deck".
std::array<bool, ModelCount> pluggedFromEnvironment()
{
    // A set variable replaces the default entirely. Names are split at commas and trimmed of
    // spaces and tabs, and unknown names are skipped. An empty list, or one with only unknown
    // names, therefore plugs nothing.
    std::array<bool, ModelCount> plugged {};
    const char *env = std::getenv("BREVANE_SIM_DEVICES");
    if (!env) {
        plugged[Ktr7] = true;
        return plugged;
    }
    std::string_view rest(env);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto name = trimmed(rest.substr(0, comma));
        const int model = modelByPortName(name);
        if (model >= 0)
            plugged[model] = true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return plugged;
}

// An unset variable becomes an empty string, so callers treat unset and empty alike.
std::string nonEmptyEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// BREVANE_SIM_STATE, else the per-user data folder; empty when there is none, and the
// memory then lasts as long as the library.
std::string defaultStateDir()
{
    // The first non-empty variable wins: BREVANE_SIM_STATE is used as given, while XDG_DATA_HOME,
    // HOME and LOCALAPPDATA get the sub-folder appended.
    if (auto dir = nonEmptyEnv("BREVANE_SIM_STATE"); !dir.empty())
        return dir;
    if (auto data = nonEmptyEnv("XDG_DATA_HOME"); !data.empty())
        return data + "/BrevaneManager/sim-state";
    if (auto home = nonEmptyEnv("HOME"); !home.empty())
        return home + "/.local/share/BrevaneManager/sim-state";
    if (auto local = nonEmptyEnv("LOCALAPPDATA"); !local.empty())
        return local + "/BrevaneManager/sim-state";
    return {};
}

// The callback always receives a valid pointer: an empty list passes a local zero with a count of
// 0.
void callScan(ZkScanCallback callback, std::vector<int32_t> &indexes)
{
    int32_t none = 0;
    callback(indexes.empty() ? &none : indexes.data(), static_cast<int32_t>(indexes.size()));
}

int32_t copyOut(const uint8_t *data, size_t size, uint8_t *out, int32_t capacity)
{
    // An empty payload may have no storage at all: memcpy takes no null pointer.
    if (out && capacity > 0 && size > 0)
        std::memcpy(out, data, std::min(size, static_cast<size_t>(capacity)));
    // Returns the full size even when only part was copied, so a caller can detect truncation and
    // ask again with a larger buffer.
    return static_cast<int32_t>(size);
}

int32_t copyText(std::string_view text, char *out, int32_t capacity)
{
    if (out && capacity > 0) {
        // One byte is kept for the terminator. Example: capacity 4 with text "abcdef" writes "abc"
        // and returns 6.
        const size_t n = std::min(text.size(), static_cast<size_t>(capacity) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

int32_t clampByte(int32_t value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

Simulator &Simulator::instance()
{
    static Simulator simulator;
    return simulator;
}

Simulator::Simulator()
{
    // The default folder and the environment controls are read once, at construction.
    std::lock_guard lock(_mutex);
    _defaultStateDir = defaultStateDir();
    _resetControlsLocked();
}

// Moves the devices out under the lock and closes them after releasing it, as disconnect does, so
// a device thread that needs the lock can still finish.
Simulator::~Simulator()
{
    std::map<void *, std::shared_ptr<SimDevice>> devices;
    {
        std::lock_guard lock(_mutex);
        devices.swap(_devices);
    }
    for (auto &[handle, device] : devices)
        device->close();
}

// Returns every simulation control to its starting state and rereads the plug list and firmware
// control from the environment. Storage, the state folder and open devices are left alone.
void Simulator::_resetControlsLocked()
{
    _plugged = pluggedFromEnvironment();
    for (int m = 0; m < ModelCount; ++m) {
        _extraIndexes[m].clear();
        _firmware[m].reset();
        _updater[m] = false;
    }
    _firmwareControl = FirmwareControl::fromEnvironment();
    _refuseNext = false;
    _deferInputScan = false;
    _answerDelayMs = 0;
    _dropReports.clear();
    _lostRequests.clear();
    _pullOnRequest.clear();
    _dropAnswers.clear();
    _faults.clear();
    _requestCounts.clear();
    _allRequests = 0;
    _lastRequests.clear();
    _lastAnyRequest.reset();
    _disconnects = 0;
    _lastConnection.reset();
    _noFilter.reset();
}

// ---- the maker's entries -----------------------------------------------------

intptr_t Simulator::initHostApi(const void *api)
{
    // Accepts a table of version 1 or later that has postIntList set, and returns 0. Otherwise it
    // returns -1 and any earlier post function stays.
    if (!api)
        return -1;
    const auto *table = static_cast<const HostApi *>(api);
    if (table->version < 1 || !table->postIntList)
        return -1;
    _post.store(table->postIntList);
    return 0;
}

void Simulator::scan(bool input, const char *name, ZkScanCallback callback)
{
    if (!callback)
        return;
    std::vector<int32_t> indexes;
    bool defer = false;
    {
        std::lock_guard lock(_mutex);
        const int model = modelOf(name);
        // Only a model that is plugged and passes _isPresentLocked reports indexes. Any other name
        // gets an empty list.
        if (model >= 0 && _isPresentLocked(model))
            indexes = _portIndexesLocked(model, input);
        defer = input && _deferInputScan;
    }
    // With deferral on, input scans are queued and answered from timer rather than now. The flag
    // is set after the queue entry, under _scanMutex, so a timer that sees the flag finds the
    // entry.
    if (defer) {
        std::lock_guard lock(_scanMutex);
        _deferredScans.push_back({callback, std::move(indexes)});
        _deferredPending.store(true, std::memory_order_release);
        return;
    }
    callScan(callback, indexes);
}

void Simulator::timer(void *dev, int32_t mode)
{
    // In modes 0 and 2, the device and the post function go to _pumpGate.release. Nothing is
    // released before initHostApi has stored a post function.
    if (dev && (mode == 0 || mode == 2)) {
        if (auto post = _post.load())
            _pumpGate.release(dev, post);
    }
    // Called every millisecond by the program: nothing to do unless a scan waits.
    if (!_deferredPending.load(std::memory_order_acquire))
        return;
    // The queue is swapped out under the lock and the callbacks run outside it, so a callback can
    // call scan again without blocking on _scanMutex.
    std::vector<DeferredScan> scans;
    {
        std::lock_guard lock(_scanMutex);
        scans.swap(_deferredScans);
        _deferredPending.store(false, std::memory_order_release);
    }
    for (auto &scan : scans)
        callScan(scan.callback, scan.indexes);
}

void *Simulator::connect(int32_t in, int32_t out, ZkReceiveCallback receive, ZkStateCallback state,
                         ZkSendCallback send)
{
    std::lock_guard lock(_mutex);
    // The pair is recorded even when the connection is refused, so lastConnection can report it.
    _lastConnection = std::make_pair(in, out);
    if (_refuseNext) {
        _refuseNext = false;
        return nullptr;
    }
    // The first present model whose input and output indexes both match is taken. Extra indexes
    // can make two models match, and then the lower model number wins.
    int model = -1;
    for (int m = 0; m < ModelCount; ++m) {
        if (_isPresentLocked(m) && _ownsIndexLocked(m, true, in)
            && _ownsIndexLocked(m, false, out)) {
            model = m;
            break;
        }
    }
    if (model < 0)
        return nullptr;
    // Like a USB-MIDI port on Windows, a model's ports are opened by one client at a time.
    for (const auto &device : _devicesOfLocked(model)) {
        if (!device->isGone())
            return nullptr;
    }
    // Handles are tokens, never addresses: a stale or made-up handle is only looked up.
    void *handle = reinterpret_cast<void *>(uintptr_t(0x7E510000) + (++_nextHandleToken) * 0x10);
    _devices[handle] = std::make_shared<SimDevice>(model, handle, receive, state, send);
    // A new connection starts the request counters and last payloads over, so they describe this
    // connection only.
    _requestCounts.clear();
    _allRequests = 0;
    _lastRequests.clear();
    _lastAnyRequest.reset();
    return handle;
}

void Simulator::registerSendPort(void *dev, int64_t port)
{
    std::lock_guard lock(_mutex);
    if (auto device = _findLocked(dev))
        device->setPort(port);
}

int32_t Simulator::setProcessCallback(void *dev, ZkProcessCallback process)
{
    std::lock_guard lock(_mutex);
    auto device = _findLocked(dev);
    if (!device)
        return -1;
    device->setProcessCallback(process);
    return 0;
}

int32_t Simulator::send(void *dev, int32_t command, const void *payload, int32_t length,
                        int32_t operation)
{
    // Returns 0 for a bad length, a null payload with a length, or a device that is unknown, gone
    // or unplugged. Otherwise it returns the message handle that the device's send report will
    // carry.
    if (length < 0 || length > kMaxRequestBytes || (length > 0 && !payload))
        return 0;
    std::shared_ptr<SimDevice> device;
    Request request;
    SimDevice::Clock::time_point due;
    {
        std::lock_guard lock(_mutex);
        device = _findLocked(dev);
        if (!device || device->isGone() || !_plugged[device->model()])
            return 0;
        const auto *bytes = static_cast<const uint8_t *>(payload);
        request.command = command;
        request.operation = operation;
        request.payload.assign(bytes, bytes + length);
        int32_t handle = _nextMessageHandle.load();
        // After INT32_MAX the next handle is 1, so wrapping never yields 0 or a negative value.
        _nextMessageHandle.store(handle == INT32_MAX ? 1 : handle + 1);
        request.handle = handle;

        ++_requestCounts[command];
        ++_allRequests;
        _lastRequests[command] = {request.payload, operation};
        _lastAnyRequest = LastRequest {request.payload, operation};
        // The answer delay is fixed when the request is submitted, so a later setAnswerDelay does
        // not move requests already queued.
        due = SimDevice::Clock::now() + std::chrono::milliseconds(_answerDelayMs);
    }
    // Read here, before the request is moved into submit.
    const int32_t handle = request.handle;
    device->submit(std::move(request), due);
    return handle;
}

void Simulator::setNoFilter(void *dev, const uint8_t *commands, int32_t count)
{
    // At most 4096 command bytes are accepted. The list is stored once for the whole simulator,
    // not per device, and replaced by each valid call that names a known handle.
    if (count < 0 || count > 4096 || (count > 0 && !commands))
        return;
    std::lock_guard lock(_mutex);
    if (!_findLocked(dev))
        return;
    _noFilter = Bytes(commands, commands + count);
}

bool Simulator::isConnecting(void *dev)
{
    std::lock_guard lock(_mutex);
    auto device = _findLocked(dev);
    return device && !device->isGone() && _plugged[device->model()];
}

void Simulator::disconnect(void *dev)
{
    std::shared_ptr<SimDevice> device;
    {
        std::lock_guard lock(_mutex);
        // Counted for every call, including one with a stale handle.
        ++_disconnects;
        auto it = _devices.find(dev);
        if (it != _devices.end()) {
            device = it->second;
            _devices.erase(it);
        }
    }
    // Outside the lock: the device thread may need it to finish its answer.
    if (device)
        device->close();
    _pumpGate.drop(dev);
}

// ---- simulation control ------------------------------------------------------

void Simulator::reset()
{
    resetConversions();
    std::map<void *, std::shared_ptr<SimDevice>> devices;
    {
        std::lock_guard lock(_mutex);
        devices.swap(_devices);
        // The controls are reset while the devices are already detached. The updater flag kept in
        // each model's state is then cleared too, which saves where a state file is used.
        _resetControlsLocked();
        // Back to the normal firmware, also a model whose state kept a cut transfer.
        for (int m = 0; m < ModelCount; ++m)
            _keepUpdaterLocked(m, false);
    }
    {
        std::lock_guard lock(_scanMutex);
        _deferredScans.clear();
        _deferredPending.store(false);
    }
    for (auto &[handle, device] : devices)
        device->close();
    _pumpGate.clear();
}

int32_t Simulator::plug(const char *portName, bool plugged)
{
    const int model = modelOf(portName);
    // An unknown name returns -1. Unplugging marks each open device of the model unplugged, and
    // from then on send refuses it because _plugged is false.
    if (model < 0)
        return -1;
    std::lock_guard lock(_mutex);
    _plugged[model] = plugged;
    if (!plugged) {
        for (const auto &device : _devicesOfLocked(model))
            device->unplug();
    }
    return 0;
}

void Simulator::setExtraPortIndex(const char *portName, int32_t index)
{
    const int model = modelOf(portName);
    if (model < 0)
        return;
    std::lock_guard lock(_mutex);
    // A negative index clears the list. Any other index is appended, duplicates included, and
    // reported after the model's own index.
    if (index < 0)
        _extraIndexes[model].clear();
    else
        _extraIndexes[model].push_back(index);
}

void Simulator::refuseNextConnection()
{
    std::lock_guard lock(_mutex);
    _refuseNext = true;
}

void Simulator::setDeferInputScan(bool defer)
{
    std::lock_guard lock(_mutex);
    _deferInputScan = defer;
}

void Simulator::setAnswerDelay(int32_t milliseconds)
{
    std::lock_guard lock(_mutex);
    // Clamped to between 0 and 600000 ms.
    _answerDelayMs = std::clamp(milliseconds, 0, 600000);
}

void Simulator::loseRequest(int32_t command, int32_t count)
{
    std::lock_guard lock(_mutex);
    // A positive count loses that many of the command's requests, and any negative value loses
    // every one. 0 loses none. _takeDropLocked uses the counts up.
    _lostRequests[command] = count < 0 ? -1 : count;
}

void Simulator::pullOnRequest(int32_t command, int32_t mode)
{
    std::lock_guard lock(_mutex);
    // Mode 1 unplugs the model and mode 2 restarts it, both on the command's next request only.
    // Any other mode removes the entry.
    if (mode == 1 || mode == 2)
        _pullOnRequest[command] = mode;
    else
        _pullOnRequest.erase(command);
}

void Simulator::dropSendReport(int32_t command, int32_t count)
{
    std::lock_guard lock(_mutex);
    // Same counting as loseRequest, applied to the send report.
    _dropReports[command] = count < 0 ? -1 : count;
}

void Simulator::dropAnswer(int32_t command, int32_t count)
{
    std::lock_guard lock(_mutex);
    // Same counting, applied to received notices of this command.
    _dropAnswers[command] = count < 0 ? -1 : count;
}

void Simulator::setFaultyAnswer(int32_t command, int32_t fault)
{
    std::lock_guard lock(_mutex);
    // Fault 1 halves the payloads of the command's notices and fault 2 scrambles them. Any other
    // value removes the fault.
    if (fault == 1 || fault == 2)
        _faults[command] = fault;
    else
        _faults.erase(command);
}

void Simulator::factoryReset(const char *portName, bool start)
{
    const int model = modelOf(portName);
    if (model < 0)
        return;
    std::lock_guard lock(_mutex);
    // When start is false, the model's storage is first replaced by the seeded contents and saved.
    // In both cases a factoryResetState notice, carrying 1 for start or 0 for end, goes to every
    // open device of the model after drops and faults apply.
    if (!start) {
        _changeLocked(model, [model](Storage &storage) {
            storage = seededStorage(model);
            return ZK_LIST_KIND_PRESETS;
        });
    }
    std::vector<Outgoing> messages {_noticeLocked(Command::factoryResetState, le32(start ? 1 : 0))};
    _applyDropsAndFaultsLocked(messages);
    const auto now = SimDevice::Clock::now();
    for (const auto &device : _devicesOfLocked(model))
        device->notify(messages, now);
}

void Simulator::renamePresetOnDevice(const char *portName, int32_t position, const char *name)
{
    const int model = modelOf(portName);
    if (model < 0)
        return;
    std::lock_guard lock(_mutex);
    const std::string_view text = name ? std::string_view(name) : std::string_view();
    Bytes notice = le32(position);
    // The notice carries the position followed by the 16 preset bytes from offset 4. A position
    // out of range changes nothing, and no notice goes out.
    const int changed = _changeLocked(model, [&](Storage &storage) -> int {
        auto &presets = storage.presets;
        if (position < 0 || position >= static_cast<int32_t>(presets.size()))
            return 0;
        auto &payload = presets[static_cast<size_t>(position)];
        setPresetName(payload, reinterpret_cast<const uint8_t *>(text.data()), text.size());
        notice.insert(notice.end(), payload.begin() + 4, payload.begin() + 20);
        return ZK_LIST_KIND_PRESETS;
    });
    if (changed <= 0)
        return;
    std::vector<Outgoing> messages {_noticeLocked(Command::presetNameNotice, std::move(notice))};
    _applyDropsAndFaultsLocked(messages);
    const auto now = SimDevice::Clock::now();
    for (const auto &device : _devicesOfLocked(model))
        device->notify(messages, now);
}

void Simulator::setFirmwareVersion(const char *portName, int32_t major, int32_t minor,
                                   int32_t patch, int32_t release)
{
    const int model = modelOf(portName);
    if (model < 0)
        return;
    std::lock_guard lock(_mutex);
    // Each part is clamped to 0..255, because the global data record holds one byte for each. Any
    // non-zero release counts as a release build.
    _firmware[model] =
        FirmwareVersion {clampByte(major), clampByte(minor), clampByte(patch), release != 0};
}

void Simulator::setUpdaterMode(const char *portName, bool on)
{
    const int model = modelOf(portName);
    if (model < 0)
        return;
    std::lock_guard lock(_mutex);
    _updater[model] = on;
    // Turning the mode off also clears the updater flag kept in the model's state.
    if (!on)
        _keepUpdaterLocked(model, false);
}

void Simulator::resetStorage(const char *portName)
{
    const int only = modelOf(portName);
    // A null or empty name resets every model, while an unknown non-empty name resets none.
    if (portName && *portName && only < 0)
        return;
    std::lock_guard lock(_mutex);
    for (int m = 0; m < ModelCount; ++m) {
        if (only >= 0 && m != only)
            continue;
        _changeLocked(m, [m](Storage &storage) {
            storage = seededStorage(m);
            return ZK_LIST_KIND_PRESETS;
        });
    }
}

void Simulator::setStateDir(const char *folder)
{
    std::lock_guard lock(_mutex);
    if (folder && *folder) {
        _stateDirOverride = std::string(folder);
    } else {
        _stateDirOverride.reset();
        _defaultStateDir = defaultStateDir();
    }
    // Each model reads its memory again from the folder now in force.
    for (int m = 0; m < ModelCount; ++m) {
        _storage[m].reset();
        _stateTexts[m].reset();
        _stateStamps[m].reset();
        _unsaved[m] = false;
    }
}

int32_t Simulator::requestCount(int32_t command)
{
    std::lock_guard lock(_mutex);
    // A command of -1 asks for the total across all commands.
    if (command == -1)
        return _allRequests;
    const auto it = _requestCounts.find(command);
    return it == _requestCounts.end() ? 0 : it->second;
}

int32_t Simulator::lastRequest(int32_t command, uint8_t *out, int32_t capacity, int32_t *operation)
{
    std::lock_guard lock(_mutex);
    const LastRequest *last = nullptr;
    if (command == -1) {
        if (_lastAnyRequest)
            last = &*_lastAnyRequest;
    } else if (const auto it = _lastRequests.find(command); it != _lastRequests.end()) {
        last = &it->second;
    }
    if (!last)
        return -1;
    if (operation)
        *operation = last->operation;
    // Returns the payload's full length, or -1 when nothing was recorded for the command.
    return copyOut(last->payload.data(), last->payload.size(), out, capacity);
}

int32_t Simulator::disconnectCount()
{
    std::lock_guard lock(_mutex);
    return _disconnects;
}

int32_t Simulator::presetCount(const char *portName)
{
    const int model = modelOf(portName);
    if (model < 0)
        return -1;
    std::lock_guard lock(_mutex);
    return static_cast<int32_t>(_storageLocked(model).presets.size());
}

int32_t Simulator::presetName(const char *portName, int32_t position, char *out, int32_t capacity)
{
    const int model = modelOf(portName);
    if (model < 0)
        return -1;
    std::lock_guard lock(_mutex);
    const auto &presets = _storageLocked(model).presets;
    if (position < 0 || position >= static_cast<int32_t>(presets.size()))
        return -1;
    return copyText(sim::presetName(presets[static_cast<size_t>(position)]), out, capacity);
}

int32_t Simulator::presetPayload(const char *portName, int32_t position, uint8_t *out,
                                 int32_t capacity)
{
    const int model = modelOf(portName);
    if (model < 0)
        return -1;
    std::lock_guard lock(_mutex);
    const auto &presets = _storageLocked(model).presets;
    if (position < 0 || position >= static_cast<int32_t>(presets.size()))
        return -1;
    const auto &payload = presets[static_cast<size_t>(position)];
    return copyOut(payload.data(), payload.size(), out, capacity);
}

int32_t Simulator::slotState(const char *portName, int32_t kind, int32_t slot, char *out,
                             int32_t capacity)
{
    const int model = modelOf(portName);
    if (model < 0 || (kind != ZK_LIST_KIND_IRS && kind != ZK_LIST_KIND_CLONES) || slot < 0
        || slot >= kItemSlots)
        return -1;
    std::lock_guard lock(_mutex);
    auto &storage = _storageLocked(model);
    const auto &item = (kind == ZK_LIST_KIND_IRS ? storage.irSlots
                                                 : storage.cloneSlots)[static_cast<size_t>(slot)];
    const auto *name = reinterpret_cast<const char *>(item.name.data());
    // Slot names are fixed fields that may have no terminator, so strnlen bounds them. The name
    // goes to out, and the result is 1 for an empty slot and 0 for a filled one.
    copyText(std::string_view(name, strnlen(name, item.name.size())), out, capacity);
    return item.empty ? 1 : 0;
}

int32_t Simulator::lastConnection(int32_t *in, int32_t *out)
{
    std::lock_guard lock(_mutex);
    if (!_lastConnection)
        return 0;
    if (in)
        *in = _lastConnection->first;
    if (out)
        *out = _lastConnection->second;
    return 1;
}

int32_t Simulator::noFilterArray(uint8_t *out, int32_t capacity)
{
    std::lock_guard lock(_mutex);
    if (!_noFilter)
        return -1;
    return copyOut(_noFilter->data(), _noFilter->size(), out, capacity);
}

int32_t Simulator::openDeviceCount()
{
    std::lock_guard lock(_mutex);
    return static_cast<int32_t>(_devices.size());
}

int32_t Simulator::cloneRecord(const char *portName, int32_t slot, uint8_t *out, int32_t capacity)
{
    const int model = modelOf(portName);
    if (model < 0 || slot < 0 || slot >= kItemSlots)
        return -1;
    std::lock_guard lock(_mutex);
    // An empty record copies nothing and returns 0.
    const auto &record = _storageLocked(model).cloneRecords[static_cast<size_t>(slot)];
    return copyOut(record.data(), record.size(), out, capacity);
}

std::shared_ptr<SimDevice> Simulator::device(void *dev) const
{
    std::lock_guard lock(_mutex);
    auto device = _findLocked(dev);
    // A gone device is reported as none, although it stays in _devices until disconnect.
    return device && !device->isGone() ? device : nullptr;
}

// ---- the device's answers ----------------------------------------------------

std::vector<Outgoing> Simulator::answer(int model, const Request &request)
{
    std::lock_guard lock(_mutex);
    std::vector<Outgoing> out;
    // Checked before anything else: a lost request gets no report and makes no change.
    if (_takeDropLocked(_lostRequests, request.command))
        return out; // never reached the device: no change, no report
    if (const auto pull = _pullOnRequest.find(request.command); pull != _pullOnRequest.end()) {
        const int32_t mode = pull->second;
        // A pull fires once, because its entry is erased before it acts.
        _pullOnRequest.erase(pull);
        if (mode == 1) {
            _plugged[static_cast<size_t>(model)] = false;
            for (const auto &device : _devicesOfLocked(model))
                device->unplug();
        } else {
            _restartLocked(model, false);
        }
        return out; // gone before it could answer
    }
    // Every other request gets a send report with status 0 first. Notices follow it, so
    // out.front() is always this report.
    Outgoing report;
    report.kind = ZK_KIND_SEND;
    report.command = request.command;
    report.handle = request.handle;
    report.status = 0;
    out.push_back(std::move(report));

    auto respond = [&](Bytes bytes) {
        out.push_back(_noticeLocked(request.command, std::move(bytes)));
    };
    const Bytes &payload = request.payload;
    int changed = 0;

    // When _firmwareAnswerLocked returns true, the messages already in out go out after drops and
    // faults, and nothing below runs.
    if (_firmwareAnswerLocked(model, request, out)) {
        _applyDropsAndFaultsLocked(out);
        return out;
    }
    // The updater knows only its running-mode question and the firmware messages.
    const bool updater = _inUpdaterLocked(model);
    if (updater && request.command != Command::runningMode) {
        _applyDropsAndFaultsLocked(out);
        return out;
    }

    // Commands that change storage set change rather than acting here. _changeLocked can then run
    // it under the state lock, restore the old storage when it reports no change, and save
    // otherwise.
    std::function<int(Storage &)> change;
    switch (request.command) {
    case Command::runningMode:
        respond({0, static_cast<uint8_t>(updater ? 1 : 0), 0, 0});
        break;
    case Command::globalData:
        respond(_globalDataLocked(model));
        break;
    case Command::presetList:
        respond(_presetListLocked(model));
        break;
    case Command::irList:
        respond(_slotListLocked(_storageLocked(model).irSlots));
        break;
    case Command::cloneList:
        respond(_slotListLocked(_storageLocked(model).cloneSlots));
        break;
    case Command::presetTransfer:
        if (request.operation == ZK_OPERATION_READ) {
            const auto &presets = _storageLocked(model).presets;
            // A read whose payload is shorter than 4 bytes, or whose position is out of range,
            // gets the report and no answer.
            if (payload.size() >= 4) {
                const int32_t position = readLe32(payload.data());
                if (position >= 0 && position < static_cast<int32_t>(presets.size()))
                    respond(presets[static_cast<size_t>(position)]);
            }
        } else if (request.operation == ZK_OPERATION_WRITE) {
            // The lambdas capture payload and model by reference. This is sound because
            // _changeLocked runs them within this call.
            change = [&](Storage &storage) {
                return _writePresetLocked(storage, payload);
            };
        }
        break;
    case Command::presetRename:
        change = [&](Storage &storage) {
            return _renamePresetLocked(storage, payload);
        };
        break;
    case Command::presetReset:
        change = [&](Storage &storage) {
            return _resetPresetLocked(model, storage, payload);
        };
        break;
    case Command::irRename:
    case Command::cloneRename: {
        const int kind =
            request.command == Command::irRename ? ZK_LIST_KIND_IRS : ZK_LIST_KIND_CLONES;
        change = [&, kind](Storage &storage) {
            return _renameSlotLocked(model, storage, kind, payload);
        };
        break;
    }
    case Command::irDelete:
    case Command::cloneDelete: {
        const int kind =
            request.command == Command::irDelete ? ZK_LIST_KIND_IRS : ZK_LIST_KIND_CLONES;
        change = [&, kind](Storage &storage) {
            return _deleteSlotsLocked(model, storage, kind, payload);
        };
        break;
    }
    case Command::irImport:
        change = [&](Storage &storage) {
            return importIrSlot(model, storage, payload);
        };
        break;
    case Command::cloneImport:
        change = [&](Storage &storage) {
            return importClone(storage, model, payload);
        };
        break;
    default:
        // 0x43 (KRO9's second reset step) and every command the device does not know:
        // the report only.
        break;
    }
    if (change)
        changed = _changeLocked(model, change);
    // kRefused sets the report's status to ZK_SEND_REFUSED. A positive list kind adds a
    // dataChanged notice carrying that kind as four little-endian bytes.
    if (changed == kRefused)
        out.front().status = ZK_SEND_REFUSED; // nothing stored: the program must not count it done
    else if (changed)
        out.push_back(_noticeLocked(Command::dataChanged, le32(changed)));
    _applyDropsAndFaultsLocked(out);
    return out;
}

Bytes Simulator::_globalDataLocked(int model)
{
    // Three records, in this order: 0x0200 with two bytes, 0x0101 holding patch, minor, major and
    // a release flag, and 0x0300 holding the port name padded to 16 bytes.
    const auto firmware = _firmwareLocked(model);
    Bytes out;
    // A setting of the device that the program has no parser for comes first.
    appendRecord(out, 0x0200, {0x01, 0x00});
    appendRecord(out, 0x0101,
                 {static_cast<uint8_t>(firmware.patch), static_cast<uint8_t>(firmware.minor),
                  static_cast<uint8_t>(firmware.major),
                  static_cast<uint8_t>(firmware.release ? 1 : 0)});
    Bytes machine;
    appendText(machine, modelInfo(model).portName, 16);
    appendRecord(out, 0x0300, machine);
    return out;
}

Bytes Simulator::_presetListLocked(int model)
{
    const auto &presets = _storageLocked(model).presets;
    Bytes out;
    out.reserve(presets.size() * 20);
    // Each entry takes 20 bytes: a 4-byte index, 15 name bytes and a zero.
    for (size_t i = 0; i < presets.size(); ++i) {
        appendLe(out, static_cast<uint32_t>(i), 4);
        appendText(out, sim::presetName(presets[i]), 15);
        out.push_back(0);
    }
    return out;
}

Bytes Simulator::_slotListLocked(const std::array<ItemSlot, kItemSlots> &slots) const
{
    // Every slot's empty flag comes first (1 for empty), followed by all the name fields back to
    // back.
    Bytes out;
    for (const auto &slot : slots)
        out.push_back(slot.empty ? 1 : 0);
    for (const auto &slot : slots)
        out.insert(out.end(), slot.name.begin(), slot.name.end());
    return out;
}

int Simulator::_renamePresetLocked(Storage &storage, const Bytes &payload)
{
    // position (4 bytes) and a 10-byte name
    if (payload.size() < 14)
        return 0;
    // A short payload or a bad position returns 0, which makes _changeLocked put the old storage
    // back.
    auto &presets = storage.presets;
    const int32_t position = readLe32(payload.data());
    if (position < 0 || position >= static_cast<int32_t>(presets.size()))
        return 0;
    setPresetName(presets[static_cast<size_t>(position)], payload.data() + 4, 10);
    return ZK_LIST_KIND_PRESETS;
}

int Simulator::_writePresetLocked(Storage &storage, const Bytes &payload)
{
    // A payload the device cannot keep is refused, never acknowledged as stored.
    if (payload.size() < kPresetHead || payload.size() > kMaxPresetBytes)
        return kRefused;
    auto &presets = storage.presets;
    const int32_t position = readLe32(payload.data());
    if (position < 0 || position >= static_cast<int32_t>(presets.size()))
        return kRefused;
    // The whole payload, position included, becomes the stored preset.
    presets[static_cast<size_t>(position)] = payload;
    return ZK_LIST_KIND_PRESETS;
}

int Simulator::_resetPresetLocked(int model, Storage &storage, const Bytes &payload)
{
    if (payload.size() < 4)
        return 0;
    const auto &info = modelInfo(model);
    const int32_t position = readLe32(payload.data());
    // Only user presets have a factory state to go back to.
    if (position < 0 || position >= info.userPresets)
        return 0;
    auto &presets = storage.presets;
    // The factory copy comes from the list itself, after the user presets, when the model keeps it
    // there; otherwise it comes from factoryPreset. Its first four bytes are then overwritten with
    // the user position. Example: with 50 user presets, position 3 copies entry 53.
    Bytes factory = info.factoryInList ? presets[static_cast<size_t>(position + info.userPresets)]
                                       : factoryPreset(model, position);
    if (factory.size() < kPresetHead)
        return 0;
    writeLe32(factory.data(), position);
    presets[static_cast<size_t>(position)] = std::move(factory);
    return ZK_LIST_KIND_PRESETS;
}

int Simulator::_renameSlotLocked(int model, Storage &storage, int kind, const Bytes &payload)
{
    // fxid (4 bytes) and a 16-byte name
    if (payload.size() < 4 + kNameField)
        return 0;
    const int32_t fxid = readLe32(payload.data());
    auto &slots = kind == ZK_LIST_KIND_IRS ? storage.irSlots : storage.cloneSlots;
    for (int i = 0; i < kItemSlots; ++i) {
        // An fxid of 0 never matches, so a zeroed id cannot rename a slot.
        if (fxid != 0 && slotFxid(model, kind, i) == fxid) {
            std::copy_n(payload.begin() + 4, kNameField,
                        slots[static_cast<size_t>(i)].name.begin());
            return kind;
        }
    }
    return 0;
}

int Simulator::_deleteSlotsLocked(int model, Storage &storage, int kind, const Bytes &payload)
{
    auto &slots = kind == ZK_LIST_KIND_IRS ? storage.irSlots : storage.cloneSlots;
    bool matched = false;
    // The payload is read as a run of 4-byte fxids, and a trailing partial id is ignored. Each
    // match empties the slot, zeroes its name and clears its stored block or record.
    for (size_t at = 0; at + 4 <= payload.size(); at += 4) {
        const int32_t fxid = readLe32(payload.data() + at);
        for (int i = 0; i < kItemSlots; ++i) {
            if (fxid != 0 && slotFxid(model, kind, i) == fxid) {
                slots[static_cast<size_t>(i)].empty = true;
                slots[static_cast<size_t>(i)].name.fill(0);
                if (kind == ZK_LIST_KIND_IRS)
                    storage.irBlocks[static_cast<size_t>(i)].clear();
                if (kind == ZK_LIST_KIND_CLONES)
                    storage.cloneRecords[static_cast<size_t>(i)].clear();
                matched = true;
            }
        }
    }
    return matched ? kind : 0;
}

Outgoing Simulator::_noticeLocked(int32_t command, Bytes bytes)
{
    Outgoing message;
    message.kind = ZK_KIND_RECEIVE;
    message.command = command;
    message.bytes = std::move(bytes);
    return message;
}

bool Simulator::_takeDropLocked(std::map<int32_t, int32_t> &drops, int32_t command)
{
    // A positive count returns true and uses up one drop. A negative count drops every time. Zero,
    // or no entry, keeps the message.
    const auto it = drops.find(command);
    if (it == drops.end() || it->second == 0)
        return false;
    if (it->second > 0)
        --it->second;
    return true;
}

void Simulator::_applyDropsAndFaultsLocked(std::vector<Outgoing> &messages)
{
    // Send reports can only be dropped. Received notices can be dropped or, when kept, halved or
    // scrambled.
    std::vector<Outgoing> kept;
    for (auto &message : messages) {
        if (message.kind == ZK_KIND_SEND && _takeDropLocked(_dropReports, message.command))
            continue;
        if (message.kind == ZK_KIND_RECEIVE) {
            if (_takeDropLocked(_dropAnswers, message.command))
                continue;
            const auto fault = _faults.find(message.command);
            if (fault != _faults.end() && fault->second == 1) {
                // Example: a 20-byte answer keeps its first 10 bytes.
                message.bytes.resize(message.bytes.size() / 2);
            } else if (fault != _faults.end() && fault->second == 2) {
                // Deterministic noise, so that a failing test can be replayed.
                uint32_t seed = 0x2545F491u ^ static_cast<uint32_t>(message.command);
                for (auto &byte : message.bytes) {
                    seed = seed * 1664525u + 1013904223u;
                    // Each byte is XORed with a value whose top bit is set, so every byte changes.
                    // The same command always gets the same sequence.
                    byte = static_cast<uint8_t>(byte ^ (0x80 | (seed >> 24)));
                }
            }
        }
        kept.push_back(std::move(message));
    }
    messages.swap(kept);
}

// ---- storage, ports and devices ----------------------------------------------

std::string Simulator::_stateDirLocked() const
{
    return _stateDirOverride ? *_stateDirOverride : _defaultStateDir;
}

std::string Simulator::_statePathLocked(int model) const
{
    const auto dir = _stateDirLocked();
    // An empty folder means no file, so the storage lives only in memory.
    return dir.empty() ? std::string() : dir + "/" + stateFileName(model);
}

Storage &Simulator::_storageLocked(int model)
{
    _refreshLocked(model, false);
    return *_storage[static_cast<size_t>(model)];
}

// With held false, it compares the file's stamp with the last one and returns when nothing
// changed. A file that has vanished resets the model to seeded contents. Otherwise it takes the
// state lock and calls itself with held true. With held true, it rereads the text, reparses only
// when the text differs from the last one, and sets a file that fails to parse aside.
void Simulator::_refreshLocked(int model, bool held)
{
    const auto m = static_cast<size_t>(model);
    const auto path = _statePathLocked(model);
    if (path.empty()) { // memory only, for the library's life
        if (!_storage[m])
            _storage[m] = seededStorage(model);
        return;
    }
    if (!held) {
        const auto stamp = fileStamp(path);
        // Both stamps being empty also counts as equal, but only once storage already exists.
        if (_storage[m] && stamp == _stateStamps[m])
            return;
        if (!stamp) { // no file (any more): nothing to lock for
            _storage[m] = seededStorage(model);
            _stateTexts[m].reset();
            _stateStamps[m].reset();
            _unsaved[m] = false;
            return;
        }
        // Read under the lock, so that only one process sets a damaged file aside.
        StateLock lock(path);
        _refreshLocked(model, true);
        return;
    }
    std::string why;
    const auto stamp = fileStamp(path);
    const auto text = readStateText(path, &why);
    // The same text under a new stamp, such as a rewrite with identical contents, only records the
    // new stamp.
    if (_storage[m] && text == _stateTexts[m]) {
        _stateStamps[m] = stamp;
        return;
    }
    _stateTexts[m] = text;
    _stateStamps[m] = stamp;
    _unsaved[m] = false;
    Storage loaded;
    // When readStateText yields nothing, the model starts from the seeded contents.
    if (!text) {
        _storage[m] = seededStorage(model);
        return;
    }
    if (why.empty() && parseStorage(*text, model, loaded, &why)) {
        _storage[m] = std::move(loaded);
        return;
    }
    // The user's stored data is never overwritten: it stays beside the new memory.
    const auto kept = setAsideDamaged(path);
    if (kept.empty()) {
        std::fprintf(stderr,
                     "brevane sim: %s cannot be read (%s) nor be moved aside: the device "
                     "starts from its factory contents and saves no change\n",
                     path.c_str(), why.c_str());
        // _unsaved makes _saveLocked fail, so a file that could neither be read nor moved is never
        // overwritten.
        _unsaved[m] = true;
    } else {
        std::fprintf(stderr,
                     "brevane sim: %s cannot be read (%s); kept as %s, the device starts "
                     "from its factory contents\n",
                     path.c_str(), why.c_str(), kept.c_str());
        // Forgetting the text and stamp means the next save writes a new file where the damaged
        // one was.
        _stateTexts[m].reset();
        _stateStamps[m].reset();
    }
    _storage[m] = seededStorage(model);
}

int Simulator::_changeLocked(int model, const std::function<int(Storage &)> &change,
                             bool keepUnsaved)
{
    // Takes the file lock and rereads the file before applying change, so changes saved by another
    // process are kept. A result of 0 or less restores the copy taken before. A failed save
    // restores it too, unless keepUnsaved is set, and reports kRefused.
    const auto path = _statePathLocked(model);
    std::optional<StateLock> lock;
    if (!path.empty())
        lock.emplace(path);
    _refreshLocked(model, true);
    auto &storage = *_storage[static_cast<size_t>(model)];
    Storage before = storage;
    const int changed = change(storage);
    if (changed <= 0) {
        storage = std::move(before);
        return changed;
    }
    if (_saveLocked(model))
        return changed;
    if (!keepUnsaved)
        storage = std::move(before);
    return kRefused;
}

bool Simulator::_saveLocked(int model)
{
    const auto m = static_cast<size_t>(model);
    const auto path = _statePathLocked(model);
    if (path.empty())
        return true;
    // Fails while _unsaved is set, or when no storage has been loaded.
    if (_unsaved[m] || !_storage[m])
        return false;
    const std::string text = storageText(model, *_storage[m]);
    if (!writeStateText(path, text))
        return false;
    _stateTexts[m] = text;
    // Records the stamp of this write, so the next refresh does not reread the file.
    _stateStamps[m] = fileStamp(path);
    return true;
}

bool Simulator::_inUpdaterLocked(int model)
{
    return _updater[static_cast<size_t>(model)] || _storageLocked(model).updater;
}

void Simulator::_keepUpdaterLocked(int model, bool on)
{
    // When the stored flag already matches, nothing changes and nothing is saved.
    if (_storageLocked(model).updater == on)
        return;
    // The mode changes even when it cannot be saved: only a later run forgets it.
    _changeLocked(
        model,
        [on](Storage &storage) {
            storage.updater = on;
            // Returns 1 so that _changeLocked counts a change and saves. keepUnsaved keeps the
            // flag in memory even when the save fails.
            return 1;
        },
        true);
}

std::vector<int32_t> Simulator::_portIndexesLocked(int model, bool input) const
{
    // The model's own index comes first, then any extras in the order added. Example: model 2 as
    // input gives 3, then its extras.
    std::vector<int32_t> indexes {(input ? kInputBase : kOutputBase) + model};
    const auto &extra = _extraIndexes[static_cast<size_t>(model)];
    indexes.insert(indexes.end(), extra.begin(), extra.end());
    return indexes;
}

bool Simulator::_ownsIndexLocked(int model, bool input, int32_t index) const
{
    const auto indexes = _portIndexesLocked(model, input);
    return std::find(indexes.begin(), indexes.end(), index) != indexes.end();
}

std::shared_ptr<SimDevice> Simulator::_findLocked(void *dev) const
{
    if (!dev)
        return nullptr;
    const auto it = _devices.find(dev);
    return it == _devices.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SimDevice>> Simulator::_devicesOfLocked(int model) const
{
    std::vector<std::shared_ptr<SimDevice>> found;
    // Includes devices that are gone but not yet disconnected.
    for (const auto &[handle, device] : _devices) {
        if (device->model() == model)
            found.push_back(device);
    }
    return found;
}

// Copies answer bytes into a block that outlives the call and returns its address. The block is
// freed after 4096 later parks, so readers must use the bytes before then. Kept under _parkMutex,
// apart from _mutex.
const uint8_t *Simulator::park(Bytes &&bytes)
{
    // Never a null address, even for an empty answer.
    auto block = std::make_unique<uint8_t[]>(std::max<size_t>(bytes.size(), 1));
    if (!bytes.empty())
        std::memcpy(block.get(), bytes.data(), bytes.size());
    const uint8_t *address = block.get();
    std::lock_guard lock(_parkMutex);
    _parked.push_back(std::move(block));
    while (_parked.size() > kParkedLimit)
        _parked.pop_front();
    return address;
}

void Simulator::postToHost(int64_t port, const int64_t *values, int32_t count)
{
    // Nothing is posted until initHostApi has stored a post function.
    if (auto post = _post.load())
        post(port, values, count);
}

void Simulator::postFromDevice(void *dev, int64_t port, const int64_t *values, int32_t count)
{
    // When _pumpGate.hold does not keep the message, it goes straight to the host.
    if (!_pumpGate.hold(dev, port, values, count))
        postToHost(port, values, count);
}

void Simulator::setPumpedDelivery(bool on)
{
    _pumpGate.setEnabled(on);
}

} // namespace sim
