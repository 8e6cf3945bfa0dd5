#include "cli_session.h"

#include "cli_import.h"
#include "cli_import_clone.h"
#include "cli_firmware.h"

#include "extension/ex_int.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "usb_tools/device_models.h"
#include "utils/preset_utils.h"

#include <QDeadlineTimer>

#include <QTimer>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

namespace Command = DeviceCommand;

// Posted after the global data has been handled: once it arrives, every event
// posted while handling that answer ("enableFileManage") has been delivered.
struct CliGlobalDataHandled
{
};

constexpr std::chrono::milliseconds pollInterval(10);
constexpr int presetNameBytes = 10; // what the device keeps of a preset name
constexpr int slotNameBytes = 16;

QString modelCode(const QString &portName)
{
    const DeviceModel *model = DeviceModels::byPortName(portName);
    return model ? model->code : u"unknown model"_s;
}

QString slotLabel(CliCommand::ItemKind kind, int slot)
{
    return (kind == CliCommand::ItemKind::clone ? u"clone:"_s : u"ir:"_s)
        + QString::number(slot + 1).rightJustified(2, u'0');
}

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
            if (e.status == ConnectionStatus::connected)
                _connected = true;
            else if (e.status == ConnectionStatus::notConnected)
                _connected = false;
        });
    _noticeEvents = bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) {
        ++_notices[e.command];
        if (e.command == Command::globalData)
            GlobalEventBus::instance().fire(CliGlobalDataHandled {});
    });
    _sendOverEvents = bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &e) { ++_acks[e.command]; });
    _textEvents = bus.on<QString>(this, [this](const QString &text) {
        if (text == QStringView(enableFileManageEvent))
            _fileManage = true;
    });
    _markerEvents = bus.on<CliGlobalDataHandled>(
        this, [this](const CliGlobalDataHandled &) { ++_markersSeen; });
    connect(&_modules, &ModuleProvider::loadFinished, this, [this](bool ok) {
        _catalogueDone = true;
        _catalogueOk = ok;
    });
    connect(&_connector, &ConnectController::updaterFound, this, [this] { _updater = true; });
}

int CliSession::_fail(ExitCode code, const QString &message)
{
    _err << u"brevane-cli: "_s << message << Qt::endl;
    return code;
}

QCoro::Task<bool> CliSession::_waitUntil(std::function<bool()> condition,
                                         std::chrono::milliseconds timeout)
{
    // A short poll: the facts are set by bus handlers on this same loop.
    const QDeadlineTimer deadline(timeout);
    QTimer poll;
    poll.start(pollInterval);
    while (!condition()) {
        if (deadline.hasExpired())
            co_return false;
        co_await poll;
    }
    co_return true;
}

QCoro::Task<int> CliSession::_bringUp(bool acceptUpdater)
{
    // Without the library no device can ever appear: say so at once.
    if (const DeviceManager &library = DeviceManager::instance(); !library.isLoaded())
        co_return _fail(deviceFailure,
                        u"no device connected: the USB-MIDI library could not be loaded ("_s
                            + library.loadError() + u")"_s);
    QCoro::Task<bool> finding =
        _waitUntil([this] { return _connected || _updater; }, _timeouts.connect);
    if (!co_await finding)
        co_return _fail(deviceFailure, u"no device connected"_s);
    if (_updater && acceptUpdater)
        co_return done;
    if (_updater)
        co_return _fail(
            deviceFailure,
            u"the device runs its updater; finish the firmware update in Brevane Manager first"_s);
    QCoro::Task<bool> answering =
        _waitUntil([this] { return _markersSeen > 0 || !_connected; }, _timeouts.answer);
    const bool answered = co_await answering;
    if (!_connected)
        co_return _fail(deviceFailure, u"the device was disconnected"_s);
    if (!answered)
        co_return _fail(deviceFailure, u"the device did not send its global data"_s);
    QCoro::Task<bool> cataloguing = _waitUntil([this] { return _catalogueDone; }, _timeouts.answer);
    co_await cataloguing;
    co_return done;
}

QCoro::Task<bool> CliSession::_fetchList(CliCommand::ItemKind kind)
{
    const int command = kind == CliCommand::ItemKind::preset ? Command::presetList
        : kind == CliCommand::ItemKind::clone                ? Command::cloneList
                                                             : Command::irList;
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        co_return false;
    const int before = _notices.value(command);
    device->requestMessage(command);
    QCoro::Task<bool> answering = _waitUntil(
        [this, command, before] { return _notices.value(command) > before || !_connected; },
        _timeouts.answer);
    const bool answered = co_await answering;
    co_return answered && _connected;
}

QCoro::Task<bool> CliSession::_waitForAck(int command, int countBefore)
{
    QCoro::Task<bool> acknowledging = _waitUntil(
        [this, command, countBefore] { return _acks.value(command) > countBefore || !_connected; },
        _timeouts.answer);
    co_await acknowledging;
    co_return _acks.value(command) > countBefore;
}

