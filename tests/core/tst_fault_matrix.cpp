// Bad moments during every workflow, on every model: the cable pulled, every
// acknowledgement lost, garbled answers, a device that restarts, and an updater
// that objects to the offered firmware version (the firmware update only). Each cell
// must end in its documented outcome (docs/fault-matrix.md), leave no overlay or
// progress dialog open, keep no subscription of the workflow alive, and after a
// replug (or with the fault gone) the program must work with the device again.
#include "source_tree.h"
#include "test_main.h"

#include "data_fixture.h"

#include "clones/tc_helper.h"
#include "irs/import_ir_helper.h"
#include "presets/preset_export.h"
#include "presets/preset_import.h"
#include "presets/preset_reset.h"
#include "presets/preset_utils.h"
#include "resource/localizations.h"
#include "test_files.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_models.h"

#include "scripted_ui_host.h"
#include "wav_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace tst_fault_matrix {

using namespace Qt::StringLiterals;
using namespace DataFixture;
using namespace WavBuilder;
namespace Command = DeviceCommand;

namespace {

enum class Fault { unplug, dropAcknowledgements, garbleAnswers, restart, objection };
enum class Flow {
    exportPresets,
    importPresets,
    reset,
    importIr,
    importClone,
    firmware,
    factoryReset
};

const char *const models[] = {"Ember Scout", "Cinder Deck", "TONEKILN", "Veloran 4", "Reef Otter"};

struct FlowInfo
{
    Flow flow;
    const char *name;
    QList<int> requests; // what the program sends: their acknowledgements are dropped
    QList<int> answers; // what the device answers: garbled
};

// The first request of a workflow is the one the cable is pulled on; the
// firmware update and the factory reset lose the device while it works on its own.
const FlowInfo flows[] = {
    {Flow::exportPresets, "export", {Command::presetTransfer}, {Command::presetTransfer}},
    {Flow::importPresets, "import", {Command::presetTransfer}, {Command::dataChanged}},
    {Flow::reset,
     "reset",
     {Command::presetReset, Command::presetResetKro9},
     {Command::dataChanged, Command::presetList}},
    {Flow::importIr, "IR import", {Command::irImport}, {Command::dataChanged, Command::irList}},
    {Flow::importClone,
     "tone-model import",
     {Command::cloneImport},
     {Command::dataChanged, Command::cloneList}},
    {Flow::firmware,
     "firmware update",
     {Command::firmwareVersion},
     {Command::runningMode, Command::firmwareVersion}},
    {Flow::factoryReset, "factory reset", {}, {Command::factoryResetState}},
};

const std::pair<Fault, const char *> faults[] = {
    {Fault::unplug, "unplug"},
    {Fault::dropAcknowledgements, "no acknowledgements"},
    {Fault::garbleAnswers, "garbled answers"},
    {Fault::restart, "restart"},
    {Fault::objection, "objection"},
};

// Only the firmware update offers a version the updater could object to.
bool applies(Flow flow, Fault fault)
{
    return fault != Fault::objection || flow == Flow::firmware;
}

// What a cell ends in: the text its toast (or outcome record) carries.
QString expectedOutcome(Flow flow, Fault fault)
{
    const bool gone = fault == Fault::unplug || fault == Fault::restart;
    switch (flow) {
    case Flow::exportPresets:
        // Payloads are answers, not acknowledgements; a garbled one has no check
        // of its own and is written as it came (an import checks the file).
        return gone ? u"Export fail"_s : u"Export success"_s;
    case Flow::importPresets:
        // Only the change notice after it is garbled. A restart comes with the
        // import's first request, the read of what the preset replaces (kept in the
        // history); the write then goes to the device that is back.
        return fault == Fault::garbleAnswers || fault == Fault::restart ? u"Import success"_s
                                                                        : u"Import fail"_s;
    case Flow::reset:
        return fault == Fault::garbleAnswers ? u"Reset success"_s : u"Reset fail"_s;
    case Flow::importIr:
    case Flow::importClone:
        return fault == Fault::garbleAnswers ? u"Import success"_s : u"Import fail"_s;
    case Flow::firmware:
        if (gone)
            return u"not connected"_s;
        if (fault == Fault::objection)
            return u"The device objected to this firmware version; nothing was transferred. "
                   u"The device stays in its updater: switch it off and on again to start the "
                   u"firmware it has, or update it with a newer file."_s;
        // A lost report of the offer is no objection. Garbled answers are no
        // objection either, but the garbled mode answer of the device back from
        // its transfer reads as its updater: a replug sets that right.
        return fault == Fault::dropAcknowledgements ? u"updated"_s : u"taken for its updater"_s;
    case Flow::factoryReset:
        return u"ended"_s;
    }
    return {};
}

QString exampleFirmware(const QString &code)
{
    const QDir dir(SourceTree::path(QStringLiteral("examples/firmware")));
    const QStringList found =
        dir.entryList({code.toLower() + u"-*-newer.bin"_s}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

} // namespace

} // namespace tst_fault_matrix
Q_DECLARE_METATYPE(tst_fault_matrix::Flow)
Q_DECLARE_METATYPE(tst_fault_matrix::Fault)
namespace tst_fault_matrix {

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    Sim &_sim = _fixture.sim;
    std::unique_ptr<Rig> _rig;
    std::unique_ptr<ScriptedUiHost> _ui;
    QTemporaryDir _files;
    QObject _context;
    QByteArray _port;
    QString _firmwareFile; // of the firmware cells
    int _connectedEvents = 0; // the program saw the device in its normal firmware
    int _updaterAnswers = 0; // ...or in its updater
    GlobalEventBus::Subscription _states;

