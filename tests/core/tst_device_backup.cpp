// Backing up the whole device through the library stand-in: the folder, the
// files (what the preset export writes), the manifest, what a failed or
// cancelled backup leaves (nothing), and the listing of backups.
#include "test_main.h"

#include "backup_fixture.h"

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include "backup/backup_check.h"
#include "backup/device_backup.h"
#include "extension/ex_int.h"
#include "presets/preset_export.h"
#include "presets/preset_utils.h"
#include "readers/prst_file.h"
#include "resource/app_identity.h"
#include "test_files.h"
#include "usb_tools/device_models.h"

#include "scripted_ui_host.h"

#include "test_platform.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>


namespace tst_device_backup {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using TestFiles::writeFile;
using namespace DataFixture;

namespace {

// A notice no part of the program handles.
constexpr int unknownNotice = 0x7e;

const char *const ports[] = {"Ember Scout", "Cinder Deck", "TONEKILN", "Veloran 4", "Reef Otter"};

// Blocks on QCoro::waitFor until the task finishes, so a plain test slot can drive the backup
// coroutines while they suspend on the simulated device's answers; the task is taken as an rvalue
// so callers pass the call's result straight in.
template<class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Every entry of a folder, hidden ones included.
QStringList everything(const QString &folder)
{
    // NoDotAndDotDot drops the two navigation entries, while Hidden and System keep dot-prefixed
    // working folders in the list, so an empty result means a backup truly left nothing behind,
    // not even a half-written hidden folder.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

// Only model, port and creation time are set, which is all the listing needs; the time is parsed
// as ISO 8601 with its offset, so values written in different zones still compare by the instant
// they name.
BackupManifest::Manifest manifestAt(const QString &created)
{
    BackupManifest::Manifest m;
    m.model = u"KTR7"_s;
    m.portName = u"Cinder Deck"_s;
    m.created = QDateTime::fromString(created, Qt::ISODate);
    return m;
}

} // namespace

// The members with a leading underscore used below (_fixture, _sim, _rig, _dir, _ui) are not
// declared here and come from BackupFixture; init and cleanup bracket every test with its setUp
// and tearDown.
class TestDeviceBackup : public BackupFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Loaded once for the whole class; on failure QVERIFY2 prints the fixture's own error text.
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    // A failed setUp or tearDown fails the test it belongs to, so a broken rig shows up at once
    // rather than in a later assertion.
    void init() { QVERIFY(setUp()); }
    void cleanup() { QVERIFY(tearDown()); }

    // One row per entry of ports, tagged with the port name, so the whole backup runs once against
    // each simulated device.
    void backsUpEveryPreset_data()
    {
        QTest::addColumn<QString>("port");
        for (const char *port : ports)
            QTest::newRow(port) << QString::fromLatin1(port);
    }

