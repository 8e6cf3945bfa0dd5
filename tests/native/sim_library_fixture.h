#pragma once

// Loads the library stand-in by path (BREVANE_NATIVE_LIB, set by CTest), resolves its
// entries by name and plays the program's side: a host table whose post function
// queues every callback message, thread-safe, for the test to take.

#include "source_tree.h"
#include "zk_usb_api.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <QtTest>

#include <cstring>

namespace simtest {

using namespace Qt::StringLiterals;

// One callback message as the program receives it; receive messages carry a copy
// of their bytes, taken when the test takes the message.
struct Message
{
    // The port the library posted to; `open` registers a fresh one per device, so this identifies
    // the device.
    qint64 port = 0;
    // The raw integers posted. Index 0 holds the kind and index 3 the command; for receive
    // messages, indexes 4 and 5 hold a byte address and a length.
    QList<qint64> values;
    // Filled only by `take`, and only for receive messages.
    QByteArray bytes;

    // Returns -1 when the message has no values, so an empty message never matches a real kind.
    qint64 kind() const { return values.value(0, -1); }
    qint64 command() const { return values.value(3, -1); }
};

// Messages arrive from the library's threads through `post` and leave through `take` on the test
// thread. One mutex guards the list, and a condition wakes takers that are waiting.
class MessageQueue
{
public:
    // Copies exactly `count` values, so the caller's array can be reused as soon as this returns.
    void post(qint64 port, const int64_t *values, int32_t count)
    {
        QMutexLocker lock(&_mutex);
        Message message;
        message.port = port;
        for (int i = 0; i < count; ++i)
            message.values.append(values[i]);
        _messages.append(message);
        // Wakes every waiter, because a message for one port may be what a taker of that port is
        // waiting for; each waiter then rechecks its own count.
        _arrived.wakeAll();
    }

    // Waits (bounded) until count messages of the port are there and takes them.
    QList<Message> take(qint64 port, int count, int timeoutMs = 5000)
    {
        // The deadline starts before the lock is taken, so time spent waiting for the mutex counts
        // against the timeout.
        QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&_mutex);
        // The loop rechecks after every wake, since wakes come for any port. On timeout it stops
        // early and fewer messages are returned, which is why callers compare `size()`.
        while (countLocked(port) < count) {
            if (!_arrived.wait(&_mutex, deadline))
                break;
        }
        QList<Message> taken;
        // Takes the oldest messages of the port first, at most `count`, and leaves other ports'
        // messages in place. For example, with A1 B1 A2 A3 queued and `take(A, 2)`, the result is
        // A1 and A2, and B1 and A3 stay queued.
        for (auto it = _messages.begin(); it != _messages.end() && taken.size() < count;) {
            if (it->port == port) {
                taken.append(*it);
                it = _messages.erase(it);
            } else {
                ++it;
            }
        }
        // The lock is released before the bytes are copied, so posting from other threads is not
        // held up by the copies.
        lock.unlock();
        for (auto &message : taken) {
            // The bytes are read from the address in `values[4]`, for the length in `values[5]`,
            // at the moment of taking; the copy therefore shows that memory as it is then.
            if (message.kind() == ZK_KIND_RECEIVE && message.values.size() >= 6) {
                const auto *bytes =
                    reinterpret_cast<const char *>(static_cast<intptr_t>(message.values[4]));
                message.bytes = QByteArray(bytes, static_cast<qsizetype>(message.values[5]));
            }
        }
        return taken;
    }

    int pending(qint64 port)
    {
        QMutexLocker lock(&_mutex);
        return countLocked(port);
    }

    void clear()
    {
        QMutexLocker lock(&_mutex);
        _messages.clear();
    }

private:
    // The caller must already hold `_mutex`.
    int countLocked(qint64 port) const
    {
        int n = 0;
        for (const auto &message : _messages)
            n += message.port == port ? 1 : 0;
        return n;
    }

    QMutex _mutex;
    QWaitCondition _arrived;
    QList<Message> _messages;
};

// One queue for the whole process, shared by every test and device; tests clear it in `init`.
inline MessageQueue &queue()
{
    static MessageQueue messages;
    return messages;
}

// Has the shape the host table expects and always reports success to the library.
inline bool postIntList(int64_t port, const int64_t *values, int32_t count)
{
    queue().post(port, values, count);
    return true;
}

// The callbacks handed to the library; the test only compares their addresses.
inline void onReceive(void *, uint32_t, void *, uint32_t, int32_t) { }
inline void onState(void *, int32_t) { }
inline void onSend(void *, int32_t, int32_t, int32_t) { }
inline void onProcess(void *, int32_t, int32_t, int32_t, int32_t) { }