    DeviceDataProvider &data() { return *_rig->data; }
    const char *port() const { return _port.constData(); }

    bool connected() const
    {
        return _rig->connector->status() == ConnectionStatus::connected
            && !_rig->data->globalModel().firmWareVersion.isEmpty();
    }

    // A fresh program against a freshly seeded model with its lists and
    // catalogue read; file management offered on every model.
    bool connectModel(bool fileManagement)
    {
        _rig.reset();
        _sim.reset(); // also the stand-in's timings
        _sim.setNamConversion(4, 2, 0);
        _sim.setFirmwareTimings(40, 400); // the cable goes well within the transfer
        _sim.resetStorage(port());
        if (fileManagement && _port == "Ember Scout")
            _sim.setFirmwareVersion(port(), 1, 1, 0, 1);
        _rig = std::make_unique<Rig>();
        QObject::connect(_rig->connector.get(), &ConnectController::updaterFound, &_context,
                         [this] { ++_updaterAnswers; });
        return _rig->connect(_sim, port())
            && waitUntil([this] { return !_rig->modules->cloneFxids.isEmpty(); })
            && _rig->fetch(Command::presetList) && _rig->fetch(Command::irList)
            && _rig->fetch(Command::cloneList);
    }

    int subscriptions() const
    {
        const auto &bus = GlobalEventBus::instance();
        return bus.subscriberCount<ZkMessageNoticeEvent>()
            + bus.subscriberCount<ZkMessageSendOverEvent>()
            + bus.subscriberCount<ZkMessageProcessEvent>()
            + bus.subscriberCount<ZkDeviceStateChangeEvent>() + bus.subscriberCount<QString>();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = _files.filePath(name);
        return TestFiles::writeFile(path, bytes) ? path : QString();
    }