QCoro::Task<int> CliSession::run(CliCommand command)
{
    QCoro::Task<int> bringingUp = _bringUp(command.kind == CliCommand::Kind::firmware);
    const int up = co_await bringingUp;
    if (up != done)
        co_return up;
    // The window offers only the firmware page to a device without file
    // management; the command line follows the same rule.
    const bool itemCommand =
        command.kind != CliCommand::Kind::status && command.kind != CliCommand::Kind::firmware;
    if (itemCommand && !_fileManage)
        co_return _fail(deviceFailure,
                        u"this device does not offer file management with firmware "_s
                            + _firmwareText() + u"; update its firmware first"_s);

    // The labels were checked when the command line was parsed. Everything handed
    // to a co_await expression is a named object: GCC 12 may destroy temporaries
    // of such an expression twice.
    QList<CliItemLabel> labels;
    for (const QString &text : std::as_const(command.labels))
        labels.append(CliItemLabel::parse(text).value_or(CliItemLabel {}));

    const CliItemLabel first = labels.value(0);
    int result = done;
    switch (command.kind) {
    case CliCommand::Kind::status:
        result = _status();
        break;
    case CliCommand::Kind::list: {
        QCoro::Task<bool> fetching = _fetchList(command.listKind);
        const bool fetched = co_await fetching;
        result = fetched ? _list(command.listKind)
                         : _fail(deviceFailure, u"the device did not send the list"_s);
        break;
    }
    case CliCommand::Kind::rename: {
        QCoro::Task<int> renaming = _rename(first, command.name);
        result = co_await renaming;
        break;
    }
    case CliCommand::Kind::remove: {
        QCoro::Task<int> deleting = _delete(first);
        result = co_await deleting;
        break;
    }
    case CliCommand::Kind::reset: {
        QCoro::Task<int> resetting = _reset(labels);
        result = co_await resetting;
        break;
    }
    case CliCommand::Kind::exportPresets:
    case CliCommand::Kind::importPresets: {
        QCoro::Task<bool> fetching = _fetchList(CliCommand::ItemKind::preset);
        if (!co_await fetching) {
            result = _fail(deviceFailure, u"the device did not send the list"_s);
            break;
        }
        QCoro::Task<int> transfer = command.kind == CliCommand::Kind::exportPresets
            ? runCliExport(command.transfer, &_out, &_err)
            : runCliImport(command.transfer, &_out, &_err);
        result = co_await transfer;
        break;
    }
    case CliCommand::Kind::importIr: {
        QCoro::Task<int> importing = _importIr(first, command.filePath);
        result = co_await importing;
        break;
    }
    case CliCommand::Kind::importClone: {
        QCoro::Task<bool> fetching = _fetchList(CliCommand::ItemKind::clone);
        if (!co_await fetching) {
            result = _fail(deviceFailure, u"the device did not send the list"_s);
            break;
        }
        CliImportCloneContext context {first.slot, command.path,
                                       _catalogueOk ? _modules.cloneFxids : QList<int>(),
                                       _modules.lastError};
        QCoro::Task<int> importing = runImportClone(context, _out, _err);
        result = co_await importing;
        break;
    }
    case CliCommand::Kind::firmware: {
        CliFirmware firmware(_timeouts, _connector, _data, _out, _err);
        QCoro::Task<int> updating = firmware.run(command.path, _updater);
        result = co_await updating;
        break;
    }
    }
    co_return result;
}

int CliSession::_status()
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    const QString portName = device ? device->name : QString();
    _out << u"model: "_s << modelCode(portName) << u" ("_s << portName << u")"_s << Qt::endl;
    _out << u"firmware: "_s << _firmwareText() << Qt::endl;
    _out << u"file management: "_s << (_fileManage ? u"yes"_s : u"no"_s) << Qt::endl;
    return done;
}

QString CliSession::_firmwareText() const
{
    const QString version = _data.globalModel().firmWareVersion;
    return version.isEmpty() ? u"unknown"_s : version;
}

int CliSession::_list(CliCommand::ItemKind kind)
{
    switch (kind) {
    case CliCommand::ItemKind::preset: {
        for (int p = 0; p < _data.presetList().size(); ++p)
            _out << ExInt::getPresetPrefix(p) << u' ' << _data.presetList()[p].name << Qt::endl;
        break;
    }
    case CliCommand::ItemKind::clone:
        for (const SoundClone &clone : std::as_const(_data.soundCloneList()))
            _out << QString::number(clone.index + 1).rightJustified(2, u'0') << u' '
                 << (clone.isEmpty ? u"(empty)"_s : clone.scName) << Qt::endl;
        break;
    case CliCommand::ItemKind::ir:
        for (int slot = 0; slot < _data.irList().size(); ++slot)
            _out << QString::number(slot + 1).rightJustified(2, u'0') << u' '
                 << (_data.irList()[slot].isEmpty ? u"(empty)"_s : _data.irList()[slot].irName)
                 << Qt::endl;
        break;
    }
    return done;
}

int CliSession::_presetPosition(const QString &label) const
{
    return PresetUtils::presetPosition(label, _data.presetList().size());
}