// Records each scan callback call, one list of indexes per call. `NativeLib::scan` clears it
// before each scan.
inline QList<QList<int>> &scanCalls()
{
    static QList<QList<int>> calls;
    return calls;
}

// Copies the indexes, so the library's array is not kept after the callback returns.
inline void onScan(int32_t *indexes, int32_t count)
{
    QList<int> call;
    for (int i = 0; i < count; ++i)
        call.append(indexes[i]);
    scanCalls().append(call);
}

// Turns a pointer into an integer through `intptr_t`, so addresses can be compared with posted
// values.
inline qint64 address(const void *pointer)
{
    return static_cast<qint64>(reinterpret_cast<intptr_t>(pointer));
}

// Does the same for a function pointer.
template<typename Fn> qint64 entry(Fn fn)
{
    return static_cast<qint64>(reinterpret_cast<intptr_t>(fn));
}

inline const QStringList &portNames()
{
    // The five simulated model names, the same ones `tst_sim_firmware` lists in
    // `BREVANE_SIM_DEVICES`.
    static const QStringList names = {u"Cinder Deck"_s, u"Ember Scout"_s, u"Veloran 4"_s,
                                      u"TONEKILN"_s, u"Reef Otter"_s};
    return names;
}

inline QString fileCode(const QString &portName)
{
    static const QHash<QString, QString> codes = {{u"Cinder Deck"_s, u"ktr7"_s},
                                                  {u"Ember Scout"_s, u"ktr3"_s},
                                                  {u"Veloran 4"_s, u"kvl8"_s},
                                                  {u"TONEKILN"_s, u"kcb4"_s},
                                                  {u"Reef Otter"_s, u"kro9"_s}};
    // An unknown name gives an empty code.
    return codes.value(portName);
}

// Module ids of the IR and clone slots as the program reads them from the catalogue.
struct CatalogueIds
{
    // fxid values of "User IR" modules in the IR category, in file order.
    QList<int> userIr;
    // fxid values of "Clone" or "Sound Clone" modules in the Clone category, in file order.
    QList<int> clones;
};

// Returns empty lists when the file cannot be opened. Unreadable JSON also gives empty lists,
// because a null document yields an empty object. A module without fxid adds 0, the `toInt`
// default.
inline CatalogueIds catalogueIds(const QString &portName)
{
    CatalogueIds ids;
    // From the source tree, wherever the test runs and however it was compiled.
    const QString path =
        SourceTree::root() + u"/assets/data/%1_module_data.json"_s.arg(fileCode(portName));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    const auto categories =
        QJsonDocument::fromJson(file.readAll()).object().value(u"modules"_s).toArray();
    for (const auto &c : categories) {
        const auto category = c.toObject();
        const QString name = category.value(u"name"_s).toString();
        for (const auto &m : category.value(u"module"_s).toArray()) {
            const auto module = m.toObject();
            const QString type = module.value(u"type"_s).toString();
            // For Reef Otter, a "CAB" category also counts as IR.
            const bool irCategory =
                name == u"IR"_s || (portName == u"Reef Otter"_s && name == u"CAB"_s);
            if (irCategory && type == u"User IR"_s)
                ids.userIr.append(module.value(u"fxid"_s).toInt());
            if (name == u"Clone"_s && (type == u"Clone"_s || type == u"Sound Clone"_s))
                ids.clones.append(module.value(u"fxid"_s).toInt());
        }
    }
    return ids;
}

// Little-endian, lowest byte first: 0x01020304 gives 04 03 02 01, and -1 gives FF FF FF FF.
inline QByteArray le32(qint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF);
    return out;
}

// The caller must make sure four bytes exist from `at`. The bytes are combined as unsigned and
// then cast, so FF FF FF FF reads as -1.
inline qint32 readLe32(const QByteArray &bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(static_cast<quint8>(bytes.at(at + i))) << (8 * i);
    return static_cast<qint32>(v);
}

// Signed: FF FF reads as -1, and any value from 0x8000 upwards is negative. `subRecords` relies on
// this when it stops on a negative size.
inline qint16 readLe16(const QByteArray &bytes, qsizetype at)
{
    return static_cast<qint16>(quint16(static_cast<quint8>(bytes.at(at)))
                               | quint16(quint16(static_cast<quint8>(bytes.at(at + 1))) << 8));
}

// Always returns exactly `width` bytes, cut or padded with NULs. With `width` 5, "V130" becomes
// "V130\0" and "V1100" fills the field with no NUL.
inline QByteArray textField(const QByteArray &text, int width)
{
    QByteArray out = text.left(width);
    out.append(QByteArray(width - out.size(), '\0'));
    return out;
}