    // A short 24-bit 44.1 kHz mono IR, taken as it is.
    QString irFile()
    {
        QList<qint64> samples;
        for (int i = 0; i < 600; ++i)
            samples << ((i * 7919) % 20000 - 10000) * 100;
        return writeFile(u"Room.wav"_s,
                         riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("data", pcm(samples, 3))}));
    }

    // A preset file of this model, exported while nothing fails.
    QString presetFile()
    {
        const QString folder = _files.filePath(u"presets"_s);
        if (!QDir().mkpath(folder))
            return {};
        QCoro::Task<ExportPresetResult> exporting = PresetUtils::exportPreset(
            {0}, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning, false),
            PresetUtils::warningPrompt(PresetUtils::exportIrWarning, false), folder);
        return QCoro::waitFor(exporting).writtenFiles.value(0);
    }

    // Turns the fault on before the workflow starts. The cable goes, or the device
    // restarts, when the device receives the workflow's first request.
    void armFault(Fault fault, const FlowInfo &info)
    {
        if (fault == Fault::unplug || fault == Fault::restart) {
            if (!info.requests.isEmpty() && info.flow != Flow::firmware)
                _sim.pullOnRequest(info.requests.first(), fault == Fault::unplug ? 1 : 2);
        } else if (fault == Fault::dropAcknowledgements) {
            for (const int command : info.requests)
                _sim.dropSendReport(command, -1);
        } else if (fault == Fault::garbleAnswers) {
            for (const int command : info.answers)
                _sim.setFaultyAnswer(command, 2);
        } else if (fault == Fault::objection) {
            _sim.setFirmwareObjection(port(), 1);
        }
    }

    // For what the device does without a request (a transfer, a factory reset).
    void pullCable(Fault fault)
    {
        if (fault != Fault::unplug && fault != Fault::restart)
            return;
        _sim.unplug(port());
        if (fault == Fault::restart) {
            // Back as soon as the program has seen it go.
            QVERIFY(waitUntil(
                [this] { return _rig->connector->status() == ConnectionStatus::notConnected; }));
            _sim.plug(port());
        }
    }

    void clearFaults(const FlowInfo &info)
    {
        for (const int command : info.requests)
            _sim.dropSendReport(command, 0);
        for (const int command : info.answers)
            _sim.setFaultyAnswer(command, 0);
        if (!info.requests.isEmpty())
            _sim.pullOnRequest(info.requests.first(), 0);
        _sim.setFirmwareObjection(port(), 0);
    }

    template<class T> static T finish(QCoro::Task<T> &task) { return QCoro::waitFor(task); }

    // Runs one workflow with the fault; its outcome text.
    QString run(const FlowInfo &info, Fault fault)
    {
        switch (info.flow) {
        case Flow::exportPresets: {
            armFault(fault, info);
            QTemporaryDir to(_files.filePath(u"to-XXXXXX"_s));
            QCoro::Task<ExportPresetResult> task = PresetUtils::exportPreset(
                {0, 1}, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning, true),
                PresetUtils::warningPrompt(PresetUtils::exportIrWarning, true), to.path());
            const ExportPresetResult result = finish(task);
            return PresetUtils::exportOutcome(result).textKey;
        }
        case Flow::importPresets: {
            const QString file = presetFile();
            if (file.isEmpty())
                return u"no preset file"_s;
            armFault(fault, info);
            QCoro::Task<ImportPresetResult> task = PresetUtils::importPreset(
                {file}, {3}, PresetUtils::warningPrompt(PresetUtils::importCloneWarning, true),
                PresetUtils::warningPrompt(PresetUtils::importIrWarning, true));
            const ImportPresetResult result = finish(task);
            return PresetUtils::importOutcome(result).textKey;
        }
        case Flow::reset: {
            armFault(fault, info);
            QCoro::Task<bool> task = PresetUtils::resetPreset({1, 2});
            return finish(task) ? u"Reset success"_s : u"Reset fail"_s;
        }
        case Flow::importIr: {
            const IRPickerResult picked = ImportIRHelper::readIrFiles({irFile()});
            armFault(fault, info);
            QCoro::Task<ImportIrResult> task =
                ImportIRHelper::importPicked(picked, _rig->modules->userIrFxids.value(1), 1);
            return finish(task).message;
        }
        case Flow::importClone: {
            armFault(fault, info);
            QCoro::Task<ImportTcResult> task = TcHelper::importFile(
                _rig->modules->cloneFxids.value(1), 1,
                SourceTree::path(QStringLiteral("examples/nam/tiny_linear.nam")));
            return finish(task).message;
        }
        case Flow::firmware:
            return runFirmware(info, fault);
        case Flow::factoryReset: {
            armFault(fault, info);
            _sim.startFactoryReset(port());
            // A garbled start may never be seen as one; the rest is.
            waitUntil([this] { return data().factoryResetting(); }, 300);
            pullCable(fault);
            if (fault != Fault::unplug && fault != Fault::restart)
                _sim.endFactoryReset(port());
            return waitUntil([this] { return !data().factoryResetting(); }) ? u"ended"_s
                                                                            : u"still resetting"_s;
        }
        }
        return {};
    }

    QString runFirmware(const FlowInfo &info, Fault fault)
    {
        const DeviceModel *model = DeviceModels::byPortName(QString::fromLatin1(_port));
        const QString file = exampleFirmware(model ? model->code : QString());
        _firmwareFile = file;
        if (file.isEmpty() || !FirmwareUpdateController::checkTypedPath(file).ok)
            return u"no firmware file"_s;
        bool started = false;
        QString refusal;
        bool dialogClosed = false;
        QObject context;
        FirmwareUpdateController *firmware = _rig->connector->firmwareUpdate();
        QObject::connect(firmware, &FirmwareUpdateController::transferStarted, &context,
                         [&started] { started = true; });
        QObject::connect(firmware, &FirmwareUpdateController::dismissLoadingRequested, &context,
                         [&dialogClosed] { dialogClosed = true; });
        QObject::connect(firmware, &FirmwareUpdateController::firmwareRefused, &context,
                         [&refusal](const QString &message) { refusal = message; });
        armFault(fault, info);
        if (!FirmwareUpdateController::updateNow(file))
            return u"no device"_s;
        const bool offered = waitUntil([&] { return started || !refusal.isEmpty(); });
        if (!offered)
            return u"not offered"_s;
        if (!refusal.isEmpty()) {
            // Refused in the updater: the loading dialog of "Update Now" must go.
            if (!dialogClosed)
                return u"refused, loading dialog left open"_s;
            return _sim.firmwareTransferCount(port()) == 0 ? refusal : u"transferred"_s;
        }
        pullCable(fault);
        if (fault == Fault::unplug || fault == Fault::restart) {
            const bool atZero =
                waitUntil([this] { return _rig->connector->firmwareUpdate()->progress() == 0; });
            return atZero ? u"not connected"_s : u"progress kept"_s;
        }
        // Back from the transfer: in its normal firmware, or (its mode answer
        // garbled) taken for its updater.
        const int updaters = _updaterAnswers;
        const int connects = _connectedEvents;
        waitUntil([&] { return _connectedEvents > connects || _updaterAnswers > updaters; });
        if (_connectedEvents > connects)
            return u"updated"_s;
        return _updaterAnswers > updaters ? u"taken for its updater"_s : u"not back"_s;
    }

    // The cable out and in again; true once the device answered its mode question.
    bool replug()
    {
        _sim.unplug(port());
        if (!waitUntil([] { return !ZkDeviceManager::instance().getCurrentDevice(); }))
            return false;
        const int updaters = _updaterAnswers;
        const int connects = _connectedEvents;
        _sim.plug(port());
        return waitUntil([&] { return _connectedEvents > connects || _updaterAnswers > updaters; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        QVERIFY(_files.isValid());
        ZkLocalizations::load(u"en"_s);
        TcHelper::init();
        _states = GlobalEventBus::instance().on<ZkDeviceStateChangeEvent>(
            &_context, [this](const ZkDeviceStateChangeEvent &e) {
                if (e.status == ConnectionStatus::connected)
                    ++_connectedEvents;
            });
    }

    void init()
    {
        _fixture.init();
        Durations::current().conversionLimit = Durations::ms(600);
        _ui = std::make_unique<ScriptedUiHost>();
    }

    void cleanup()
    {
        _rig.reset();
        _ui.reset();
        _sim.resetStorage(nullptr);
        QVERIFY(_fixture.cleanup());
    }

    void everyWorkflowSurvivesEveryFault_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("flowIndex");
        QTest::addColumn<Fault>("fault");
        for (const char *model : models) {
            for (int f = 0; f < int(std::size(flows)); ++f) {
                for (const auto &[fault, faultName] : faults) {
                    if (!applies(flows[f].flow, fault))
                        continue;
                    QTest::addRow("%s, %s, %s", model, flows[f].name, faultName)
                        << QByteArray(model) << f << fault;
                }
            }
        }
    }

    void everyWorkflowSurvivesEveryFault()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, flowIndex);
        QFETCH(Fault, fault);
        const FlowInfo &info = flows[flowIndex];
        _port = model;
        QVERIFY(connectModel(info.flow != Flow::firmware));
        QVERIFY(flushBus());
        const int subscribed = subscriptions();

        const QString outcome = run(info, fault);
        QCOMPARE(outcome, expectedOutcome(info.flow, fault));

        // Nothing left on screen, nothing left listening.
        QVERIFY(flushBus());
        waitUntil([this] { return _ui->routes == 0; });
        QCOMPARE(_ui->routes, 0);
        QCOMPARE(_ui->progressOpen, 0);

        // The fault goes, the cable goes out and in again: the device works again.
        clearFaults(info);
        const int updaters = _updaterAnswers;
        QVERIFY(replug());
        if (_updaterAnswers > updaters) {
            // Back in the updater that the transfer was cut from: the update
            // screen's "Firmware Update" finishes it.
            QCOMPARE(info.flow, Flow::firmware);
            const QString before = data().globalModel().firmWareVersion;
            const int connects = _connectedEvents;
            QVERIFY(_rig->connector->firmwareUpdate()->updateFirmwareWithFile(_firmwareFile));
            QVERIFY(waitUntil([&] { return _connectedEvents > connects; }));
            QVERIFY(waitUntil([&] {
                return !data().globalModel().firmWareVersion.isEmpty()
                    && data().globalModel().firmWareVersion != before;
            }));
        }
        QVERIFY(waitUntil([this] { return connected(); }));
        QVERIFY(flushBus());
        QCOMPARE(subscriptions(), subscribed);
        QVERIFY(_rig->fetch(Command::presetList));
        QVERIFY(!data().presetList().isEmpty());
        data().renamePreset(0, u"After"_s);
        QVERIFY(waitUntil([this] { return _sim.storedPresetName(port(), 0) == u"After"_s; }));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestFaultMatrix)

} // namespace tst_fault_matrix

#include "tst_fault_matrix.moc"
