#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QObject>
#include <QString>

class QTimer;
struct DeviceModel;
class ZkMessagePort;

// The open device: every request goes out through it and every response and
// completion report of it comes back through its message port.
//
// Its library pump runs at the fast rate (Durations::devicePump) only while
// something can be in flight: a queued request without its send report, a
// FastPumpHold, a firmware transfer, and for Durations::pumpSettle after the
// device's last message. Otherwise it ticks at Durations::quietDevicePump, so an
// idle program costs next to nothing; a request or a device message speeds it up
// at once.
class ZkDevice final : public QObject
{
public:
    // While one lives, the open device is pumped at the fast rate: for waits on
    // device messages (acknowledgements, payloads, conversion or transfer progress)
    // that should not lose up to a slow tick per message. It covers whichever device
    // is open during its life, also one opened meanwhile (a device back from a
    // restart), and is harmless without a device. UI thread only.
    class FastPumpHold
    {
    public:
        FastPumpHold();
        ~FastPumpHold();
        FastPumpHold(FastPumpHold &&other) noexcept;
        FastPumpHold &operator=(FastPumpHold &&other) noexcept;
        FastPumpHold(const FastPumpHold &) = delete;
        FastPumpHold &operator=(const FastPumpHold &) = delete;

        void release(); // ends the hold early; harmless twice

    private:
        bool _held = true;
    };

    explicit ZkDevice(QObject *parent = nullptr);
    ~ZkDevice() override;

    QString name; // the port name it was found under
    void *nativeHandle = nullptr;
    ZkMessagePort *messagePort = nullptr;
    QList<ZkMIDIMessage> messageQueue; // handed to the library, not yet reported transferred
    QTimer *pumpTimer = nullptr; // timerCallback(handle, 0)
    QTimer *firmwarePumpTimer = nullptr; // timerCallback(handle, 2)

    ZkMIDIMessage sendMIDIMessage(int command, const ZkFieldMap &fields, int operation);
    ZkMIDIMessage sendMessage(int command, const ZkFieldMap &fields); // operation 0x11
    ZkMIDIMessage requestMessage(int command); // operation 0x12, empty payload

    // Starts the pump of `mode` (0: normal, 2: firmware), or with stop = true
    // stops it: the name says "start" for both.
    void startJuceCallbackTimer(int mode, bool stop);
    // True while the running pump (normal or firmware) ticks at the fast rate.
    bool isPumpFast() const;
    bool isNeedRemovePrev(int command, int operation) const;

    // The callbacks handed to the library at connection.
    void receiveMessage(int command, const void *bytes, int length);
    void sendMessageOver(int handle, int status, int command);
    void deviceStateChange();

    bool isCrcFirmware(const QString &path);
    bool isDeviceFirmware(const QString &path);
    int startUpdateFirmware(const QString &path);

    void dispose();

private:
    friend class ZkDeviceManager;

    // Any message of the device (report, response, notice, progress) starts the settle time.
    void _noteDeviceMessage();
    void _updatePumpRate();
    static void _fastPumpHoldsChanged();

    QTimer *_settleTimer = nullptr; // running: the device spoke within pumpSettle
    QTimer *_queueTimer = nullptr; // running: the queue moved within queuedRequestLimit
    bool _pumpFast = false;
};

// Finds the one supported device on the USB-MIDI ports, opens it, watches it and
// drops it when it goes away. Created on first use. The library itself is
// loaded and called by DeviceManager (device_manager.h).
class ZkDeviceManager final : public QObject
{
public:
    static ZkDeviceManager &instance();
    // Tests: close any open device quietly and forget the instance, so that the
    // next use starts afresh with the durations then in force.
    static void resetForTests();

    // Port names of the family, in scan order.
    static QStringList supportedPortNames();

    QTimer *globalPumpTimer = nullptr;
    QList<ZkDevice *> devices; // never more than one
    QTimer *scanTimer = nullptr;

    // Limits the scan to one port name (brevane-cli --device); empty: the whole family.
    void setPortNameFilter(const QString &portName) { _portNameFilter = portName; }
    QString portNameFilter() const { return _portNameFilter; }
    // The port names of the family whose ports the library shows now, in scan
    // order (a scan the library answers later is not counted).
    QStringList presentPortNames();

    void startScanTimer();
    void startScanDevices();
    void scanDeviceWithName(const QString &name);
    ZkDevice *connectDevice(int in, int out, const QString &name);
    void disConnectDevice(ZkDevice *device);
    bool checkDeviceConnecting(ZkDevice *device);
    ZkDevice *getCurrentDevice() const;
    void setNoFilterArray(const QList<int> &commands);

    // The model row of the open device; null with no device (or, never in
    // practice, a device under a name outside the family).
    const DeviceModel *currentModel() const;

    // True when the open device was found under the model's port name.
    bool isKtr3() const;
    bool isKtr7() const;
    bool isKCB4() const;
    bool isKVL8() const;
    bool isKRO9() const;

private:
    ZkDeviceManager();
    bool _isModel(QStringView code) const;

    QString _portNameFilter;
};
