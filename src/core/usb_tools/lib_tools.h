#pragma once

#include "zk_usb_api.h"

#include <QByteArray>
#include <QFunctionPointer>
#include <QHash>

class QLibrary;

// The maker's library entries, each looked up by name on first use and kept.
// An entry the library lacks comes back null (logged once); a library that did
// not load has no entries at all.
class ZkLibTools
{
public:
    explicit ZkLibTools(QLibrary *library); // not owned; null or not loaded: no entries

    bool isLoaded() const;

    InitHostApiDL_fn initHostApiDL() { return _entry<InitHostApiDL_fn>("InitHostApiDL"); }
    scanInDevice_fn scanInDevice() { return _entry<scanInDevice_fn>("scanInDevice"); }
    scanOutDevice_fn scanOutDevice() { return _entry<scanOutDevice_fn>("scanOutDevice"); }
    connectDevice_fn connectDevice() { return _entry<connectDevice_fn>("connectDevice"); }
    registerSendPort_fn registerSendPort()
    {
        return _entry<registerSendPort_fn>("registerSendPort");
    }
    deviceProcessCallback_fn deviceProcessCallback()
    {
        return _entry<deviceProcessCallback_fn>("deviceProcessCallback");
    }
    sendMidiMessage_fn sendMidiMessage() { return _entry<sendMidiMessage_fn>("sendMidiMessage"); }
    timerCallback_fn timerCallback() { return _entry<timerCallback_fn>("timerCallback"); }
    setNoFilterArray_fn setNoFilterArray()
    {
        return _entry<setNoFilterArray_fn>("setNoFilterArray");
    }
    checkDeviceConnecting_fn checkDeviceConnecting()
    {
        return _entry<checkDeviceConnecting_fn>("checkDeviceConnecting");
    }
    disConnectDevice_fn disConnectDevice()
    {
        return _entry<disConnectDevice_fn>("disConnectDevice");
    }
    isRealFirmware_fn isRealFirmware() { return _entry<isRealFirmware_fn>("isRealFirmware"); }
    checkCrc_fn checkCrc() { return _entry<checkCrc_fn>("checkCrc"); }
    deviceStartUpdate_fn deviceStartUpdate()
    {
        return _entry<deviceStartUpdate_fn>("deviceStartUpdate");
    }
    getNormalWav_fn getNormalWav() { return _entry<getNormalWav_fn>("getNormalWav"); }
    namConvertCloData_fn namConvertCloData()
    {
        return _entry<namConvertCloData_fn>("namConvertCloData");
    }

private:
    template<class Fn> Fn _entry(const char *name) { return reinterpret_cast<Fn>(_resolve(name)); }
    QFunctionPointer _resolve(const char *name);

    QLibrary *_library;
    QHash<QByteArray, QFunctionPointer> _entries; // null for an entry found missing
};
