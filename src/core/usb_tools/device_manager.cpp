/*
 * Loads the USB-MIDI library once, forwards each program call to the matching library function
 * when the library provides it, and routes the library's callbacks back into the program. Six
 * plain C entry points are handed to the library. Each forwards through DeviceManagerEntries to
 * the slot that the latest connect, setDeviceProcess or scan call filled, but only on the UI
 * thread and only while an instance exists. Scan answers that arrive after the scan call has
 * returned go to the queued callbacks of unanswered scans, oldest first. Callback messages from a
 * port are decoded by _handleNativeMessage and replayed through the same entry points, so the
 * program's callbacks run on the UI thread.
 */
#include "device_manager.h"

#include "lib_tools.h"
#include "message_port.h"
#include "readers/callback_message.h"
#include "readers/firmware_version.h"
#include "resource/build_info.h"
#include "runtime/debug_log.h"
#include "runtime/user_path.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Set by instance() and cleared only by resetForTests. The entry points check it before touching
// any slot, because the library can call them at any time.
DeviceManager *s_instance = nullptr;
QString s_libraryPath; // set by setLibraryPath()

// Upper bound on the indexes copied from one scan answer; a larger count from the library is cut
// to this many.
constexpr int maxScanIndexes = 4096;

// True only when a QCoreApplication exists and the caller runs on its thread. It is false before
// the application is created and after it is gone.
bool onUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Copies the library's index array into a QList. A null array, or a count of zero or less, gives
// an empty list; a count of 5000 gives the first 4096 indexes.
QList<int> scanIndexes(const int32_t *indexes, int32_t count)
{
    QList<int> list;
    if (!indexes || count <= 0)
        return list;
    count = std::min(count, int32_t(maxScanIndexes));
    list.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        list.append(indexes[i]);
    return list;
}

} // namespace

// The bridge between the C entry points and the slots of the one DeviceManager.
struct DeviceManagerEntries
{
    // While a _scan call for this direction is still inside the library (callDepth above zero),
    // the answer marks that scan answered and goes to the current slot. Otherwise it belongs to
    // the oldest unanswered scan, taken off the late queue; it falls back to the slot only when
    // that queue is empty.
    static void scan(bool input, int32_t *indexes, int32_t count)
    {
        if (!s_instance || !onUiThread()) {
            debugErrorLog(u"scan callback ignored: not on the UI thread or no USB library"_s);
            return;
        }
        DeviceManager::ScanRoute &route =
            input ? s_instance->_scanInRoute : s_instance->_scanOutRoute;
        // A copy: the callback may start another scan, which replaces the slot.
        DeviceManager::ScanCallback callback =
            input ? s_instance->_scanInCallback : s_instance->_scanOutCallback;
        if (route.callDepth > 0) {
            route.answered = true;
        } else if (!route.late.empty()) {
            callback = std::move(route.late.front());
            route.late.pop_front();
        }
        if (callback)
            callback(scanIndexes(indexes, count));
    }
    // The other four are reached only through _handleNativeMessage, on the UI thread.
    static bool ready()
    {
        if (s_instance && onUiThread())
            return true;
        debugErrorLog(u"device callback ignored: not on the UI thread or no USB library"_s);
        return false;
    }
    // Each forwarder calls a temporary copy of its slot. A callback that replaces its own slot,
    // for example by connecting again, therefore does not destroy the function that is still
    // running.
    static void receive(void *user, uint32_t command, void *data, uint32_t length, int32_t unused)
    {
        if (ready() && s_instance->_receiveCallback)
            DeviceManager::ReceiveCallback(s_instance->_receiveCallback)(user, command, data,
                                                                         length, unused);
    }
    static void state(void *user, int32_t state)
    {
        if (ready() && s_instance->_stateCallback)
            DeviceManager::StateCallback(s_instance->_stateCallback)(user, state);
    }
    static void send(void *user, int32_t handle, int32_t status, int32_t command)
    {
        if (ready() && s_instance->_sendCallback)
            DeviceManager::SendCallback(s_instance->_sendCallback)(user, handle, status, command);
    }
    static void process(void *user, int32_t state, int32_t process, int32_t total, int32_t mode)
    {
        if (ready() && s_instance->_processCallback)
            DeviceManager::ProcessCallback(s_instance->_processCallback)(user, state, process,
                                                                         total, mode);
    }
};

