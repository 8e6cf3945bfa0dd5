/*
 * The C interface of the maker's USB-MIDI library, shared by the program and
 * by our simulated stand-in. Plain C, no Qt: every entry keeps exactly the
 * name and signature that the maker's library exports.
 *
 * The library never calls the receive, state, send and process callbacks
 * itself. It posts a message to the port registered with registerSendPort,
 * through HostApi::postIntList, from any thread of its own:
 *
 *   [0] kind: 0 state, 1 receive, 2 process, 3 send
 *   [1] address of the callback entry point to call
 *   [2] user pointer, handed back as the callback's first argument
 *   [3..] arguments:
 *         state    [3] state code
 *         receive  [3] command, [4] address of the bytes, [5] byte count, [6] unused
 *         process  [3] state, [4] process, [5] total, [6] mode
 *         send     [3] command, [4] message handle, [5] status
 *
 * The status of a send report is the device's verdict on an offered firmware
 * version (0x69); for every other command it is 0, or ZK_SEND_REFUSED when the
 * device could not carry the request out and stored nothing.
 *
 * The program calls the callback on its UI thread. Kind 3 calls
 * send(user, handle, status, command): not in element order.
 *
 * The scan callbacks are called directly, on the calling thread, during the
 * scan call or during a later timerCallback.
 */
#ifndef ZK_USB_API_H
#define ZK_USB_API_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZK_USB_EXPORT __declspec(dllexport)
#else
#define ZK_USB_EXPORT __attribute__((visibility("default")))
#endif

/* ---- host side ---------------------------------------------------------- */

#define ZK_HOST_API_VERSION 1

/* The table handed to InitHostApiDL. postIntList may be called from any
 * thread; the host queues the message to its UI thread in arrival order and
 * returns false when the port is unknown or closed. */
typedef struct HostApi {
    int32_t version;
    bool (*postIntList)(int64_t port, const int64_t *values, int32_t count);
} HostApi;

/* Callback message kinds. */
enum ZkMessageKind { ZK_KIND_STATE = 0, ZK_KIND_RECEIVE = 1, ZK_KIND_PROCESS = 2, ZK_KIND_SEND = 3 };

/* Operation codes of sendMidiMessage. */
enum ZkOperation { ZK_OPERATION_WRITE = 0x11, ZK_OPERATION_READ = 0x12 };

/* Send-report status of a request the device refused: a payload larger than it can
 * store, a change its memory could not keep. No other status of a send report is
 * negative. */
#define ZK_SEND_REFUSED (-1)

/* The largest preset payload (number, name area and sub-records) a device stores. */
#define ZK_MAX_PRESET_PAYLOAD_BYTES (64 * 1024)

/* ---- callbacks ---------------------------------------------------------- */

typedef void (*ZkScanCallback)(int32_t *indexes, int32_t count);
typedef void (*ZkReceiveCallback)(void *user, uint32_t command, void *data, uint32_t length, int32_t unused);
typedef void (*ZkStateCallback)(void *user, int32_t state);
typedef void (*ZkSendCallback)(void *user, int32_t handle, int32_t status, int32_t command);
typedef void (*ZkProcessCallback)(void *user, int32_t state, int32_t process, int32_t total, int32_t mode);

/* ---- the maker's entries ------------------------------------------------ */

typedef intptr_t (*InitHostApiDL_fn)(void *api);
typedef void (*scanInDevice_fn)(char *name, ZkScanCallback callback);
typedef void (*scanOutDevice_fn)(char *name, ZkScanCallback callback);
typedef void *(*connectDevice_fn)(int32_t in, int32_t out, char *port, ZkReceiveCallback receive,
                                  ZkStateCallback state, ZkSendCallback send);
typedef void (*registerSendPort_fn)(void *dev, int64_t port);
typedef int32_t (*deviceProcessCallback_fn)(void *dev, ZkProcessCallback process);
typedef int32_t (*sendMidiMessage_fn)(void *dev, int32_t command, void *payload, int32_t length,
                                      int32_t operation);
typedef void (*timerCallback_fn)(void *dev, int32_t mode);
typedef void (*setNoFilterArray_fn)(void *dev, uint8_t *commands, int32_t count);
typedef bool (*checkDeviceConnecting_fn)(void *dev);
typedef void (*disConnectDevice_fn)(void *dev);
typedef int32_t (*isRealFirmware_fn)(void *dev, char *path);
typedef int32_t (*checkCrc_fn)(char *path);
typedef int32_t (*deviceStartUpdate_fn)(void *dev, char *path);
/* The returned text belongs to the library and stays valid until the next call. */
typedef char *(*getNormalWav_fn)(char *path);
typedef int32_t (*namConvertCloData_fn)(void *dev, char *inWav, char *outWav, char *nam, uint8_t *out,
                                        uint64_t *outSize);

