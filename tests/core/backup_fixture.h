// Shared by the backup and restore tests: a fresh program against a freshly
// seeded model with its preset, IR and clone lists read, as a backup needs.
#pragma once

#include "data_fixture.h"

#include "readers/prst_file.h"

#include "scripted_ui_host.h"

#include <QTemporaryDir>

#include <memory>

class BackupFixture : public QObject
{
protected:
    SimTestFixture _fixture;
    SimControl &_sim = _fixture.sim;
    std::unique_ptr<DataFixture::Rig> _rig;
    std::unique_ptr<ScriptedUiHost> _ui;
    std::unique_ptr<QTemporaryDir> _dir; // where the backups go

    // init: shortened durations, a scripted window, an empty folder.
    bool setUp()
    {
        _fixture.init();
        _ui = std::make_unique<ScriptedUiHost>();
        _dir = std::make_unique<QTemporaryDir>();
        return _dir->isValid();
    }

    // cleanup
    bool tearDown()
    {
        _rig.reset();
        _ui.reset();
        _dir.reset();
        return _fixture.cleanup();
    }

    bool connectModel(const char *port)
    {
        _rig.reset();
        _sim.reset();
        _rig = std::make_unique<DataFixture::Rig>();
        return _rig->connect(_sim, port)
            && DataFixture::waitUntil([this] { return !_rig->modules->userIrFxids.isEmpty(); })
            && _rig->fetch(DeviceCommand::presetList) && _rig->fetch(DeviceCommand::irList)
            && _rig->fetch(DeviceCommand::cloneList);
    }

    // The payload the model stores at a position; empty when it has none.
    QByteArray storedPayload(const char *port, int position)
    {
        QByteArray bytes(PrstFile::maxPayloadSize, '\0');
        const int n = _sim.presetPayload(port, position, reinterpret_cast<uint8_t *>(bytes.data()),
                                         int32_t(bytes.size()));
        return n < 0 ? QByteArray() : bytes.first(n);
    }
};