// The six entry points handed to the library: plain C functions that forward to
// whatever program function their slot holds at the time of the call (a late
// scan answer: to the scan it belongs to, see _scan).
extern "C" {
// The library only sees these plain C function pointers; the routing lives in
// DeviceManagerEntries, a friend that can reach the private slots.
static void zkScanInEntry(int32_t *indexes, int32_t count)
{
    DeviceManagerEntries::scan(true, indexes, count);
}
static void zkScanOutEntry(int32_t *indexes, int32_t count)
{
    DeviceManagerEntries::scan(false, indexes, count);
}
static void zkReceiveEntry(void *user, uint32_t command, void *data, uint32_t length,
                           int32_t unused)
{
    DeviceManagerEntries::receive(user, command, data, length, unused);
}
static void zkStateEntry(void *user, int32_t state)
{
    DeviceManagerEntries::state(user, state);
}
static void zkSendEntry(void *user, int32_t handle, int32_t status, int32_t command)
{
    DeviceManagerEntries::send(user, handle, status, command);
}
static void zkProcessEntry(void *user, int32_t state, int32_t process, int32_t total, int32_t mode)
{
    DeviceManagerEntries::process(user, state, process, total, mode);
}
}

// These are the same addresses that _handleNativeMessage passes to CallbackMessage::check, which
// lets a port message name the entry point it is meant for.
DeviceManager::EntryPoints DeviceManager::entryPoints()
{
    return {&zkReceiveEntry, &zkStateEntry,  &zkSendEntry,
            &zkProcessEntry, &zkScanInEntry, &zkScanOutEntry};
}

// The first call loads the library in the constructor. A failed load still leaves an instance, so
// callers check isLoaded().
DeviceManager &DeviceManager::instance()
{
    if (!s_instance)
        s_instance = new DeviceManager; // never deleted: the library may call back until exit
    return *s_instance;
}

DeviceManager *DeviceManager::existing()
{
    return s_instance;
}

// The next instance() builds a new manager, which reads libraryPath() and loads again. While
// s_instance is null, the entry points and the port listeners drop every callback.
void DeviceManager::resetForTests()
{
    delete s_instance; // the library itself stays loaded
    s_instance = nullptr;
}

void DeviceManager::setLibraryPath(const QString &path)
{
    s_libraryPath = path;
}

// Tries the folders from BuildInfo::libraryFolders in their order and returns the first path where
// the file exists.
QString DeviceManager::defaultLibraryPath()
{
#if defined(Q_OS_WIN)
    const QString suffix = u".dll"_s;
#elif defined(Q_OS_MACOS)
    const QString suffix = u".dylib"_s;
#else
    const QString suffix = u".so"_s;
#endif
    const QString fileName = u"7342USB"_s + suffix;
    const QStringList folders = BuildInfo::libraryFolders(QCoreApplication::applicationDirPath());
    for (const QString &folder : folders) {
        if (QFileInfo::exists(folder + u'/' + fileName))
            return folder + u'/' + fileName;
    }
    return folders.first() + u'/' + fileName; // the path the load error names
}

// Looks only at the arguments after the program name, and the first matching option wins.
// "--native-lib=/x/lib.so" gives "/x/lib.so". A bare "--native-lib" as the last argument has no
// value and is skipped.
QString DeviceManager::libraryPath()
{
    if (!s_libraryPath.isEmpty())
        return s_libraryPath;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--native-lib"_s && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(u"--native-lib="_s))
            return args[i].mid(qsizetype(std::strlen("--native-lib=")));
    }
    return environmentLibraryPath();
}

QString DeviceManager::environmentLibraryPath()
{
    const QString fromEnvironment = qEnvironmentVariable("BREVANE_NATIVE_LIB");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return defaultLibraryPath();
}

// A load failure is logged and kept in _loadError, not thrown. The wrappers below return a
// fallback value whenever the library function is missing. The host API is registered right after
// loading, before any device call.
DeviceManager::DeviceManager()
{
    const QString path = libraryPath();
    _library = std::make_unique<QLibrary>(path);
    if (!_library->load()) {
        _loadError = u"cannot load USB library %1: %2"_s.arg(path, _library->errorString());
        debugErrorLog(_loadError);
    }
    _libTools = std::make_unique<ZkLibTools>(_library.get());
    initHostApiDL(ZkMessagePort::hostApi());
}

DeviceManager::~DeviceManager() = default;

bool DeviceManager::isLoaded() const
{
    return _libTools->isLoaded();
}

QString DeviceManager::loadError() const
{
    return _loadError;
}

// Copies the UTF-8 text together with the terminating zero that QByteArray keeps after its data.
// The copy lives in _keptBuffers, so the pointer stays valid after the library call returns. Every
// call adds a new buffer, even for text already kept.
char *DeviceManager::_keepText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    auto buffer = std::make_unique<quint8[]>(size_t(utf8.size()) + 1);
    std::memcpy(buffer.get(), utf8.constData(), size_t(utf8.size()) + 1);
    char *kept = reinterpret_cast<char *>(buffer.get());
    _keptBuffers.push_back(std::move(buffer));
    return kept;
}