/* Every entry above by name, for code that resolves or checks them all: X(name),
 * whose pointer type is name##_fn. */
#define ZK_USB_ENTRIES(X)                                                                          \
    X(InitHostApiDL)                                                                               \
    X(scanInDevice)                                                                                \
    X(scanOutDevice)                                                                               \
    X(connectDevice)                                                                               \
    X(registerSendPort)                                                                            \
    X(deviceProcessCallback)                                                                       \
    X(sendMidiMessage)                                                                             \
    X(timerCallback)                                                                               \
    X(setNoFilterArray)                                                                            \
    X(checkDeviceConnecting)                                                                       \
    X(disConnectDevice)                                                                            \
    X(isRealFirmware)                                                                              \
    X(checkCrc)                                                                                    \
    X(deviceStartUpdate)                                                                           \
    X(getNormalWav)                                                                                \
    X(namConvertCloData)

/* ---- simulation control (our stand-in only; the program never calls these) */

/* Everything back to the start: the models named by BREVANE_SIM_DEVICES (one
 * "Cinder Deck" when unset) plugged, in their normal firmware, no faults, no delay,
 * no refusals. Open devices are closed. Stored data is kept (see simResetStorage). */
typedef void (*simReset_fn)(void);
/* Plug or unplug the model announced under this port name; 0 on success, -1 for
 * a name outside the family. Unplugging drops the requests an open device still
 * holds, posts a state report (kind 0, state 0) and makes checkDeviceConnecting
 * false; plugged again, the model needs a new connectDevice. */
typedef int32_t (*simPlug_fn)(const char *portName);
typedef int32_t (*simUnplug_fn)(const char *portName);
/* Extra port indexes reported for a plugged model's ports (tests of "last index wins"):
 * appended after its own index on both sides, and accepted by connectDevice. A
 * negative index removes the extras. */
typedef void (*simSetExtraPortIndex_fn)(const char *portName, int32_t extraIndex);
/* The next connectDevice returns null. */
typedef void (*simRefuseNextConnection_fn)(void);
/* 1: report the input scan during the next timerCallback instead of during the
 * scan call, so that the output callback comes first. 0: both during the call. */
typedef void (*simSetDeferInputScan_fn)(int32_t defer);
/* Delay of every answer, in milliseconds (0: answer as soon as the device thread runs). */
typedef void (*simSetAnswerDelay_fn)(int32_t milliseconds);
/* Drop the send report, or the responses, of the next `count` requests of a
 * command (count -1: all of them until simReset; 0: none). simDropAnswer counts
 * every receive message of that command, so it also drops notices (0x1b, 0x32, 0x4a). */
typedef void (*simDropSendReport_fn)(int32_t command, int32_t count);
typedef void (*simDropAnswer_fn)(int32_t command, int32_t count);
/* Answer a command with a faulty payload: 0 normal, 1 cut short (the first half),
 * 2 garbled bytes (same length, deterministic noise); notices included. */
typedef void (*simSetFaultyAnswer_fn)(int32_t command, int32_t fault);
/* Factory reset on the device: start posts 0x32 with value 1, end restores the
 * seeded contents and posts 0x32 with value 0. */
typedef void (*simStartFactoryReset_fn)(const char *portName);
typedef void (*simEndFactoryReset_fn)(const char *portName);
/* The user renames a preset on the device itself: stored, and a 0x4a notice posted. */
typedef void (*simRenamePresetOnDevice_fn)(const char *portName, int32_t position, const char *name);
/* Firmware version of a model until simReset or its next transfer (the version a
 * transfer installs is stored with the model's data); release 0 makes it a test
 * firmware ("B"). */
typedef void (*simSetFirmwareVersion_fn)(const char *portName, int32_t major, int32_t minor,
                                         int32_t patch, int32_t release);
/* 1: the model runs its updater (0x30 answers with second byte 1), as when it was
 * switched on in update mode. A transfer that starts keeps the mode in the state
 * file until a transfer completes, so a model cut off during one comes back in its
 * updater in a later run; simReset and 0 end it. */
typedef void (*simSetUpdaterMode_fn)(const char *portName, int32_t on);
/* Stored data of a model back to its seeded contents (state file rewritten);
 * null or "" resets every model. */
typedef void (*simResetStorage_fn)(const char *portName);
/* Folder of the state files; null or "" restores the default (BREVANE_SIM_STATE,
 * else $XDG_DATA_HOME or $HOME/.local/share, then BrevaneManager/sim-state; read
 * again from the environment by this call). Each model then reads its stored data
 * from that folder: a missing file gives the seeded contents; an unreadable one is
 * moved aside ("<file>.damaged-<time>", said on standard error) and the seeded
 * contents follow. A change that cannot be saved there is refused (ZK_SEND_REFUSED). */
