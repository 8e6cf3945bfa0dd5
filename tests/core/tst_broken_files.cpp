// Broken files through every file workflow against the stand-in: preset import,
// IR import, tone-model import and the firmware update. Each broken file (from
// tests/data/broken, written by scripts/make-broken-files.py, or made here when
// git cannot keep it) must end in a clear message, with nothing sent to the
// device, nothing written into the folder it came from, and the device's stored
// items as they were. The good file of each type goes through the same driver,
// so that the checks of "nothing happened" are shown to see a transfer.
#include "source_tree.h"
#include "test_main.h"

#include "data_fixture.h"

#include "clones/tc_helper.h"
#include "controller/connect_controller.h"
#include "controller/firmware_update_controller.h"
#include "irs/import_ir_helper.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "resource/localizations.h"
#include "test_files.h"
#include "usb_tools/device_commands.h"

#include "scripted_ui_host.h"

#include "test_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

namespace tst_broken_files {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using namespace DataFixture;
using Answer = ScriptedUiHost::PromptAnswer;

namespace {

constexpr const char *cinderDeck = "Cinder Deck";
constexpr int targetPreset = 5;
constexpr int targetSlot = 1; // an empty IR and clone slot of the seeded device
constexpr int allCommands = -1;

const QString presetRefused = u"Import failed, please check file content"_s;
const QString notCompatible = u"The firmware file is not compatible with your device. "_s;
const QString damaged = u"The firmware file is damaged. "_s;
const QString checkPath = u"Please check the file path you want to update and try again. "_s;

// Cases that git cannot keep portably; the test makes them in its folder.
const QString directoryCase = u"directory"_s;
const QString unreadableCase = u"unreadable"_s;
const QString nonUtf8Case = u"non-UTF-8 name"_s;

QString corpus(const QString &name)
{
    return SourceTree::path(QStringLiteral("tests/data/broken/")) + name;
}

// Every entry below a folder: name, type, size and modification time.
QStringList listing(const QString &folder)
{
    QStringList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        out << u"%1 %2 %3 %4"_s.arg(entry.fileName())
                   .arg(entry.isSymLink()   ? u"link"_s
                            : entry.isDir() ? u"dir"_s
                                            : u"file"_s)
                   .arg(entry.size())
                   .arg(entry.lastModified().toMSecsSinceEpoch());
        if (entry.isDir() && !entry.isSymLink())
            out << listing(entry.filePath());
    }
    return out;
}

} // namespace

