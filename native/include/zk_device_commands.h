/*
 * The device's command numbers and list kinds, shared by the program and by our
 * stand-in. Plain C, no Qt. Each side names the commands from the one table
 * below, as both resolve the library's entries from ZK_USB_ENTRIES.
 */
#ifndef ZK_DEVICE_COMMANDS_H
#define ZK_DEVICE_COMMANDS_H

/* Every command the program sends or the device answers with: X(name, number). */
#define ZK_DEVICE_COMMANDS(X)                                                                      \
    X(globalData, 0x10) /* firmware version and the other device-wide data */                      \
    X(dataChanged, 0x1B) /* notice: the kind (ZkListKind) of the list that changed */              \
    X(presetReset, 0x1F)                                                                           \
    X(irList, 0x20)                                                                                \
    X(irImport, 0x21)                                                                              \
    X(irRename, 0x22)                                                                              \
    X(irDelete, 0x23)                                                                              \
    X(cloneList, 0x24)                                                                             \
    X(cloneImport, 0x25)                                                                           \
    X(cloneRename, 0x26)                                                                           \
    X(cloneDelete, 0x27)                                                                           \
    X(runningMode, 0x30) /* second answer byte 0: normal firmware, 1: the updater */               \
    X(factoryResetState, 0x32) /* notice: 1 when a factory reset starts, 0 when it ends */         \
    X(presetList, 0x40)                                                                            \
    X(presetResetKro9, 0x43) /* the second request of a preset reset on some models */             \
    X(presetNameNotice, 0x4A) /* notice: a preset renamed on the device itself */                  \
    X(presetRename, 0x4C)                                                                          \
    X(presetTransfer, 0x4F) /* one preset's payload: export (read) and import (write) */           \
    X(firmwareVersion, 0x69) /* a firmware version offered to the updater; its objection */        \
    X(enterUpdater, 0x6F) /* restart into the updater */

/* The kind a data-changed notice (0x1B) carries in its first 4 bytes, little-endian:
 * which list the device changed. The clone and IR kinds also name a slot's list to
 * simSlotState. */
enum ZkListKind { ZK_LIST_KIND_PRESETS = 2, ZK_LIST_KIND_CLONES = 3, ZK_LIST_KIND_IRS = 4 };

#endif /* ZK_DEVICE_COMMANDS_H */