typedef void (*simSetStateDir_fn)(const char *folder);
/* How many requests of a command the open device received (-1: all commands),
 * counted from its connectDevice (or simReset). */
typedef int32_t (*simRequestCount_fn)(int32_t command);
/* Copies the payload of the last request of a command into out (at most
 * capacity bytes); returns its full length, or -1 when none was received.
 * *operation gets its operation code when not null. */
typedef int32_t (*simLastRequest_fn)(int32_t command, uint8_t *out, int32_t capacity, int32_t *operation);
/* How many times disConnectDevice was called since simReset. */
typedef int32_t (*simDisconnectCount_fn)(void);
/* Number of stored presets of a model, and the name at a position into out
 * (zero-terminated, at most capacity bytes); -1 when unknown. */
typedef int32_t (*simPresetCount_fn)(const char *portName);
typedef int32_t (*simPresetName_fn)(const char *portName, int32_t position, char *out, int32_t capacity);

/* ---- further simulation control ------------------------------------------ */

/* The stored payload of a model's preset into out (at most capacity bytes);
 * returns its full length, or -1 when unknown. */
typedef int32_t (*simPresetPayload_fn)(const char *portName, int32_t position, uint8_t *out,
                                       int32_t capacity);
/* A user-IR (ZK_LIST_KIND_IRS) or clone (ZK_LIST_KIND_CLONES, zk_device_commands.h)
 * slot of a model: 1 empty, 0 in use, -1 unknown; its name into name (zero-terminated,
 * at most capacity bytes). */
typedef int32_t (*simSlotState_fn)(const char *portName, int32_t kind, int32_t slot, char *name,
                                   int32_t capacity);
/* The port indexes of the last connectDevice call since simReset (refused ones
 * included); 1 when there was one, 0 otherwise. */
typedef int32_t (*simLastConnection_fn)(int32_t *in, int32_t *out);
/* The command list of the last setNoFilterArray on an open device into out;
 * returns its count, or -1 when none was set since simReset. */
typedef int32_t (*simNoFilterArray_fn)(uint8_t *out, int32_t capacity);
/* Devices opened and not yet closed with disConnectDevice (unplugged ones included). */
typedef int32_t (*simOpenDeviceCount_fn)(void);

/* ---- pumped delivery ------------------------------------------------------ */

/* 1: an open device's messages (send reports, responses, notices, state and
 * progress reports) wait until the program pumps that device (timerCallback with
 * its handle, mode 0 or 2) and then go out in order, as with a library that reads
 * the USB pipe only while it is pumped. 0 (the default, and after simReset):
 * posted as soon as the device sends them. */
typedef void (*simSetPumpedDelivery_fn)(int32_t on);

/* ---- IR import and the WAV normaliser ---------------------------------------- */

/* The block an IR slot of a model received with its import request (0x21) into out
 * (at most capacity bytes); returns its length: 2048, 0 for a slot that never
 * received one (the factory contents included), -1 for an unknown model or slot. */
typedef int32_t (*simIrBlock_fn)(const char *portName, int32_t slot, uint8_t *out, int32_t capacity);
/* A JUNK chunk between the WAVE id and the format chunk of the files getNormalWav
 * writes: -1 in every second file (the default, again after simReset), 0 never,
 * 1 always. */
typedef void (*simSetNormalWavJunk_fn)(int32_t mode);
/* How many times getNormalWav was called since simReset. */
typedef int32_t (*simNormalWavCount_fn)(void);
/* The next `count` requests of a command are lost on the way (count -1: all of them
 * until simReset; 0: none): the device neither stores nor answers them, and no send
 * report comes. */
typedef void (*simLoseRequest_fn)(int32_t command, int32_t count);
/* The next request of a command makes the open device go away before it answers
 * (no report, nothing stored): mode 1 the cable is pulled (the model stays away
 * until simPlug), 2 the device restarts (away for the restart time of
 * simSetFirmwareTimings, then back in its normal firmware); 0 disarms. simReset
 * disarms every command. */
typedef void (*simPullOnRequest_fn)(int32_t command, int32_t mode);

/* ---- tone-model conversion and clone records ------------------------------- */

/* How namConvertCloData reports: `steps` progress reports (state 2, process of
 * total 1000), one every stepMs milliseconds, then the completion (state 3)
 * completeDelayMs after the last; a negative completeDelayMs: it never comes.
 * Defaults (and after simReset): 10 steps, 20 ms, 0. */