class TestBrokenFiles : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    Sim &_sim = _fixture.sim;
    std::unique_ptr<Rig> _rig;
    std::unique_ptr<ScriptedUiHost> _ui;
    std::unique_ptr<QTemporaryDir> _dir;
    QByteArray _rawName; // a file the program cannot name, removed by the test

    DeviceDataProvider &data() { return *_rig->data; }

    // What the simulated device keeps, all of it that a file workflow can change.
    struct Stored
    {
        QList<QByteArray> presets;
        QStringList presetNames;
        QList<std::pair<bool, QString>> irSlots;
        QList<QList<int>> irBlocks;
        QList<std::pair<bool, QString>> cloneSlots;
        QList<QByteArray> cloneRecords;
        QList<int> firmware; // major, minor, patch
        int transfers = 0;
        bool operator==(const Stored &) const = default;
    };

    Stored stored() const
    {
        Stored s;
        const int presets = _sim.presetCount(cinderDeck);
        for (int p = 0; p < presets; ++p) {
            QByteArray bytes(64 * 1024, '\0');
            const int n = _sim.presetPayload(
                cinderDeck, p, reinterpret_cast<uint8_t *>(bytes.data()), int32_t(bytes.size()));
            s.presets << bytes.first(qMax(n, 0));
            s.presetNames << _sim.storedPresetName(cinderDeck, p);
        }
        for (int slot = 0; slot < 5; ++slot) {
            s.irSlots << _sim.storedSlot(cinderDeck, kindIrs, slot);
            s.irBlocks << _sim.storedIrBlock(cinderDeck, slot);
            s.cloneSlots << _sim.storedSlot(cinderDeck, kindClones, slot);
            QByteArray record(64 * 1024, '\0');
            const int n =
                _sim.cloneRecord(cinderDeck, slot, reinterpret_cast<uint8_t *>(record.data()),
                                 int32_t(record.size()));
            s.cloneRecords << record.first(qBound(0, n, int(record.size())));
        }
        int32_t major = -1, minor = -1, patch = -1;
        _sim.firmwareVersion(cinderDeck, &major, &minor, &patch);
        s.firmware = {major, minor, patch};
        s.transfers = _sim.firmwareTransferCount(cinderDeck);
        return s;
    }

    // The Cinder Deck with every list read; for firmware files, in its updater.
    bool connectFor(const QString &extension)
    {
        _sim.resetStorage(cinderDeck);
        if (extension == u"bin"_s) {
            _sim.setUpdaterMode(cinderDeck, 1);
            QSignalSpy updater(_rig->connector.get(), &ConnectController::updaterFound);
            return _sim.plug(cinderDeck) == 0 && waitUntil([&] { return updater.size() == 1; })
                && flushBus();
        }
        return _rig->connect(_sim, cinderDeck) && waitUntil([this] {
                   return _rig->modules->userIrFxids.size() == 5
                       && _rig->modules->cloneFxids.size() == 5;
               })
            && _rig->fetch(DeviceCommand::presetList) && _rig->fetch(DeviceCommand::irList)
            && _rig->fetch(DeviceCommand::cloneList) && flushBus();
    }

    // Puts the case's file into the test's folder and gives the path the program
    // is handed (as a file dialog would give it); empty when it cannot be made.
    QString place(const QString &extension, const QString &fileCase)
    {
        const QString good = corpus(u"good."_s + extension);
        if (fileCase == directoryCase) {
            const QString path = _dir->filePath(u"Amp Room."_s + extension);
            return QDir().mkdir(path) ? path : QString();
        }
        if (fileCase == nonUtf8Case) {
            // Linux file names are bytes; these are no UTF-8. The program gets the
            // name as Qt decodes it, as from its file dialog.
            const QByteArray raw =
                QFile::encodeName(_dir->path()) + "/Amp\xff\xfeRoom." + extension.toLatin1();
            const QByteArray bytes = readAll(good);
            _rawName = raw;
            FILE *file = std::fopen(raw.constData(), "wb");
            if (!file || bytes.isEmpty())
                return {};
            const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file)
                == size_t(bytes.size());
            if (std::fclose(file) != 0 || !written)
                return {};
            return QFile::decodeName(raw);
        }
        if (fileCase == unreadableCase) {
            const QString path = _dir->filePath(u"unreadable."_s + extension);
            if (TestPlatform::permissionsStopReading()) {
                if (!QFile::copy(good, path)
                    || !QFile::setPermissions(path, QFileDevice::Permissions()))
                    return {};
            } else if (!QFile::link(u"/proc/self/mem"_s, path)) {
                // Permissions do not stop root: a file that opens but whose every
                // read fails with an I/O error, as on a failing disk.
                return {};
            }
            // The case holds only when the file really cannot be read here.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty())
                return {};
            return path;
        }
        const QString name = fileCase + u'.' + extension;
        const QString path = _dir->filePath(name);
        return QFile::copy(corpus(name), path) ? path : QString();
    }

    // The file through its workflow, as the screens run it; gives the message the
    // user sees.
    QString runWorkflow(const QString &extension, const QString &path)
    {
        _ui->fileAnswers.enqueue({path});
        if (extension == u"prst"_s) {
            QCoro::Task<QStringList> picking = PresetUtils::pickePreset();
            const QStringList files = QCoro::waitFor(picking);
            if (files.isEmpty())
                return _ui->lastToast();
            QCoro::Task<ImportPresetResult> importing = PresetUtils::importPreset(
                files, QList<int>(files.size(), targetPreset),
                PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
                PresetUtils::warningPrompt(PresetUtils::importIrWarning));
            return ZkLocalizations::tr(
                PresetUtils::importOutcome(QCoro::waitFor(importing)).textKey);
        }
        if (extension == u"wav"_s) {
            QCoro::Task<ImportIrResult> importing = ImportIRHelper::importSingleIr(
                _rig->modules->userIrFxids.value(targetSlot), targetSlot);
            return QCoro::waitFor(importing).message;
        }
        if (extension == u"nam"_s) {
            QCoro::Task<ImportTcResult> importing =
                TcHelper::importSingleTc(_rig->modules->cloneFxids.value(targetSlot), targetSlot);
            return QCoro::waitFor(importing).message;
        }
        // "Firmware Update" on the update screen: the device already runs its updater.
        QCoro::Task<bool> updating = _rig->connector->firmwareUpdate()->updateFirmware();
        const bool taken = QCoro::waitFor(updating);
        return taken ? QString() : _ui->lastToast();
    }

    static void addRow(const QString &extension, const QString &fileCase, const QString &message,
                       const QString &typedMessage = {})
    {
        QTest::addRow("%s: %s", qPrintable(extension), qPrintable(fileCase))
            << extension << fileCase << message << typedMessage;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        ZkLocalizations::load(u"en"_s);
        TcHelper::init();
        for (const char *ext : {"prst", "wav", "nam", "bin"})
            QVERIFY2(QFile::exists(corpus(u"good."_s + QLatin1String(ext))),
                     "tests/data/broken is missing: run scripts/make-broken-files.py");
    }

    void init()
    {
        _fixture.init();
        Durations::current().conversionLimit = Durations::ms(600);
        Durations::current().firmwareGate = Durations::ms(80);
        _sim.setNamConversion(4, 2, 0);
        _sim.setFirmwareTimings(60, 120);
        _sim.setNormalWavJunk(0);
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _ui = std::make_unique<ScriptedUiHost>();
        _rig = std::make_unique<Rig>();
        QVERIFY(flushBus());
    }

    void cleanup()
    {
        _rig.reset();
        _ui.reset();
        // Qt cannot reach that name to remove it with the folder.
        if (!_rawName.isEmpty())
            QCOMPARE(::unlink(_rawName.constData()), 0);
        _rawName.clear();
        _dir.reset();
        _sim.setUpdaterMode(cinderDeck, 0);
        _sim.resetStorage(nullptr);
        QVERIFY(_fixture.cleanup());
    }

    void brokenFileChangesNothing_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("fileCase");
        QTest::addColumn<QString>("message"); // %1: the file's name as the program sees it
        QTest::addColumn<QString>("typedMessage"); // firmware: the path typed at "Update Now"

        const QStringList common {u"truncated"_s,   u"zero-length"_s, u"huge-size-field"_s,
                                  u"wrong-magic"_s, directoryCase,    unreadableCase,
                                  nonUtf8Case};

        // What the check of every named path says before anything is opened; %F is
        // the file's whole name. Root reads a file whatever its permissions: its
        // read fails later (see place()).
        const QString folder = u"%F: a folder, not a file"_s;
        const QString missing = u"%F: no such file"_s;
        const QString unreadable = u"%F: cannot be read"_s;
        const bool root = !TestPlatform::permissionsStopReading();
        auto byCheck = [&](const QString &c, const QString &otherwise) {
            if (c == directoryCase)
                return folder;
            if (c == nonUtf8Case)
                return missing;
            if (c == unreadableCase && !root)
                return unreadable;
            return otherwise;
        };
        for (const QString &c : common + QStringList {u"wrong-crc"_s, u"wrong-model"_s})
            addRow(u"prst"_s, c, byCheck(c, presetRefused));
        for (const QString &c : common)
            addRow(u"wav"_s, c,
                   c == unreadableCase ? unreadable : byCheck(c, u"%1 is not a valid IR file"_s));
        for (const QString &c : common + QStringList {u"wrong-structure"_s})
            addRow(u"nam"_s, c, byCheck(c, u"%1 is not a valid nam file"_s));
        for (const QString &c : common + QStringList {u"wrong-crc"_s, u"wrong-model"_s}) {
            // A directory, or a name that the program cannot open, is no file at that path;
            // the library refuses a missing picked file as not compatible.
            // A whole file of another model is not compatible; any other broken one is
            // damaged, whatever it claims to be.
            const bool noFile = c == directoryCase || c == nonUtf8Case;
            const QString refused = c == u"wrong-model"_s ? notCompatible : damaged;
            const QString picked = c == nonUtf8Case ? notCompatible : byCheck(c, refused);
            addRow(u"bin"_s, c, picked, noFile ? checkPath : byCheck(c, refused));
        }
    }

    void brokenFileChangesNothing()
    {
        QFETCH(QString, extension);
        QFETCH(QString, fileCase);
        QFETCH(QString, message);
        QFETCH(QString, typedMessage);

        QVERIFY(connectFor(extension));
        const QString path = place(extension, fileCase);
        QVERIFY2(!path.isEmpty(), "the broken file could not be made");

        const QStringList folderBefore = listing(_dir->path());
        const Stored storedBefore = stored();
        const int requestsBefore = _sim.requestCount(allCommands);
        const QList<PresetListItem> presetsShown = data().presetList();
        const QList<UserIR> irsShown = data().irList();
        const QList<SoundClone> clonesShown = data().soundCloneList();

        // The name as the message gives it: the tone model's without its extension.
        const QString fileName = QFileInfo(path).fileName();
        QString name = fileName;
        if (extension == u"nam"_s)
            name.chop(4);
        message.replace(u"%F"_s, fileName);
        typedMessage.replace(u"%F"_s, fileName);
        QCOMPARE(runWorkflow(extension, path),
                 message.contains(u"%1"_s) ? message.arg(name) : message);
        if (!typedMessage.isEmpty())
            QCOMPARE(FirmwareUpdateController::checkTypedPath(path).message, typedMessage);
        QVERIFY(flushBus());

        QCOMPARE(_sim.requestCount(allCommands), requestsBefore);
        QCOMPARE(_sim.normalWavCount(), 0);
        QCOMPARE(listing(_dir->path()), folderBefore);
        QVERIFY(stored() == storedBefore);
        QCOMPARE(data().presetList(), presetsShown);
        QCOMPARE(data().irList(), irsShown);
        QCOMPARE(data().soundCloneList(), clonesShown);
        QCOMPARE(_ui->prompts.size(), 0);
        QCOMPARE(_ui->progressOpen, 0);
        QCOMPARE(_ui->routes, 0);
    }

    // The good file of each type through the same driver: it reaches the device.
    void goodFileReachesTheDevice_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("command"); // what the device receives
        for (const char *ext : {"prst", "wav", "nam"})
            QTest::addRow("%s", ext)
                << QString::fromLatin1(ext) << u"Import success"_s
                << (QByteArrayView(ext) == "prst"      ? DeviceCommand::presetTransfer
                        : QByteArrayView(ext) == "wav" ? DeviceCommand::irImport
                                                       : DeviceCommand::cloneImport);
        QTest::addRow("bin") << u"bin"_s << QString() << DeviceCommand::firmwareVersion;
    }

    void goodFileReachesTheDevice()
    {
        QFETCH(QString, extension);
        QFETCH(QString, message);
        QFETCH(int, command);

        QVERIFY(connectFor(extension));
        const QString path = _dir->filePath(u"Amp Room."_s + extension);
        QVERIFY(QFile::copy(corpus(u"good."_s + extension), path));
        const Stored before = stored();

        QCOMPARE(runWorkflow(extension, path), message);
        // A preset is read before it is written: the history keeps what it replaces.
        QCOMPARE(_sim.requestCount(command), extension == u"prst"_s ? 2 : 1);
        if (extension == u"bin"_s)
            QVERIFY(waitUntil([&] { return _sim.firmwareTransferCount(cinderDeck) == 1; }));
        QVERIFY(stored() != before);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestBrokenFiles)

} // namespace tst_broken_files

#include "tst_broken_files.moc"
