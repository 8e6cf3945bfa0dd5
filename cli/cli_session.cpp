/*
 * Drives one command-line run against the device. The constructor subscribes to the global event
 * bus and keeps plain facts and counters: connected, updater, file management, and answers and
 * send reports per command. The coroutines wait on those facts by polling instead of reacting to
 * events. run brings the device up only as far as the command needs, then hands over to the
 * command, which uses the fetch, wait and lookup helpers. A wait compares a count against the one
 * taken before its request, so an earlier answer is not mistaken for the new one.
 */
#include "cli_session.h"

#include "cli_command.h"

#include "presets/preset_utils.h"
#include "runtime/poll_wait.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/slot_replace.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

namespace Command = DeviceCommand;

// Posted after the global data has been handled: once it arrives, every event
// posted while handling that answer ("enableFileManage") has been delivered.
struct CliGlobalDataHandled
{
};

} // namespace

CliSession::CliSession(CliTimeouts::Table timeouts, QTextStream &out, QTextStream &err,
                       QObject *parent)
    : QObject(parent)
    , _timeouts(timeouts)
    , _out(out)
    , _err(err)
    , _pages(&_data, &_modules)
{
    auto &bus = GlobalEventBus::instance();
    _stateEvents =
        bus.on<ZkDeviceStateChangeEvent>(this, [this](const ZkDeviceStateChangeEvent &e) {
            // Only connected and notConnected change the fact; any other status leaves it as it
            // was.
            if (e.status == ConnectionStatus::connected)
                _connected = true;
            else if (e.status == ConnectionStatus::notConnected)
                _connected = false;
        });
    _noticeEvents = bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) {
        ++_notices[e.command];
        // _bringUp waits on the marker count rather than on this notice count. That way
        // _fileManage is settled by the time run checks it.
        if (e.command == Command::globalData)
            GlobalEventBus::instance().fire(CliGlobalDataHandled {});
    });
    _sendOverEvents = bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &e) { ++_acks[e.command]; });
    _textEvents = bus.on<QString>(this, [this](const QString &text) {
        // This is the only text event that sets a fact here, and nothing clears it later.
        if (text == QStringView(enableFileManageEvent))
            _fileManage = true;
    });
    _markerEvents = bus.on<CliGlobalDataHandled>(
        this, [this](const CliGlobalDataHandled &) { ++_markersSeen; });
    // The catalogue load reports once. _catalogueDone ends the wait in _bringUp whether the load
    // worked or not, and _catalogueOk carries the result on to slotProblem.
    connect(&_modules, &ModuleProvider::loadFinished, this, [this](bool ok) {
        _catalogueDone = true;
        _catalogueOk = ok;
    });
    connect(&_connector, &ConnectController::updaterFound, this, [this] { _updater = true; });
}

int CliSession::fail(ExitCode code, const QString &message)
{
    _err << u"brevane-cli: "_s << message << Qt::endl;
    return code;
}

QCoro::Task<bool> CliSession::waitUntil(std::function<bool()> condition,
                                        std::chrono::milliseconds limit)
{
    // The limit becomes a deadline at this call, and the condition is checked again at each poll
    // interval.
    QCoro::Task<bool> waiting =
        pollUntil(this, std::move(condition), QDeadlineTimer(limit), _timeouts.poll);
    co_return co_await waiting;
}

// Bring-up runs in order: the library is loaded, a device connects or is found in its updater, the
// global data marker arrives, and then the catalogue loads. Every step but the catalogue fails
// with deviceFailure and a message.
QCoro::Task<int> CliSession::_bringUp(bool acceptUpdater)
{
    // Without the library no device can ever appear: say so at once.
    if (const DeviceManager &library = DeviceManager::instance(); !library.isLoaded())
        co_return fail(deviceFailure,
                       u"no device connected: the USB-MIDI library could not be loaded ("_s
                           + library.loadError() + u")"_s);
    QCoro::Task<bool> finding =
        waitUntil([this] { return _connected || _updater; }, _timeouts.connect);
    // A port name filter, when one is set, only changes the failure message so that it names the
    // expected device.
    const QString only = ZkDeviceManager::instance().portNameFilter();
    if (!co_await finding)
        co_return fail(deviceFailure,
                       only.isEmpty() ? u"no device connected"_s
                                      : u"no "_s + only + u" connected"_s);
    _tellWhichDevice();
    // A command that accepts the updater runs at once, without waiting for global data or the
    // catalogue.
    if (_updater && acceptUpdater)
        co_return done;
    if (_updater)
        co_return fail(
            deviceFailure,
            u"the device runs its updater: give it a newer firmware with \"brevane-cli firmware "
            u"FILE.bin\", or switch it off and on again to start the firmware it has"_s);
    QCoro::Task<bool> answering =
        waitUntil([this] { return _markersSeen > 0 || !_connected; }, _timeouts.answer);
    const bool answered = co_await answering;
    if (!_connected)
        co_return fail(deviceFailure, u"the device was disconnected"_s);
    if (!answered)
        co_return fail(deviceFailure, u"the device did not send its global data"_s);
    QCoro::Task<bool> cataloguing = waitUntil([this] { return _catalogueDone; }, _timeouts.answer);
    // The result is ignored: a catalogue that fails or never reports does not stop bring-up, and
    // slotProblem reports it later through _catalogueOk.
    co_await cataloguing;
    co_return done;
}

void CliSession::_tellWhichDevice()
{
    ZkDeviceManager &devices = ZkDeviceManager::instance();
    const ZkDevice *device = devices.getCurrentDevice();
    // Nothing is said when no device is current, when a port name filter chose one, or when fewer
    // than two ports are present.
    if (!device || !devices.portNameFilter().isEmpty())
        return;
    const QStringList present = devices.presentPortNames();
    if (present.size() < 2)
        return;
    _err << u"brevane-cli: "_s << present.size() << u" devices are connected ("_s
         << present.join(u", "_s) << u"); using "_s << device->name
         << u" (choose one with --device PORTNAME)"_s << Qt::endl;
}

