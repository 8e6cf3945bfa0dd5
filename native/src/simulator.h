#pragma once

#include "sim_device.h"
#include "sim_firmware.h"
#include "sim_models.h"
#include "sim_pump.h"
#include "sim_storage.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace sim {

// The simulated device family behind the library's entries: which models are
// plugged, the open devices, what each model stores and how the tests bend it.
// One instance for the library's life; every member is guarded by _mutex except
// where noted.
class Simulator
{
public:
    static Simulator &instance();
    ~Simulator();

    // ---- the maker's entries
    intptr_t initHostApi(const void *api);
    void scan(bool input, const char *name, ZkScanCallback callback);
    void *connect(int32_t in, int32_t out, ZkReceiveCallback receive, ZkStateCallback state,
                  ZkSendCallback send);
    void registerSendPort(void *dev, int64_t port);
    int32_t setProcessCallback(void *dev, ZkProcessCallback process);
    int32_t send(void *dev, int32_t command, const void *payload, int32_t length,
                 int32_t operation);
    void timer(void *dev, int32_t mode);
    void setNoFilter(void *dev, const uint8_t *commands, int32_t count);
    bool isConnecting(void *dev);
    void disconnect(void *dev);
    int32_t isRealFirmware(void *dev, const char *path);
    int32_t checkCrc(const char *path);
    int32_t startUpdate(void *dev, const char *path);

    // ---- simulation control
    void reset();
    int32_t plug(const char *portName, bool plugged);
    void setExtraPortIndex(const char *portName, int32_t index);
    void refuseNextConnection();
    void setDeferInputScan(bool defer);
    void setAnswerDelay(int32_t milliseconds);
    void dropSendReport(int32_t command, int32_t count);
    void loseRequest(int32_t command, int32_t count);
    void pullOnRequest(int32_t command, int32_t mode);
    void dropAnswer(int32_t command, int32_t count);
    void setFaultyAnswer(int32_t command, int32_t fault);
    void factoryReset(const char *portName, bool start);
    void renamePresetOnDevice(const char *portName, int32_t position, const char *name);
    void setFirmwareVersion(const char *portName, int32_t major, int32_t minor, int32_t patch,
                            int32_t release);
    void setUpdaterMode(const char *portName, bool on);
    void resetStorage(const char *portName);
    void setStateDir(const char *folder);
    int32_t requestCount(int32_t command);
    int32_t lastRequest(int32_t command, uint8_t *out, int32_t capacity, int32_t *operation);
    int32_t disconnectCount();
    int32_t presetCount(const char *portName);
    int32_t presetName(const char *portName, int32_t position, char *out, int32_t capacity);
    int32_t presetPayload(const char *portName, int32_t position, uint8_t *out, int32_t capacity);
    int32_t slotState(const char *portName, int32_t kind, int32_t slot, char *out,
                      int32_t capacity);
    int32_t lastConnection(int32_t *in, int32_t *out);
    int32_t noFilterArray(uint8_t *out, int32_t capacity);
    int32_t openDeviceCount();
    void setPumpedDelivery(bool on);
    // The block an IR slot received (sim_ir.cpp).
    int32_t irBlock(const char *portName, int32_t slot, uint8_t *out, int32_t capacity);
    int32_t cloneRecord(const char *portName, int32_t slot, uint8_t *out, int32_t capacity);

    void setFirmwareTimings(int32_t restartMs, int32_t transferMs);
    void setFirmwareObjection(const char *portName, bool on);
    int32_t firmwareVersion(const char *portName, int32_t *major, int32_t *minor, int32_t *patch);
    int32_t firmwareTransferCount(const char *portName);

    // An open device by its handle; null for an unknown or closed one.
    std::shared_ptr<SimDevice> device(void *dev) const;

    // ---- used by the device threads
    // The messages a request makes the device send, in order; applies the change to
    // the stored data and the drops and faults the tests asked for.
    std::vector<Outgoing> answer(int model, const Request &request);
    // Keeps response bytes alive for the program to copy; returns their address.
    const uint8_t *park(Bytes &&bytes);
    void postToHost(int64_t port, const int64_t *values, int32_t count);
    // A message of an open device: posted now, or at its next pump (setPumpedDelivery).
    void postFromDevice(void *dev, int64_t port, const int64_t *values, int32_t count);

private:
    Simulator();

    struct LastRequest
    {
        Bytes payload;
        int32_t operation = 0;
    };
    struct DeferredScan
    {
        ZkScanCallback callback = nullptr;
        std::vector<int32_t> indexes;
    };