struct SubRecord
{
    // Read as a signed 16-bit value by `subRecords`.
    int address = 0;
    QByteArray data;
};

// Address, size (2 bytes each) and data, one after another; stops at a cut record.
inline QList<SubRecord> subRecords(const QByteArray &bytes)
{
    // Each record is a 2-byte address, a 2-byte size, then that many data bytes. For example, 01
    // 00 02 00 AA BB is one record with address 1 and data AA BB.
    QList<SubRecord> records;
    qsizetype at = 0;
    // One to three trailing bytes, too few for a header, are ignored.
    while (at + 4 <= bytes.size()) {
        const int size = readLe16(bytes, at + 2);
        // A negative size or a record running past the end stops parsing; the records read so far
        // are still returned.
        if (size < 0 || at + 4 + size > bytes.size())
            break;
        records.append({readLe16(bytes, at), bytes.mid(at + 4, size)});
        at += 4 + size;
    }
    return records;
}

// The parts of a preset payload the program reads from it.
struct PresetLayout
{
    // True only when the records end exactly at the end of the payload.
    bool valid = false;
    // Stays -1 when the payload is shorter than the 20-byte header.
    qint32 number = -1;
    QByteArray name;
    QList<int> addresses;
    QByteArray version; // patch, minor, major, release flag
    QByteArray machine;
    // Read from the first inner record of record 0.
    int slotNum = 0;
    // Read from the last inner record of record 0.
    int slotParamNum = 0;
    int volume = 0;
    int bpm = 0;
    quint32 mask = 0;
    QByteArray slotIndexes;
    QList<qint32> moduleIds;
    // Byte count of the fourth inner record of record 2, divided by four.
    int paramWords = 0;
    // Byte count of record 3's own data, divided by four; inner records are not parsed for it.
    int footswitchValues = 0;
};

// The first 20 bytes are the header: a 4-byte number and a 12-byte name at offset 4. Bytes 16 to
// 19 are not read. The sub-records start at offset 20, and each record's address decides how its
// inner records are read. Unknown addresses are still listed in `addresses`.
inline PresetLayout readPreset(const QByteArray &payload)
{
    PresetLayout preset;
    if (payload.size() < 20)
        return preset;
    preset.number = readLe32(payload, 0);
    preset.name = payload.mid(4, 12);
    // Cuts the name at its first NUL; a name filling all 12 bytes is kept whole.
    preset.name.truncate(preset.name.indexOf('\0') < 0 ? preset.name.size()
                                                       : preset.name.indexOf('\0'));
    const auto records = subRecords(payload.mid(20));
    int consumed = 20;
    for (const auto &record : records) {
        // Adds the header and data size of each record read. For example, 20 header bytes plus one
        // record with 8 data bytes gives 32.
        consumed += 4 + int(record.data.size());
        preset.addresses.append(record.address);
        const auto inner = subRecords(record.data);
        switch (record.address) {
        case 255:
            if (inner.size() >= 2) {
                preset.version = inner.first().data;
                preset.machine = inner.last().data;
            }
            break;
        case 0:
            if (inner.size() >= 2) {
                preset.slotNum = readLe32(inner.first().data, 0);
                preset.slotParamNum = readLe32(inner.last().data, 0);
            }
            break;
        case 1:
            if (inner.size() >= 2) {
                preset.volume = readLe16(inner.first().data, 0);
                preset.bpm = readLe16(inner.last().data, 0);
            }
            break;
        case 2:
            // Record 2 is read only when it has exactly four inner records: the mask, the slot
            // indexes, the module ids (four bytes each) and the parameter words.
            if (inner.size() == 4) {
                preset.mask = static_cast<quint32>(readLe32(inner[0].data, 0));
                preset.slotIndexes = inner[1].data;
                for (qsizetype at = 0; at + 4 <= inner[2].data.size(); at += 4)
                    preset.moduleIds.append(readLe32(inner[2].data, at));
                preset.paramWords = int(inner[3].data.size() / 4);
            }
            break;
        case 3:
            preset.footswitchValues = int(record.data.size() / 4);
            break;
        default:
            break;
        }
    }
    // A record cut short stops `subRecords` early, leaving `consumed` below the size, so the
    // preset is marked invalid.
    preset.valid = consumed == payload.size();
    return preset;
}

// Every entry of the library, resolved by name.
struct NativeLib
{
    // Keeps the loaded library; the entry pointers below are valid only while it stays loaded.
    QLibrary library;

