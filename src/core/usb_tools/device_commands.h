#pragma once

// The command numbers this program sends to the device or receives from it.
namespace DeviceCommand {

inline constexpr int globalData = 0x10;
inline constexpr int dataChanged = 0x1b; // notice: kind of the list that changed
inline constexpr int presetReset = 0x1f;
inline constexpr int irList = 0x20;
inline constexpr int irImport = 0x21;
inline constexpr int irRename = 0x22;
inline constexpr int irDelete = 0x23;
inline constexpr int cloneList = 0x24;
inline constexpr int cloneImport = 0x25;
inline constexpr int cloneRename = 0x26;
inline constexpr int cloneDelete = 0x27;
inline constexpr int runningMode = 0x30; // second answer byte 0: normal firmware
inline constexpr int factoryResetState = 0x32;
inline constexpr int presetList = 0x40;
inline constexpr int presetResetKro9 = 0x43;
inline constexpr int presetNameNotice = 0x4a;
inline constexpr int presetRename = 0x4c;
inline constexpr int presetTransfer = 0x4f;
inline constexpr int firmwareVersion = 0x69;
inline constexpr int enterUpdater = 0x6f;

} // namespace DeviceCommand