    void backsUpEveryPreset()
    {
        QFETCH(QString, port);
        // Kept for the whole test because many simulator calls below take its constData pointer.
        const QByteArray portBytes = port.toLatin1();
        QVERIFY(connectModel(portBytes.constData()));
        // The preset count as the provider holds it after connecting; every later count and loop
        // is checked against it.
        const int count = int(_rig->data->presetList().size());
        QVERIFY(count > 0);
        // A baseline, so the check below counts only the transfer requests the backup itself
        // sends.
        const int requestsBefore = _sim.requestCount(DeviceCommand::presetTransfer);

        const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path()));
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.presetCount, count);
        // One export request per preset, nothing else.
        QCOMPARE(_sim.requestCount(DeviceCommand::presetTransfer) - requestsBefore, count);
        // The parent holds exactly one entry, the finished folder: no hidden working folder
        // survives a successful run.
        QCOMPARE(everything(_dir->path()), QStringList {QFileInfo(result.folder).fileName()});
        // The name must be the port name, then a date as four, two and two digits, then a time as
        // three dot-separated pairs; escape keeps every character of the port name literal.
        QVERIFY(QRegularExpression(u"^"_s + QRegularExpression::escape(port)
                                   + u" \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d$"_s)
                    .match(QFileInfo(result.folder).fileName())
                    .hasMatch());

        // check reads the folder back against the port; its problems are joined line by line into
        // the failure message.
        const BackupCheck::CheckedBackup checked = BackupCheck::check(result.folder, port);
        QVERIFY2(checked.ok(), qPrintable(checked.problems.join(u'\n')));
        // Dereferenced only after ok() has passed, which the line above ensures.
        const BackupManifest::Manifest &m = *checked.manifest;
        QCOMPARE(m.portName, port);
        QCOMPARE(m.model, ZkDeviceManager::instance().currentModel()->code);
        QCOMPARE(m.firmware, _rig->data->globalModel().firmWareVersion);
        QVERIFY(!m.firmware.isEmpty());
        // The folder name is rebuilt from the port and the manifest's own creation time, so the
        // name and the manifest must agree to the second.
        QCOMPARE(QFileInfo(result.folder).fileName(), DeviceBackup::folderName(port, m.created));
        QCOMPARE(m.presets.size(), count);
        // count + 1: one file per preset plus the manifest, and nothing else.
        QCOMPARE(everything(result.folder).size(), count + 1);
        for (int p = 0; p < count; ++p) {
            QCOMPARE(m.presets[p].position, p);
            QCOMPARE(m.presets[p].label, ExInt::getPresetPrefix(p));
            QCOMPARE(m.presets[p].name, _sim.storedPresetName(portBytes.constData(), p));
            // sliced(headerSize) drops the file header, so what remains must be the payload the
            // simulated device holds at that position.
            QCOMPARE(readAll(result.folder + u'/' + m.presets[p].file).sliced(PrstFile::headerSize),
                     storedPayload(portBytes.constData(), p));
        }
        // slot.slot - 1 because the manifest numbers slots from 1 while the simulator indexes them
        // from 0; names are compared only for used slots.
        for (const BackupManifest::Slot &slot : m.irSlots) {
            const auto [empty, name] =
                _sim.storedSlot(portBytes.constData(), kindIrs, slot.slot - 1);
            QCOMPARE(slot.used, !empty);
            if (slot.used)
                QCOMPARE(slot.name, name);
        }
        QCOMPARE(m.irSlots.size(), _rig->data->irList().size());
        QCOMPARE(m.cloneSlots.size(), _rig->data->soundCloneList().size());
        // For clone slots only the used state is compared, not the name.
        for (const BackupManifest::Slot &slot : m.cloneSlots) {
            const auto [empty, name] =
                _sim.storedSlot(portBytes.constData(), kindClones, slot.slot - 1);
            QCOMPARE(slot.used, !empty);
        }

        // The same bytes under the same names as the preset export writes.
        QTemporaryDir exported;
        // The first and last preset; with a single preset both are 0.
        const QList<int> some {0, count - 1};
        // Two confirmations queued for the two warning prompts handed to exportPreset below, so a
        // prompt never blocks the export.
        _ui->promptAnswers << ScriptedUiHost::PromptAnswer::confirm
                           << ScriptedUiHost::PromptAnswer::confirm;
        const ExportPresetResult exportResult = await(PresetUtils::exportPreset(
            some, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning),
            PresetUtils::warningPrompt(PresetUtils::exportIrWarning), exported.path()));
        QVERIFY(exportResult.success);
        for (const int p : some) {
            // The export writes under the same file name the manifest records, so the lookup by
            // m.presets[p].file must find it.
            const QString path = exported.filePath(m.presets[p].file);
            QVERIFY2(exportResult.writtenFiles.contains(path), qPrintable(path));
            // Whole files are compared here, header included, so backup and export agree byte for
            // byte.
            QCOMPARE(readAll(result.folder + u'/' + m.presets[p].file), readAll(path));
        }
    }

    void listsAreReadThoughOtherNoticesComeBetween()
    {
        QVERIFY(connectModel("Cinder Deck"));
        // Right behind each list the device sends something else: the wait must
        // still see the list's answer.
        QObject context;
        // Held in a named object so the handler stays registered through the wait; &context also
        // ends it when the slot returns.
        const GlobalEventBus::Subscription noise =
            GlobalEventBus::instance().on<ZkMessageNoticeEvent>(
                &context, [](const ZkMessageNoticeEvent &event) {
                    // Without this guard the handler would answer its own notice and fire forever;
                    // only foreign notices trigger one more.
                    if (event.command != unknownNotice)
                        GlobalEventBus::instance().fire(ZkMessageNoticeEvent {unknownNotice, {}});
                });
        // readLists must still succeed although an unhandled notice follows every list answer.
        QVERIFY(await(DeviceBackup::readLists()));
    }

    void aFailedBackupLeavesNothing()
    {
        QVERIFY(connectModel("Cinder Deck"));
        // The simulator drops an answer to a preset transfer, so the backup fails partway through.
        _sim.dropAnswer(DeviceCommand::presetTransfer, 1);
        const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path()));
        QVERIFY(!result.success);
        QVERIFY(!result.error.isEmpty());
        // After a failure the parent is empty: neither a finished nor a hidden working folder
        // remains.
        QCOMPARE(everything(_dir->path()), QStringList());
    }

    void aCancelledBackupLeavesNothing()
    {
        QVERIFY(connectModel("Cinder Deck"));
        // Shared so the progress handler below and the running backup see the same flag.
        const DeviceBackup::CancelFlag cancel = std::make_shared<std::atomic_bool>(false);
        // The count text of the second step, for example "2/100" when the list holds 100 presets.
        const QString second = u"2/"_s + QString::number(_rig->data->presetList().size());
        QObject context;
        // &context as receiver disconnects the handler when the slot returns; the flag is set once
        // progress reaches the second preset.
        connect(_ui.get(), &ScriptedUiHost::progressChanged, &context, [&] {
            if (_ui->progressUpdates.last().countText == second)
                cancel->store(true);
        });
        const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path(), cancel));
        QVERIFY(!result.success);
        QVERIFY(result.cancelled);
        // Progress must have been reported at least three times before the cancellation ended the
        // run.
        QVERIFY(_ui->progressUpdates.size() >= 3);
        // The progress display is closed again after the cancelled run.
        QCOMPARE(_ui->progressOpen, 0);
        QCOMPARE(everything(_dir->path()), QStringList());
    }

    void aStoppedBackupsFolderGoesOnceStale()
    {
        QVERIFY(connectModel("Cinder Deck"));
        // What a killed run leaves: its hidden folder with a file or two in it.
        const QString stale = u".Cinder Deck 2026-01-02 03.04.05.a1b2c3.part"_s;
        // Both are named like a working folder: hidden, with a random suffix and a .part ending.
        const QString fresh = u".Cinder Deck 2026-01-02 03.04.06.d4e5f6.part"_s;
        for (const QString &name : {stale, fresh}) {
            QVERIFY(QDir(_dir->path()).mkpath(name));
            QVERIFY(writeFile(_dir->filePath(name + u"/P01-Clean.prst"_s), "half"));
        }
        // Eleven minutes in the past; only stale gets this time, fresh keeps the current one, so
        // the cleanup's age limit must lie between the two.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-11 * 60);
        QVERIFY(TestPlatform::setModified(_dir->filePath(stale), old));
        // A normal backup run performs the cleanup; it must still succeed.
        const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path()));
        QVERIFY2(result.success, qPrintable(result.error));
        const QStringList left = everything(_dir->path());
        QVERIFY2(!left.contains(stale), qPrintable(left.join(u", "_s)));
        QVERIFY2(left.contains(fresh), qPrintable(left.join(u", "_s)));
    }

    void aBackupNeverReplacesAFolder()
    {
        QVERIFY(connectModel("Cinder Deck"));
        // Folders under every name the backup could take in the next minute.
        const QDateTime now = QDateTime::currentDateTime();
        // s runs from -1 to 59, 61 names, covering the second before now and the whole next
        // minute, so whatever second the backup stamps is already taken.
        for (int s = -1; s < 60; ++s) {
            const QString name = DeviceBackup::folderName(u"Cinder Deck"_s, now.addSecs(s));
            QVERIFY(QDir(_dir->path()).mkpath(name));
            QVERIFY(writeFile(_dir->filePath(name + u"/mine.txt"_s), "keep"));
        }
        const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path()));
        QVERIFY2(result.success, qPrintable(result.error));
        // Instead of reusing a taken name the backup appends " (2)".
        QVERIFY2(result.folder.endsWith(u" (2)"_s), qPrintable(result.folder));
        // chopped(4) removes the four characters of " (2)", giving the taken folder, which must
        // still hold only its own file.
        const QString taken = result.folder.chopped(4);
        QCOMPARE(everything(taken), QStringList {u"mine.txt"_s});
        QCOMPARE(readAll(taken + u"/mine.txt"_s), QByteArray("keep"));
    }

    void listsBackupsNewestFirst()
    {
        const QString parent = _dir->path();
        // Makes a folder under parent and writes the given bytes as its backup.json.
        const auto place = [&](const QString &folder, const QByteArray &manifest) {
            QVERIFY(QDir(parent).mkpath(folder));
            QVERIFY(writeFile(parent + u'/' + folder + u"/backup.json"_s, manifest));
        };
        // Three instants under three different offsets; listing must order them by instant, not by
        // their text.
        place(u"old"_s, BackupManifest::write(manifestAt(u"2026-01-01T10:00:00+01:00"_s)));
        place(u"new"_s, BackupManifest::write(manifestAt(u"2026-06-01T10:00:00+02:00"_s)));
        place(u"middle"_s, BackupManifest::write(manifestAt(u"2026-03-01T10:00:00Z"_s)));
        // A backup stopped halfway, one damaged, a folder of something else.
        place(u".Cinder Deck 2026-07-01 10.00.00.ab12cd.part"_s,
              BackupManifest::write(manifestAt(u"2026-07-01T10:00:00Z"_s)));
        // Truncated JSON: a manifest that cannot be read.
        place(u"damaged"_s, "{\"format\": 1,");
        QVERIFY(QDir(parent).mkpath(u"photos"_s));
        // A backup.json in the parent itself, which is not inside any backup folder.
        QVERIFY(writeFile(parent + u"/backup.json"_s, "{}"));

        QStringList folders;
        for (const DeviceBackup::ListedBackup &backup : DeviceBackup::list(parent))
            folders << QFileInfo(backup.folder).fileName();
        // Only the three intact backups are listed, newest first; the .part folder, the damaged
        // one, the photos folder and the parent's own file are all left out.
        QCOMPARE(folders, QStringList({u"new"_s, u"middle"_s, u"old"_s}));
        // A parent that does not exist gives an empty list rather than an error.
        QCOMPARE(DeviceBackup::list(parent + u"/none"_s).size(), 0);
    }

    void defaultParentIsInTheUserDataFolder()
    {
        // The window's own data folder, whatever the running program is called.
        const QString name = QCoreApplication::applicationName();
        // Name and organization are saved so the identity change below can be undone for later
        // tests.
        const QString organization = QCoreApplication::organizationName();
        // Switches to the program's own identity so that AppDataLocation resolves to the window's
        // data folder.
        setApplicationIdentity();
        const QString windowFolder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Restored before defaultParent is called, so the comparison shows that defaultParent
        // gives the window's folder whatever the running application is named.
        QCoreApplication::setApplicationName(name);
        QCoreApplication::setOrganizationName(organization);
        QCOMPARE(DeviceBackup::defaultParent(), windowFolder + u"/backups"_s);
        QVERIFY(windowFolder.endsWith(u"/Brevane/BrevaneManager"_s));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestDeviceBackup)

} // namespace tst_device_backup

#include "tst_device_backup.moc"