    void _resetControlsLocked();
    std::vector<int32_t> _portIndexesLocked(int model, bool input) const;
    bool _ownsIndexLocked(int model, bool input, int32_t index) const;
    std::shared_ptr<SimDevice> _findLocked(void *dev) const;
    std::vector<std::shared_ptr<SimDevice>> _devicesOfLocked(int model) const;
    // The model's memory, read again first when its state file changed (another
    // process simulates the same model).
    Storage &_storageLocked(int model);
    // held: the caller holds the state file's lock, and the file itself is compared.
    void _refreshLocked(int model, bool held);
    // One load-change-save under the state file's lock; change returns the kind of
    // list it changed (0: none, kRefused: the device cannot take it). A change that
    // cannot be saved is undone (unless keepUnsaved) and the result is kRefused.
    int _changeLocked(int model, const std::function<int(Storage &)> &change,
                      bool keepUnsaved = false);
    bool _saveLocked(int model);
    std::string _stateDirLocked() const;
    std::string _statePathLocked(int model) const;
    // In the updater: restarted into it in this run, or a transfer was cut off.
    bool _inUpdaterLocked(int model);
    // The mode kept in the state file: set when a transfer starts, cleared when one
    // completes, so a device cut off during a transfer comes back in its updater.
    void _keepUpdaterLocked(int model, bool on);
    void _applyDropsAndFaultsLocked(std::vector<Outgoing> &messages);
    bool _takeDropLocked(std::map<int32_t, int32_t> &drops, int32_t command);
    Outgoing _noticeLocked(int32_t command, Bytes bytes);

    // Firmware side (sim_firmware.cpp).
    // Plugged and not in the middle of a restart: the scan finds it.
    bool _isPresentLocked(int model) const;
    // The version the model runs: a test's setting, else the installed one, else the factory's.
    FirmwareVersion _firmwareLocked(int model);
    // Answers 0x69 (the offer) and 0x6F (restart into the updater); false for other commands.
    bool _firmwareAnswerLocked(int model, const Request &request, std::vector<Outgoing> &out);
    // The model's open device goes away and the model comes back after the restart time.
    void _restartLocked(int model, bool intoUpdater);
    void _finishTransfer(int model, FirmwareVersion version);

    Bytes _globalDataLocked(int model);
    Bytes _presetListLocked(int model);
    Bytes _slotListLocked(const std::array<ItemSlot, kItemSlots> &slots) const;
    // Handlers of the write requests; return the kind of list that changed (0: none,
    // kRefused: a request the device cannot carry out).
    int _renamePresetLocked(Storage &storage, const Bytes &payload);
    int _writePresetLocked(Storage &storage, const Bytes &payload);
    int _resetPresetLocked(int model, Storage &storage, const Bytes &payload);
    int _renameSlotLocked(int model, Storage &storage, int kind, const Bytes &payload);
    int _deleteSlotsLocked(int model, Storage &storage, int kind, const Bytes &payload);

    static constexpr int kRefused = -1;

    mutable std::mutex _mutex;

    // host table (read by the device threads without the lock)
    std::atomic<bool (*)(int64_t, const int64_t *, int32_t)> _post {nullptr};

    std::array<bool, ModelCount> _plugged {};
    std::array<std::vector<int32_t>, ModelCount> _extraIndexes;
    std::array<std::optional<FirmwareVersion>, ModelCount> _firmware {}; // set by a test
    FirmwareControl _firmwareControl;
    std::array<bool, ModelCount> _updater {}; // restarted into the updater in this run
    std::array<std::optional<Storage>, ModelCount> _storage;
    // What each state file held when last read or written (none: no file), and its stamp.
    std::array<std::optional<std::string>, ModelCount> _stateTexts;
    std::array<std::optional<FileStamp>, ModelCount> _stateStamps;
    // The state file could not be read nor set aside: no change is saved over it.
    std::array<bool, ModelCount> _unsaved {};
    std::optional<std::string> _stateDirOverride;
    std::string _defaultStateDir; // read from the environment at load and by simSetStateDir(null)

    std::map<void *, std::shared_ptr<SimDevice>> _devices;
    uintptr_t _nextHandleToken = 0;
    std::atomic<int32_t> _nextMessageHandle {1};

    bool _refuseNext = false;
    bool _deferInputScan = false;
    int32_t _answerDelayMs = 0;
    std::map<int32_t, int32_t> _dropReports;
    std::map<int32_t, int32_t> _lostRequests;
    std::map<int32_t, int32_t> _pullOnRequest; // command -> 1 unplug, 2 restart
    std::map<int32_t, int32_t> _dropAnswers;
    std::map<int32_t, int32_t> _faults;

    std::map<int32_t, int32_t> _requestCounts;
    int32_t _allRequests = 0;
    std::map<int32_t, LastRequest> _lastRequests;
    std::optional<LastRequest> _lastAnyRequest;
    int32_t _disconnects = 0;
    std::optional<std::pair<int32_t, int32_t>> _lastConnection;
    std::optional<Bytes> _noFilter;

    // Input scans reported at the next timerCallback; the flag keeps an idle pump cheap.
    std::mutex _scanMutex;
    std::vector<DeferredScan> _deferredScans;
    std::atomic<bool> _deferredPending {false};

    PumpGate _pumpGate;

    // Response bytes, kept until they are this many messages old.
    std::mutex _parkMutex;
    std::deque<std::unique_ptr<uint8_t[]>> _parked;
};

} // namespace sim