QCoro::Task<bool> CliSession::fetchAllLists()
{
    for (const ItemKind kind : {ItemKind::preset, ItemKind::ir, ItemKind::clone}) {
        QCoro::Task<bool> fetching = fetchList(kind);
        if (!co_await fetching)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> CliSession::fetchList(ItemKind kind)
{
    // Any kind other than preset or clone asks for the IR list.
    const int command = kind == ItemKind::preset ? Command::presetList
        : kind == ItemKind::clone                ? Command::cloneList
                                                 : Command::irList;
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    bool answered = false;
    if (device) {
        // The count is taken before the request, so only an answer that arrives after it ends the
        // wait.
        const int before = _notices.value(command);
        device->requestMessage(command);
        QCoro::Task<bool> answering = waitUntil(
            [this, command, before] { return _notices.value(command) > before || !_connected; },
            _timeouts.answer);
        answered = co_await answering;
    }
    // A disconnection ends the wait with true, so _connected is checked again. Having no current
    // device counts as no answer.
    if (answered && _connected)
        co_return true;
    fail(deviceFailure, u"the device did not send the list"_s);
    co_return false;
}

QCoro::Task<bool> CliSession::waitForAck(int command, int countBefore)
{
    QCoro::Task<bool> acknowledging = waitUntil(
        [this, command, countBefore] { return _acks.value(command) > countBefore || !_connected; },
        _timeouts.answer);
    co_await acknowledging;
    // The answer comes from the count, not from the wait, so a wait ended by a disconnection
    // yields false unless the report arrived.
    co_return _acks.value(command) > countBefore;
}

QCoro::Task<int> CliSession::run(CliCommand *command)
{
    const CliCommand::Needs needs = command->needs();
    if (needs == CliCommand::Needs::nothing) {
        QCoro::Task<int> reading = command->run(this);
        co_return co_await reading;
    }
    QCoro::Task<int> bringingUp = _bringUp(needs == CliCommand::Needs::deviceOrUpdater);
    const int up = co_await bringingUp;
    // Bring-up returns only done or deviceFailure. Here a failure becomes the command's own status
    // for device trouble.
    if (up != done)
        co_return up == deviceFailure ? command->deviceTroubleStatus() : up;
    // The window offers only the firmware page to a device without file
    // management; the command line follows the same rule.
    if (needs == CliCommand::Needs::fileManagement && !_fileManage)
        co_return fail(ExitCode(command->deviceTroubleStatus()),
                       u"this device does not offer file management with firmware "_s
                           + firmwareText() + u"; update its firmware first"_s);
    QCoro::Task<int> running = command->run(this);
    co_return co_await running;
}

void CliSession::printJson(const QJsonObject &object)
{
    // Compact output keeps the object on a single line.
    _out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << Qt::endl;
}

QString CliSession::firmwareText() const
{
    const QString version = _data.globalModel().firmWareVersion;
    return version.isEmpty() ? u"unknown"_s : version;
}

int CliSession::presetPosition(const CliItemLabel &label) const
{
    // The label's text, such as "P03", is looked up against the size of the fetched preset list.
    // So fetchList(ItemKind::preset) must have run first, or nothing can be found.
    return PresetUtils::presetPosition(label.text(), _data.presetList().size());
}

QList<int> CliSession::slotFxids(ItemKind kind) const
{
    // Any kind other than clone gives the IR module ids.
    return kind == ItemKind::clone ? _modules.cloneFxids : _modules.userIrFxids;
}

QString CliSession::slotProblem(const CliItemLabel &label) const
{
    const QString name = label.text();
    // The checks go from broad to narrow: catalogue loaded, slot among the model's module ids,
    // slot inside the fetched list, slot not empty. For example, ir:05 on a model with four IR ids
    // has slot 4 >= 4 and reads "this device has no ir:05".
    if (!_catalogueOk)
        return u"the module catalogue of this device could not be loaded: "_s + _modules.lastError;
    if (label.slot() >= slotFxids(label.kind).size())
        return u"this device has no "_s + name;
    const bool isClone = label.kind == ItemKind::clone;
    const qsizetype size = isClone ? _data.soundCloneList().size() : _data.irList().size();
    if (label.slot() >= size)
        return u"this device has no "_s + name;
    const bool empty = isClone ? _data.soundCloneList()[label.slot()].isEmpty
                               : _data.irList()[label.slot()].isEmpty;
    if (empty)
        return name + u" is empty"_s;
    return {};
}

QCoro::Task<bool> CliSession::mayReplaceSlot(CliItemLabel label, bool force)
{
    if (force)
        co_return true;
    // Any label that is not an IR slot is asked about as a clone slot.
    const ItemKind item = label.kind == ItemKind::ir ? ItemKind::ir : ItemKind::clone;
    QCoro::Task<std::optional<SlotReplace::Question>> asking =
        SlotReplace::question(item, label.slot());
    const std::optional<SlotReplace::Question> asked = co_await asking;
    // With no question to ask, nothing would be lost, so the import may go on.
    if (!asked)
        co_return true;
    // The code that fail returns is dropped, so this prints the message and the caller sees only
    // false.
    fail(deviceFailure,
         label.text() + u" holds \""_s + asked->name + u"\"; "_s
             + (asked->restorable ? u"undo can bring it back, as this program put it there"_s
                                  : u"its content cannot be read back from the device, so undo "
                                    u"could only empty the slot"_s)
             + u". --force replaces it"_s);
    co_return false;
}
