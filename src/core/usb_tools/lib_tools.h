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

    // One accessor per entry, named after it: scanInDevice(), sendMidiMessage(), ...
#define ZK_LIB_TOOLS_ENTRY(name)                                                                   \
    name##_fn name()                                                                               \
    {                                                                                              \
        return _entry<name##_fn>(#name);                                                           \
    }
    ZK_USB_ENTRIES(ZK_LIB_TOOLS_ENTRY)
#undef ZK_LIB_TOOLS_ENTRY

private:
    template<class Fn> Fn _entry(const char *name)
    {
        return reinterpret_cast<Fn>(_resolve(name));
    }
    QFunctionPointer _resolve(const char *name);

    QLibrary *_library;
    QHash<QByteArray, QFunctionPointer> _entries; // null for an entry found missing
};
