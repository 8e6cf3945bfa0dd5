#pragma once

#include "cli_item_label.h"
#include "cli_timeouts.h"

#include "controller/connect_controller.h"
#include "controller/global_event_bus.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <functional>

class CliCommand;

// One run of the command-line front end: brings the device up as the program
// does (connection, running mode, catalogue and global data) as far as the
// command needs, then runs it. The result is the process exit status. The rest
// of the public face is what the commands' run steps use.
class CliSession final : public QObject
{
    Q_OBJECT
public:
    enum ExitCode { done = 0, deviceFailure = 1, usageError = 2 };

    CliSession(CliTimeouts::Table timeouts, QTextStream &out, QTextStream &err,
               QObject *parent = nullptr);

    QCoro::Task<int> run(CliCommand *command);

    QTextStream &out() { return _out; }
    QTextStream &err() { return _err; }
    const CliTimeouts::Table &timeouts() const { return _timeouts; }
    DeviceDataProvider &data() { return _data; }
    ModuleProvider &modules() { return _modules; }
    ConnectController &connectStep() { return _connector; }

    bool fileManage() const { return _fileManage; }
    bool inUpdater() const { return _updater; } // the device was found running its updater
    bool catalogueOk() const { return _catalogueOk; }
    QString firmwareText() const; // the version the device reported, or "unknown"

    // One JSON object on one line of standard output (the --json of the look-inside verbs).
    void printJson(const QJsonObject &object);

    // Prints "brevane-cli: message" on standard error; returns code.
    int fail(ExitCode code, const QString &message);

    // Waits, polling at CliTimeouts::Table::poll, until condition holds; false
    // once limit has passed.
    QCoro::Task<bool> waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit);

    // Asks the device for the list of kind and waits for it; false, with
    // "the device did not send the list" printed, when it did not come.
    QCoro::Task<bool> fetchList(ItemKind kind);
    // The preset, clone and IR lists, one after the other; false at the first
    // that did not come.
    QCoro::Task<bool> fetchAllLists();
    // Send reports seen so far for a command, and a wait for the next one.
    int acks(int command) const { return _acks.value(command); }
    QCoro::Task<bool> waitForAck(int command, int countBefore);

    // The position of a preset label on the connected device; -1 when it has none.
    int presetPosition(const CliItemLabel &label) const;
    // The module ids of the connected model's clone or IR slots.
    QList<int> slotFxids(ItemKind kind) const;
    // Why a clone or IR slot cannot be renamed or emptied; empty when it can.
    QString slotProblem(const CliItemLabel &label) const;
    // Whether an import may replace what the slot holds: an empty slot, or
    // force (--force). Otherwise prints what would be lost, whether an undo could
    // bring it back and how to go on, and answers false.
    QCoro::Task<bool> mayReplaceSlot(CliItemLabel label, bool force);

private:
    QCoro::Task<int> _bringUp(bool acceptUpdater);
    // With several devices of the family connected, says on standard error which
    // one the command works on and how to choose another.
    void _tellWhichDevice();

    CliTimeouts::Table _timeouts;
    QTextStream &_out;
    QTextStream &_err;

    // Constructed in this order so that the data provider handles each answer
    // before the session looks at it.
    DeviceDataProvider _data;
    ModuleProvider _modules;
    PageProvider _pages;
    ConnectController _connector {nullptr}; // the connection step, as in the window

    bool _connected = false;
    bool _updater = false;
    bool _fileManage = false;
    bool _catalogueDone = false;
    bool _catalogueOk = false;
    int _markersSeen = 0;
    QHash<int, int> _notices; // answers seen per command
    QHash<int, int> _acks; // send reports seen per command

    GlobalEventBus::Subscription _stateEvents;
    GlobalEventBus::Subscription _noticeEvents;
    GlobalEventBus::Subscription _sendOverEvents;
    GlobalEventBus::Subscription _textEvents;
    GlobalEventBus::Subscription _markerEvents;
};