// Each value is cut to its low byte: 300 becomes 44 and -1 becomes 255.
quint8 *DeviceManager::newNativeBuffer(const QList<int> &values)
{
    // One byte at least, so that an empty payload still has a valid address.
    auto buffer = std::make_unique<quint8[]>(size_t(std::max<qsizetype>(values.size(), 1)));
    for (qsizetype i = 0; i < values.size(); ++i)
        buffer[size_t(i)] = quint8(values[i] & 0xFF);
    quint8 *kept = buffer.get();
    _keptBuffers.push_back(std::move(buffer));
    return kept;
}

// Returns 0 when the function is missing. The library function takes a non-const pointer, hence
// the const_cast.
int DeviceManager::initHostApiDL(const HostApi *api)
{
    if (auto fn = _libTools->InitHostApiDL())
        return int(fn(const_cast<HostApi *>(api)));
    return 0;
}

// Returns the library's result, or 0 when the function is missing.
int DeviceManager::sendMidiMessage(void *handle, int command, quint8 *payload, int length,
                                   int operation)
{
    if (auto fn = _libTools->sendMidiMessage())
        return fn(handle, command, payload, length, operation);
    return 0;
}

void DeviceManager::timerCallback(void *handle, int mode)
{
    if (auto fn = _libTools->timerCallback())
        fn(handle, mode);
}

// The command list goes through newNativeBuffer, so each value is sent as its low byte and the
// buffer outlives the call.
void DeviceManager::setNoFilterArray(void *handle, const QList<int> &commands)
{
    if (auto fn = _libTools->setNoFilterArray())
        fn(handle, newNativeBuffer(commands), int32_t(commands.size()));
}

void DeviceManager::disconnectDevice(void *handle)
{
    if (auto fn = _libTools->disConnectDevice())
        fn(handle);
}

bool DeviceManager::checkDeviceConnecting(void *handle)
{
    if (auto fn = _libTools->checkDeviceConnecting())
        return fn(handle);
    return false;
}

void DeviceManager::scanInDevice(const QString &name, ScanCallback callback)
{
    _scan(true, name, std::move(callback));
}

void DeviceManager::scanOutDevice(const QString &name, ScanCallback callback)
{
    _scan(false, name, std::move(callback));
}

// Fills the slot first, so an answer given during the library call reaches this callback. Without
// the library function only the slot changes, and no answer ever comes. The saved answered flag is
// restored at the end, so a scan started from inside a scan callback cannot mark the outer scan
// answered. A scan not answered during its call is queued for a late answer, at most maxLateScans
// deep, and the oldest is dropped first.
void DeviceManager::_scan(bool input, const QString &name, ScanCallback callback)
{
    ScanCallback &slot = input ? _scanInCallback : _scanOutCallback;
    ScanRoute &route = input ? _scanInRoute : _scanOutRoute;
    slot = callback;
    const auto fn = input ? _libTools->scanInDevice() : _libTools->scanOutDevice();
    if (!fn)
        return;
    QByteArray buffer = name.toUtf8(); // released when the call returns
    const bool outerAnswered = route.answered;
    route.answered = false;
    ++route.callDepth;
    fn(buffer.data(), input ? &zkScanInEntry : &zkScanOutEntry);
    --route.callDepth;
    if (!route.answered) {
        route.late.push_back(std::move(callback));
        if (route.late.size() > maxLateScans) // a library that never answers some scans
            route.late.pop_front();
    }
    route.answered = outerAnswered;
}

// Replaces all three slots before connecting, so callbacks from the new connection reach the new
// functions. The port listener captures nothing and goes through s_instance, so it stops
// forwarding after resetForTests.
void *DeviceManager::connectDevice(int in, int out, ZkMessagePort *port, ReceiveCallback receive,
                                   StateCallback state, SendCallback send)
{
    _receiveCallback = std::move(receive);
    _stateCallback = std::move(state);
    _sendCallback = std::move(send);
    void *handle = nullptr;
    if (auto fn = _libTools->connectDevice()) {
        // A writable array, because the library function takes a non-const char pointer.
        char portName[] = "97";
        handle = fn(in, out, portName, &zkReceiveEntry, &zkStateEntry, &zkSendEntry);
    }
    registerSendPort(handle, port ? port->id() : 0);
    if (port)
        port->listen([](const QList<qint64> &message) {
            if (s_instance)
                s_instance->_handleNativeMessage(message);
        });
    return handle;
}

