#pragma once

#include "zk_usb_api.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QLibrary;
class ZkLibTools;
class ZkMessagePort;

// The single owner of the maker's USB-MIDI library: loads it, turns the program's
// calls into library calls, holds the callbacks the library may reach and turns
// the library's callback messages back into calls on the UI thread. Created on
// first use; lives until the program ends. Finding and opening the devices is
// ZkDeviceManager's (ZkDeviceManager.h).
//
// Buffers handed to the library (request payloads, the no-filter list, file
// paths) are kept for the life of the program, because the library may read them
// after the call returns. That grows by the size of every request payload sent
// (a few bytes for most requests, about 2 KB per imported IR, up to 50 KB per
// imported clone): a few megabytes over a long session of imports.
class DeviceManager final
{
public:
    using ScanCallback = std::function<void(const QList<int> &indexes)>;
    using ReceiveCallback = std::function<void(void *user, quint32 command, const void *data,
                                               quint32 length, qint32 unused)>;
    using StateCallback = std::function<void(void *user, qint32 state)>;
    using SendCallback =
        std::function<void(void *user, qint32 handle, qint32 status, qint32 command)>;
    using ProcessCallback =
        std::function<void(void *user, qint32 state, qint32 process, qint32 total, qint32 mode)>;

    static DeviceManager &instance();
    // The instance if something has needed the library already, else null: for
    // callers that only serve a loaded library and must not load it themselves.
    static DeviceManager *existing();

    // The library file to load: setLibraryPath(), else the option
    // "--native-lib PATH", else $BREVANE_NATIVE_LIB, else 7342USB with the
    // platform's suffix in assets/ beside the executable or, in an installed
    // tree, in the program's folder under lib (BuildInfo::libraryFolders).
    static void setLibraryPath(const QString &path);
    static QString libraryPath();
    // $BREVANE_NATIVE_LIB, else the default: for callers that read the options themselves.
    static QString environmentLibraryPath();
    static QString defaultLibraryPath();

    bool isLoaded() const;
    QString loadError() const; // empty when the library loaded

    int initHostApiDL(const HostApi *api);
    int sendMidiMessage(void *handle, int command, quint8 *payload, int length, int operation);
    void timerCallback(void *handle, int mode);
    void setNoFilterArray(void *handle, const QList<int> &commands);
    void disconnectDevice(void *handle);
    bool checkDeviceConnecting(void *handle);
    void scanInDevice(const QString &name, ScanCallback callback);
    void scanOutDevice(const QString &name, ScanCallback callback);
    // Null when the library refuses; the port is registered and listened to anyway.
    void *connectDevice(int in, int out, ZkMessagePort *port, ReceiveCallback receive,
                        StateCallback state, SendCallback send);
    void setDeviceProcess(void *handle, ProcessCallback process);
    void registerSendPort(void *handle, qint64 portId);
    int deviceStartUpdateFirmware(void *handle, const QString &path);
    int deviceCheckCrcFirmware(const QString &path); // 0: good
    int deviceCheckFirmware(void *handle, const QString &path); // 0: fits the device
    QString getNormalWav(const QString &path); // "" when the library has none
    // out and outSize belong to the caller.
    int namConvertCloData(void *handle, const QString &inWav, const QString &outWav,
                          const QString &nam, quint8 *out, uint64_t *outSize);

    // Version text of a firmware file: "V1.2.3" (byte 28 as a name field, then
    // bytes 29..31), and the same without the points. "" for a file that cannot
    // be read or is shorter than 32 bytes.
    static QString getVersionString(const QString &path);
    static QString getVersionNumString(const QString &path);

    // A new native buffer holding the low 8 bits of each value, kept alive for
    // the library (see above).
    quint8 *newNativeBuffer(const QList<int> &values);

    // The C entry points handed to the library.
    struct EntryPoints
    {
        ZkReceiveCallback receive;
        ZkStateCallback state;
        ZkSendCallback send;
        ZkProcessCallback process;
        ZkScanCallback scanIn;
        ZkScanCallback scanOut;
    };
    static EntryPoints entryPoints();

    // One callback message from a device port (runs on the UI thread).
    void _handleNativeMessage(const QList<qint64> &message);

    // Tests: forget the instance so that the next use loads the library again.
    static void resetForTests();

private:
    friend struct DeviceManagerEntries;

    DeviceManager();
    ~DeviceManager();
    DeviceManager(const DeviceManager &) = delete;
    DeviceManager &operator=(const DeviceManager &) = delete;

    char *_keepText(const QString &text);

    std::unique_ptr<QLibrary> _library;
    std::unique_ptr<ZkLibTools> _libTools;
    QString _loadError;
    std::vector<std::unique_ptr<quint8[]>> _keptBuffers;

    // A scan the library did not answer during its call is answered later, from a
    // pump call. By then the slot holds the callback of a later scan, so late
    // answers go to the unanswered scans in the order they were made.
    struct ScanRoute
    {
        int callDepth = 0;
        bool answered = false;
        std::deque<ScanCallback> late;
    };
    static constexpr size_t maxLateScans = 32;
    void _scan(bool input, const QString &name, ScanCallback callback);
    ScanRoute _scanInRoute;
    ScanRoute _scanOutRoute;

    // The slots the entry points forward to: the callbacks of the latest scan,
    // connect and setDeviceProcess calls.
    ScanCallback _scanInCallback;
    ScanCallback _scanOutCallback;
    ReceiveCallback _receiveCallback;
    StateCallback _stateCallback;
    SendCallback _sendCallback;
    ProcessCallback _processCallback;
};