QString CliSession::_slotProblem(const CliItemLabel &label, const QList<int> &fxids) const
{
    const QString name = slotLabel(label.kind, label.slot);
    if (!_catalogueOk)
        return u"the module catalogue of this device could not be loaded: "_s + _modules.lastError;
    if (label.slot >= fxids.size())
        return u"this device has no "_s + name;
    const bool isClone = label.kind == CliCommand::ItemKind::clone;
    const qsizetype size = isClone ? _data.soundCloneList().size() : _data.irList().size();
    if (label.slot >= size)
        return u"this device has no "_s + name;
    const bool empty =
        isClone ? _data.soundCloneList()[label.slot].isEmpty : _data.irList()[label.slot].isEmpty;
    if (empty)
        return name + u" is empty"_s;
    return {};
}

QCoro::Task<int> CliSession::_rename(CliItemLabel label, QString name)
{
    QCoro::Task<bool> fetching = _fetchList(label.kind);
    if (!co_await fetching)
        co_return _fail(deviceFailure, u"the device did not send the list"_s);

    int command = 0;
    QString shown;
    int keptBytes = slotNameBytes;
    if (label.kind == CliCommand::ItemKind::preset) {
        const int position = _presetPosition(label.presetLabel);
        if (position < 0)
            co_return _fail(deviceFailure, label.presetLabel + u": this device has no such preset"_s);
        command = Command::presetRename;
        shown = label.presetLabel;
        keptBytes = presetNameBytes;
        const int before = _acks.value(command);
        _data.renamePreset(position, name);
        QCoro::Task<bool> acknowledging = _waitForAck(command, before);
        if (!co_await acknowledging)
            co_return _fail(deviceFailure, u"the device did not confirm the rename"_s);
    } else {
        const bool isClone = label.kind == CliCommand::ItemKind::clone;
        const QList<int> fxids = isClone ? _modules.cloneFxids : _modules.userIrFxids;
        if (const QString problem = _slotProblem(label, fxids); !problem.isEmpty())
            co_return _fail(deviceFailure, problem);
        command = isClone ? Command::cloneRename : Command::irRename;
        shown = slotLabel(label.kind, label.slot);
        const int before = _acks.value(command);
        if (isClone)
            _data.renameSoundclone(label.slot, fxids[label.slot], name);
        else
            _data.renameIR(fxids[label.slot], label.slot, name);
        QCoro::Task<bool> acknowledging = _waitForAck(command, before);
        if (!co_await acknowledging)
            co_return _fail(deviceFailure, u"the device did not confirm the rename"_s);
    }
    _out << shown << u" renamed to \""_s << name << u"\""_s << Qt::endl;
    if (name.toUtf8().size() > keptBytes)
        _err << u"note: the device keeps the first "_s << keptBytes << u" characters of this name"_s
             << Qt::endl;
    co_return done;
}

QCoro::Task<int> CliSession::_delete(CliItemLabel label)
{
    QCoro::Task<bool> fetching = _fetchList(label.kind);
    if (!co_await fetching)
        co_return _fail(deviceFailure, u"the device did not send the list"_s);
    const bool isClone = label.kind == CliCommand::ItemKind::clone;
    const QList<int> fxids = isClone ? _modules.cloneFxids : _modules.userIrFxids;
    if (const QString problem = _slotProblem(label, fxids); !problem.isEmpty())
        co_return _fail(deviceFailure, problem);
    const int command = isClone ? Command::cloneDelete : Command::irDelete;
    const int before = _acks.value(command);
    if (isClone)
        _data.deleteSC({fxids[label.slot]}, {label.slot});
    else
        _data.deleteIR({fxids[label.slot]}, {label.slot});
    QCoro::Task<bool> acknowledging = _waitForAck(command, before);
    if (!co_await acknowledging)
        co_return _fail(deviceFailure, u"the device did not confirm the delete"_s);
    _out << slotLabel(label.kind, label.slot) << u" deleted"_s << Qt::endl;
    co_return done;
}

QCoro::Task<int> CliSession::_reset(QList<CliItemLabel> labels)
{
    QCoro::Task<bool> fetching = _fetchList(CliCommand::ItemKind::preset);
    if (!co_await fetching)
        co_return _fail(deviceFailure, u"the device did not send the list"_s);
    // Every label is checked before the first request goes out: a refused one
    // leaves all presets as they are.
    QList<int> positions;
    QStringList shown;
    for (const CliItemLabel &label : std::as_const(labels)) {
        const int position = _presetPosition(label.presetLabel);
        if (position < 0)
            co_return _fail(deviceFailure, label.presetLabel + u": this device has no such preset"_s);
        if (!_data.factorySource(position))
            co_return _fail(deviceFailure,
                            label.presetLabel
                                + u" is a factory preset: it has no factory content to return to"_s);
        if (!positions.contains(position)) {
            positions.append(position);
            shown.append(label.presetLabel);
        }
    }
    QCoro::Task<bool> resetting = PresetUtils::resetPreset(positions);
    if (!co_await resetting)
        co_return _fail(deviceFailure, u"the device did not confirm the reset"_s);
    for (const QString &label : std::as_const(shown))
        _out << label << u" reset"_s << Qt::endl;
    co_return done;
}