// The slot is replaced even when the library lacks the function; in that case no progress callback
// ever arrives.
void DeviceManager::setDeviceProcess(void *handle, ProcessCallback process)
{
    _processCallback = std::move(process);
    if (auto fn = _libTools->deviceProcessCallback())
        fn(handle, &zkProcessEntry);
}

void DeviceManager::registerSendPort(void *handle, qint64 portId)
{
    if (auto fn = _libTools->registerSendPort())
        fn(handle, portId);
}

// Returns -1 when the function is missing. The path text stays kept after the call.
int DeviceManager::deviceStartUpdateFirmware(void *handle, const QString &path)
{
    if (auto fn = _libTools->deviceStartUpdate())
        return fn(handle, _keepText(path));
    return -1;
}

int DeviceManager::deviceCheckCrcFirmware(const QString &path)
{
    // Without the library no file can be vouched for: never report 0 (good).
    if (auto fn = _libTools->checkCrc())
        return fn(_keepText(path));
    return -1;
}

int DeviceManager::deviceCheckFirmware(void *handle, const QString &path)
{
    if (auto fn = _libTools->isRealFirmware())
        return fn(handle, _keepText(path));
    return -1;
}

// A missing function and a null result both give an empty string. The returned text is copied into
// a QString at once.
QString DeviceManager::getNormalWav(const QString &path)
{
    if (auto fn = _libTools->getNormalWav()) {
        if (const char *normal = fn(_keepText(path)))
            return QString::fromUtf8(normal);
    }
    return QString();
}

// Returns -1 without the function. The three paths are kept; out and outSize go to the library as
// given.
int DeviceManager::namConvertCloData(void *handle, const QString &inWav, const QString &outWav,
                                     const QString &nam, quint8 *out, uint64_t *outSize)
{
    if (auto fn = _libTools->namConvertCloData())
        return fn(handle, _keepText(inWav), _keepText(outWav), _keepText(nam), out, outSize);
    return -1;
}

namespace {

// The version text of a firmware file; "" when it cannot be read or is too short.
QString versionOfFile(const QString &path, QStringView separator)
{
    // A path that UserPath::check rejects for firmware files is refused before the file is opened.
    if (const UserPath::UserPathResult check = UserPath::check(path, UserPath::Kind::firmwareFile);
        !check.ok) {
        debugErrorLog(u"firmware file %1 refused: %2"_s.arg(path, check.reason));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        debugErrorLog(u"cannot read firmware file %1: %2"_s.arg(path, file.errorString()));
        return {};
    }
    // A short read is only logged. The shorter head still goes to firmwareVersionText, which
    // decides what text results.
    const QByteArray head = file.read(firmwareVersionHeadBytes);
    if (head.size() < firmwareVersionHeadBytes)
        debugErrorLog(u"firmware file %1 is too short for a version"_s.arg(path));
    return firmwareVersionText(head, separator);
}

} // namespace

// Both readers share versionOfFile; the separator is a point here and empty in
// getVersionNumString.
QString DeviceManager::getVersionString(const QString &path)
{
    return versionOfFile(path, u".");
}

QString DeviceManager::getVersionNumString(const QString &path)
{
    return versionOfFile(path, u"");
}

// Decodes one port message against the four entry point addresses and calls the matching entry
// point. The call therefore passes the same UI-thread guard as a direct library callback. A
// message that does not decode is only logged.
void DeviceManager::_handleNativeMessage(const QList<qint64> &message)
{
    // Static, so it is built once; the entry point addresses never change.
    static const CallbackMessage::Entries entries {
        reinterpret_cast<quintptr>(&zkStateEntry), reinterpret_cast<quintptr>(&zkReceiveEntry),
        reinterpret_cast<quintptr>(&zkProcessEntry), reinterpret_cast<quintptr>(&zkSendEntry)};
    const CallbackMessage::Call call = CallbackMessage::check(message, entries);
    void *user = reinterpret_cast<void *>(call.user);
    using Kind = CallbackMessage::Call::Kind;
    switch (call.kind) {
    case Kind::none:
        debugErrorLog(call.problem);
        break;
    case Kind::state:
        zkStateEntry(user, call.state);
        break;
    case Kind::receive:
        zkReceiveEntry(user, call.command, reinterpret_cast<void *>(call.address), call.length,
                       call.unused);
        break;
    case Kind::process:
        zkProcessEntry(user, call.state, call.process, call.total, call.mode);
        break;
    case Kind::send:
        zkSendEntry(user, call.handle, call.status, int32_t(call.command));
        break;
    }
}