typedef void (*simSetNamConversion_fn)(int32_t steps, int32_t stepMs, int32_t completeDelayMs);
/* Why the last namConvertCloData refused its files into out (zero-terminated,
 * at most capacity bytes); returns its length, 0 when the last one converted. */
typedef int32_t (*simLastNamProblem_fn)(char *out, int32_t capacity);
/* The tone-capture record a model stores in a clone slot (0..4) into out (at
 * most capacity bytes); returns its full length (0: none stored), -1 when unknown. */
typedef int32_t (*simCloneRecord_fn)(const char *portName, int32_t slot, uint8_t *out,
                                     int32_t capacity);
/* ---- firmware simulation control ----------------------------------------- */

/* How long a restarting model stays gone from the scan (after 0x6F and after a
 * transfer; 2000 ms at first) and how long a transfer reports progress (3000 ms
 * at first); a negative value restores the default. simReset restores both, or
 * takes them from BREVANE_SIM_FIRMWARE_TIMINGS="restartMs,transferMs". */
typedef void (*simSetFirmwareTimings_fn)(int32_t restartMs, int32_t transferMs);
/* 1: the model's updater takes every offered version (0x69) and then objects to it
 * with a 0x69 notice. */
typedef void (*simSetFirmwareObjection_fn)(const char *portName, int32_t on);
/* The firmware version the model runs into major, minor and patch (each may be
 * null); returns 1 for a release, 0 for a test build, -1 for an unknown name. */
typedef int32_t (*simFirmwareVersion_fn)(const char *portName, int32_t *major, int32_t *minor,
                                         int32_t *patch);
/* Firmware transfers the model's updater started since simReset; -1 for an
 * unknown name. */
typedef int32_t (*simFirmwareTransferCount_fn)(const char *portName);

/* ---- the list of the control entries ------------------------------------- */

/* Every simulation control entry: X(name, shortName), whose pointer type is
 * name##_fn; shortName is what the tests call it (tests/support/sim_control.h).
 * A new control entry: its typedef in its area's block above, and a line here. */
#define ZK_SIM_ENTRIES(X)                                                                          \
    X(simReset, reset)                                                                             \
    X(simPlug, plug)                                                                               \
    X(simUnplug, unplug)                                                                           \
    X(simSetExtraPortIndex, setExtraPortIndex)                                                     \
    X(simRefuseNextConnection, refuseNextConnection)                                               \
    X(simSetDeferInputScan, setDeferInputScan)                                                     \
    X(simSetAnswerDelay, setAnswerDelay)                                                           \
    X(simDropSendReport, dropSendReport)                                                           \
    X(simDropAnswer, dropAnswer)                                                                   \
    X(simSetFaultyAnswer, setFaultyAnswer)                                                         \
    X(simStartFactoryReset, startFactoryReset)                                                     \
    X(simEndFactoryReset, endFactoryReset)                                                         \
    X(simRenamePresetOnDevice, renamePresetOnDevice)                                               \
    X(simSetFirmwareVersion, setFirmwareVersion)                                                   \
    X(simSetUpdaterMode, setUpdaterMode)                                                           \
    X(simResetStorage, resetStorage)                                                               \
    X(simSetStateDir, setStateDir)                                                                 \
    X(simRequestCount, requestCount)                                                               \
    X(simLastRequest, lastRequest)                                                                 \
    X(simDisconnectCount, disconnectCount)                                                         \
    X(simPresetCount, presetCount)                                                                 \
    X(simPresetName, presetName)                                                                   \
    X(simPresetPayload, presetPayload)                                                             \
    X(simSlotState, slotState)                                                                     \
    X(simLastConnection, lastConnection)                                                           \
    X(simNoFilterArray, noFilterArray)                                                             \
    X(simOpenDeviceCount, openDeviceCount)                                                         \
    X(simSetPumpedDelivery, setPumpedDelivery)                                                     \
    X(simIrBlock, irBlock)                                                                         \
    X(simSetNormalWavJunk, setNormalWavJunk)                                                       \
    X(simNormalWavCount, normalWavCount)                                                           \
    X(simLoseRequest, loseRequest)                                                                 \
    X(simPullOnRequest, pullOnRequest)                                                             \
    X(simSetNamConversion, setNamConversion)                                                       \
    X(simLastNamProblem, lastNamProblem)                                                           \
    X(simCloneRecord, cloneRecord)                                                                 \
    X(simSetFirmwareTimings, setFirmwareTimings)                                                   \
    X(simSetFirmwareObjection, setFirmwareObjection)                                               \
    X(simFirmwareVersion, firmwareVersion)                                                         \
    X(simFirmwareTransferCount, firmwareTransferCount)

#ifdef __cplusplus
}
#endif

#endif /* ZK_USB_API_H */
