#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QObject>
#include <QString>

class QTimer;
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

    // Port names in scan order.
    static constexpr const char16_t *cinderDeck = u"Cinder Deck"; // KTR7
    static constexpr const char16_t *emberScout = u"Ember Scout"; // KTR3
    static constexpr const char16_t *veloran4 = u"Veloran 4"; // KVL8
    static constexpr const char16_t *tonekiln = u"TONEKILN"; // KCB4
    static constexpr const char16_t *reefOtter = u"Reef Otter"; // KRO9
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

    // True when the open device was found under the model's port name.
    bool isKtr3() const;
    bool isKtr7() const;
    bool isKCB4() const;
    bool isKVL8() const;
    bool isKRO9() const;

private:
    ZkDeviceManager();
    bool _isNamed(const char16_t *portName) const;
};
