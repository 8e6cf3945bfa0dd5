#pragma once

#include "cli_command.h"
#include "cli_timeouts.h"

#include "controller/connect_controller.h"
#include "controller/global_event_bus.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"

#include <QHash>
#include <QObject>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <functional>

// One run of the command-line front end: brings the device up as the program
// does (connection, running mode, catalogue and global data), then carries out
// one command. The result is the process exit status.
class CliSession final : public QObject
{
    Q_OBJECT
public:
    enum ExitCode { done = 0, deviceFailure = 1, usageError = 2 };

    CliSession(CliTimeouts::Table timeouts, QTextStream &out, QTextStream &err,
               QObject *parent = nullptr);

    QCoro::Task<int> run(CliCommand command);

private:
    QCoro::Task<bool> _waitUntil(std::function<bool()> condition,
                                 std::chrono::milliseconds timeout);
    QCoro::Task<int> _bringUp(bool acceptUpdater);
    QCoro::Task<bool> _fetchList(CliCommand::ItemKind kind);
    QCoro::Task<bool> _waitForAck(int command, int countBefore);
    int _fail(ExitCode code, const QString &message);

    int _status();
    QString _firmwareText() const; // the version the device reported, or "unknown"
    int _list(CliCommand::ItemKind kind);
    QCoro::Task<int> _rename(CliItemLabel label, QString name);
    QCoro::Task<int> _delete(CliItemLabel label);
    QCoro::Task<int> _reset(QList<CliItemLabel> labels);
    QCoro::Task<int> _importIr(CliItemLabel label, QString path); // cli_import_ir.cpp
    int _presetPosition(const QString &label) const;
    QString _slotProblem(const CliItemLabel &label, const QList<int> &fxids) const;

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
