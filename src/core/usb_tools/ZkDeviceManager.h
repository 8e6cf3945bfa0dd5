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
class ZkDevice final : public QObject
{
public:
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

    // mode 0: normal pump, mode 2: firmware pump; stop ends it.
    void startJuceCallbackTimer(int mode, bool stop);
    bool isNeedRemovePrev(int command, int operation) const;

    // The callbacks handed to the library at connection.
    void receiveMessage(int command, const void *bytes, int length);
    void sendMessageOver(int handle, int status, int command);
    void deviceStateChange();

    bool isCrcFirmware(const QString &path);
    bool isDeviceFirmware(const QString &path);
    int startUpdateFirmware(const QString &path);

    void dispose();
};

// Finds the one supported device on the USB-MIDI ports, opens it, watches it and
// drops it when it goes away. Created on first use.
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
};