    // Every entry of the header's lists, under its own name.
#define SIM_ENTRY(name, ...) name##_fn name = nullptr;
    // Declares one member per entry of both header lists, typed `name##_fn` and null until `load`
    // resolves it.
    ZK_USB_ENTRIES(SIM_ENTRY)
    ZK_SIM_ENTRIES(SIM_ENTRY)
#undef SIM_ENTRY

    QStringList missing;
    // Handed to the library by `load` once every entry has been resolved; it carries the version
    // constant and the post function.
    HostApi host {ZK_HOST_API_VERSION, &postIntList};

    // Loads the file named by BREVANE_NATIVE_LIB and hands it the host table.
    bool load()
    {
        // If the variable is unset, the file name is empty and `load` fails.
        library.setFileName(qEnvironmentVariable("BREVANE_NATIVE_LIB"));
        if (!library.load())
            return false;
// Records every name that fails to resolve, so the failure message can list all of them, not just
// the first.
#define SIM_RESOLVE(name, ...)                                                                     \
    name = reinterpret_cast<name##_fn>(library.resolve(#name));                                    \
    if (!name)                                                                                     \
        missing.append(QString::fromLatin1(#name));
        ZK_USB_ENTRIES(SIM_RESOLVE)
        ZK_SIM_ENTRIES(SIM_RESOLVE)
#undef SIM_RESOLVE
        return missing.isEmpty() && InitHostApiDL(&host) == 0;
    }

    // The indexes the last scan callback reported for a name (empty list: count 0).
    QList<int> scan(bool input, const QString &name)
    {
        // Clears the record first, so the result comes only from this scan's callback.
        scanCalls().clear();
        // The UTF-8 copy is kept in a local so the pointer passed to the library stays valid for
        // the whole call.
        QByteArray utf8 = name.toUtf8();
        (input ? scanInDevice : scanOutDevice)(utf8.data(), &onScan);
        // Returns {-1} when the callback never ran, which is distinct from a callback reporting no
        // indexes; `open` treats a negative last index as failure.
        return scanCalls().isEmpty() ? QList<int> {-1} : scanCalls().last();
    }

    QString presetName(const QString &portName, int position)
    {
        // A zeroed 64-byte buffer, with its size passed, so the result is NUL-terminated unless
        // the library fills every byte.
        char name[64] = {};
        simPresetName(portName.toUtf8().constData(), position, name, sizeof name);
        return QString::fromUtf8(name);
    }

    QByteArray presetPayload(const QString &portName, int position)
    {
        const QByteArray port = portName.toUtf8();
        // The first call passes no buffer only to learn the size; a negative size gives an empty
        // array. The second call fills a buffer of exactly that size.
        const int size = simPresetPayload(port.constData(), position, nullptr, 0);
        if (size < 0)
            return {};
        QByteArray out(size, '\0');
        simPresetPayload(port.constData(), position, reinterpret_cast<uint8_t *>(out.data()), size);
        return out;
    }
};

// An open device with its own message port.
struct OpenDevice
{
    void *handle = nullptr;
    // 0 until `open` succeeds.
    qint64 port = 0;
};

// Starts at 1001 and never repeats within a run, so a leftover message of a closed device cannot
// match a new device's port.
inline qint64 nextPort()
{
    static qint64 port = 1000;
    return ++port;
}

// Scans and connects a model the way the program does (last index of each scan).
inline OpenDevice open(NativeLib &lib, const QString &portName)
{
    // On failure, `handle` stays null and `port` stays 0; tests check the handle.
    OpenDevice device;
    const auto in = lib.scan(true, portName);
    const auto out = lib.scan(false, portName);
    // Uses the last index of each scan, as the program does. An empty list or -1 means the model
    // was not found.
    if (in.isEmpty() || out.isEmpty() || in.last() < 0 || out.last() < 0)
        return device;
    // A writable array, because `connectDevice` takes a non-const `char *`.
    char port[] = "97";
    device.handle = lib.connectDevice(in.last(), out.last(), port, &onReceive, &onState, &onSend);
    device.port = nextPort();
    // Registered right after connecting, so posted messages carry this device's port and `take`
    // can find them.
    lib.registerSendPort(device.handle, device.port);
    // Installs the process callback on the new connection.
    lib.deviceProcessCallback(device.handle, &onProcess);
    return device;
}

// Reads by default; an empty payload is sent with size 0.
inline int send(NativeLib &lib, const OpenDevice &device, int command, QByteArray payload = {},
                int operation = ZK_OPERATION_READ)
{
    return lib.sendMidiMessage(device.handle, command, payload.data(), int(payload.size()),
                               operation);
}

} // namespace simtest
