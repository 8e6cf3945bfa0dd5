// Restoring a backup through the library stand-in: only the presets whose
// content differs are sent, a damaged backup sends nothing, a dry run changes
// nothing, --only keeps to its labels, and a preset whose acknowledgement is
// lost is listed as failed and restored by a second run.
#include "test_main.h"

#include "backup_fixture.h"

#include "backup/device_backup.h"
#include "backup/device_restore.h"
#include "history/history_recorder.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "readers/prst_file.h"
#include "test_files.h"

#include "scripted_ui_host.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace tst_device_restore {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using TestFiles::writeFile;
using namespace DataFixture;
using Answer = ScriptedUiHost::PromptAnswer;

namespace {

// Port names of the five models; roundTrip runs once per name, while the other tests use Cinder
// Deck alone.
const char *const ports[] = {"Ember Scout", "Cinder Deck", "TONEKILN", "Veloran 4", "Reef Otter"};

// Blocks until the coroutine finishes and returns its value; QCoro::waitFor runs an event loop
// meanwhile, so bus deliveries and device replies still get through.
template<class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Keeps the failures in their order, so a QCOMPARE against a list of labels also checks which
// preset failed first.
QStringList labelsOf(const QList<DeviceRestore::Failure> &failures)
{
    QStringList labels;
    for (const DeviceRestore::Failure &failure : failures)
        labels << failure.label;
    return labels;
}

} // namespace

// Each test backs up the connected model, changes presets on the device, and then restores,
// comparing stored payloads and request counts read from _sim before and after.
class TestDeviceRestore : public BackupFixture
{
    Q_OBJECT

private:
    // Port name of the model under test, set by backUp and passed to every _sim call.
    QByteArray _port;
    QString _backup; // the folder of the backup the test made first
    // Manifest of that backup; its presets list is indexed by the same position the device uses,
    // which storedContent and backupContent rely on.
    BackupManifest::Manifest _manifest;

    // The stored payload after its preset number.
    QByteArray storedContent(int position)
    {
        const QByteArray payload = storedPayload(_port.constData(), position);
        // A payload shorter than the four-byte prefix gives an empty array rather than slicing
        // past the end.
        return payload.size() < 4 ? QByteArray() : payload.sliced(4);
    }

    // The backup file's content for that position, with the file header and the same four-byte
    // prefix skipped so it compares byte for byte with storedContent; a file that is too short
    // gives an empty array.
    QByteArray backupContent(int position)
    {
        const QByteArray file = readAll(_backup + u'/' + _manifest.presets[position].file);
        return file.size() < PrstFile::headerSize + 4 ? QByteArray()
                                                      : file.sliced(PrstFile::headerSize + 4);
    }

    // Connects the model and backs it up.
    bool backUp(const char *port)
    {
        _port = port;
        if (!connectModel(port))
            return false;
        const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path()));
        if (!result.success)
            return false;
        _backup = result.folder;
        const QList<DeviceBackup::ListedBackup> listed = DeviceBackup::list(_dir->path());
        // Exactly one backup must be listed, so the manifest taken is the one just written.
        if (listed.size() != 1)
            return false;
        _manifest = listed.first().manifest;
        return true;
    }

    // Renames two presets on the device and imports the first preset into a third.
    void changeThree()
    {
        // Positions 1 and 3 get new names directly on the device, so their payloads differ from
        // the backup.
        _sim.renamePresetOnDevice(_port.constData(), 1, "Renamed One");
        _sim.renamePresetOnDevice(_port.constData(), 3, "Renamed Two");
        // Two confirmations are queued for prompts the import may raise; position 2 then receives
        // the backup's preset 0.
        _ui->promptAnswers << Answer::confirm << Answer::confirm;
        const ImportPresetResult imported = await(
            PresetUtils::importPreset({_backup + u'/' + _manifest.presets[0].file}, {2},
                                      PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
                                      PresetUtils::warningPrompt(PresetUtils::importIrWarning)));
        QVERIFY(imported.success);
        // Refetched so that the program's preset list matches the device again before any restore.
        QVERIFY(_rig->fetch(DeviceCommand::presetList));
        // Every test that calls this starts from exactly three differing presets, positions 1 to
        // 3, while position 0 and the rest still match the backup.
        for (const int p : {1, 2, 3})
            QVERIFY2(storedContent(p) != backupContent(p), qPrintable(QString::number(p)));
    }

    int writesSince(int before)
    {
        // Counts presetTransfer requests, which cover reads of a preset as well as writes: with N
        // presets, a restore that writes three gives N + 3.
        return _sim.requestCount(DeviceCommand::presetTransfer) - before;
    }

    // An empty only list means every preset in the backup; with dryRun true the result lists
    // changes and nothing is written.
    DeviceRestore::RestoreResult restore(const QStringList &only = {}, bool dryRun = false)
    {
        return await(DeviceRestore::restore(_backup, only, dryRun));
    }

private Q_SLOTS:
    // Loads the fixture's data once for all tests and prints its error if that fails.
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    void init() { QVERIFY(setUp()); }
    void cleanup() { QVERIFY(tearDown()); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("port");
        for (const char *port : ports)
            QTest::newRow(port) << QByteArray(port);
    }

    void roundTrip()
    {
        QFETCH(QByteArray, port);
        QVERIFY(backUp(port.constData()));
        changeThree();
        const int count = int(_manifest.presets.size());
        const int before = _sim.requestCount(DeviceCommand::presetTransfer);

        const DeviceRestore::RestoreResult result = restore();
        QVERIFY2(result.success(), qPrintable(result.problems.join(u'\n')));
        // Restored labels come in manifest order, and only the three changed presets appear.
        QCOMPARE(result.restored,
                 QStringList({_manifest.presets[1].label, _manifest.presets[2].label,
                              _manifest.presets[3].label}));
        QCOMPARE(result.unchanged.size(), count - 3);
        // One export request per preset, then exactly the three writes.
        QCOMPARE(writesSince(before), count + 3);
        // After the restore, every position, changed or not, holds the backup's content.
        for (int p = 0; p < count; ++p)
            QCOMPARE(storedContent(p), backupContent(p));
        // The program's own list shows the restored name at position 3 without a refetch here.
        QCOMPARE(_rig->data->presetList()[3].name, _manifest.presets[3].name);

        // The same backup again: nothing differs, nothing is sent.
        const int again = _sim.requestCount(DeviceCommand::presetTransfer);
        const DeviceRestore::RestoreResult second = restore();
        QVERIFY(second.success());
        QCOMPARE(second.restored, QStringList());
        QCOMPARE(second.unchanged.size(), count);
        // With N presets, that is N reads and no writes.
        QCOMPARE(writesSince(again), count);
    }

    // Each row pairs a way of damaging the backup with text that must appear among the refusal's
    // problems.
    void damagedBackupSendsNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a changed byte") << u"byte"_s << u"its sha256 is not the one"_s;
        QTest::newRow("a missing file") << u"missing"_s << u"no such file"_s;
        QTest::newRow("another model") << u"model"_s << u"cannot go into \"Cinder Deck\""_s;
        QTest::newRow("not JSON") << u"json"_s << u"backup.json: not JSON"_s;
        QTest::newRow("an unknown --only label") << u"only"_s << u"P77: no such preset"_s;
        // Four link rows share this text; the manifest row expects it after the backup.json
        // prefix.
        const QString link = u"a symbolic link; a backup holds its own files"_s;
        QTest::newRow("a preset file linked to one outside") << u"link"_s << link;
        QTest::newRow("a preset file linked to one inside") << u"link inside"_s << link;
        QTest::newRow("a dangling link") << u"dangling"_s << link;
        QTest::newRow("the manifest linked") << u"manifest link"_s << u"backup.json: "_s + link;
        QTest::newRow("a folder in a file's place") << u"folder"_s << u"a folder, not a file"_s;
    }

    void damagedBackupSendsNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, problem);
        QVERIFY(backUp("Cinder Deck"));
        changeThree();
        const QString manifestPath = _backup + u"/backup.json"_s;
        // The file of position 1, which most damage rows spoil.
        const QString second = _backup + u'/' + _manifest.presets[1].file;
        QStringList only;
        if (damage == u"byte"_s) {
            QByteArray bytes = readAll(second);
            // Flipping one bit keeps the file's size but changes its digest, so the manifest's
            // sha256 no longer matches.
            bytes[30] = char(bytes.at(30) ^ 0x40);
            QVERIFY(writeFile(second, bytes));
        } else if (damage == u"missing"_s) {
            QVERIFY(QFile::remove(second));
        } else if (damage == u"model"_s) {
            BackupManifest::Manifest m = _manifest;
            // The manifest now names a model and port other than the connected Cinder Deck.
            m.model = u"KCB4"_s;
            m.portName = u"TONEKILN"_s;
            QVERIFY(writeFile(manifestPath, BackupManifest::write(m)));
        } else if (damage == u"json"_s) {
            // Cutting off the last five bytes leaves JSON that cannot be parsed.
            QVERIFY(writeFile(manifestPath, readAll(manifestPath).chopped(5)));
        } else if (damage.contains(u"link"_s) || damage == u"dangling"_s || damage == u"folder"_s) {
            // The same bytes elsewhere: only the link itself is wrong.
            const bool manifest = damage == u"manifest link"_s;
            const QString target = manifest ? manifestPath : second;
            // The inside case points at position 2's file, which already exists in the backup, so
            // nothing is copied for it.
            const QString elsewhere = damage == u"link inside"_s
                ? _backup + u'/' + _manifest.presets[2].file
                : _dir->filePath(u"elsewhere"_s);
            if (damage != u"link inside"_s)
                QVERIFY(QFile::copy(target, elsewhere));
            QVERIFY(QFile::remove(target));
            // With the target removed, its place is taken by a link to a file that does not exist,
            // by a folder, or by a link to the copy.
            if (damage == u"dangling"_s)
                QVERIFY(QFile::link(_dir->filePath(u"gone.prst"_s), target));
            else if (damage == u"folder"_s)
                QVERIFY(QDir().mkdir(target));
            else
                QVERIFY(QFile::link(elsewhere, target));
        } else {
            // One known and one unknown label: the unknown one alone must refuse the whole run.
            only = QStringList {u"P02"_s, u"P77"_s};
        }
        // -1 counts requests of any command, so the later check proves that not even the
        // comparison reads went out.
        const int before = _sim.requestCount(-1);
        const QByteArray storedBefore = storedContent(1);
        const DeviceRestore::RestoreResult result = restore(only);
        QVERIFY(result.refused());
        QVERIFY2(result.problems.join(u'\n').contains(problem),
                 qPrintable(result.problems.join(u'\n')));
        if (damage.contains(u"link"_s) || damage == u"dangling"_s || damage == u"folder"_s) {
            // The problem names the file.
            const QString named = damage == u"manifest link"_s ? manifestPath : second;
            QVERIFY2(result.problems.join(u'\n').contains(named + u": "_s),
                     qPrintable(result.problems.join(u'\n')));
        }
        // Pending bus deliveries are flushed first, so a late request would already be counted.
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(-1), before);
        // The changed preset keeps its change: the device holds what it held.
        QVERIFY(!storedBefore.isEmpty());
        QCOMPARE(storedContent(1), storedBefore);
    }

    void dryRunChangesNothing()
    {
        QVERIFY(backUp("Cinder Deck"));
        changeThree();
        const QByteArray renamed = storedContent(1);
        const int before = _sim.requestCount(DeviceCommand::presetTransfer);
        const DeviceRestore::RestoreResult result = restore({}, true);
        QVERIFY(result.success());
        // changes[0] is position 1, still named Renamed One on the device; changes[1] is position
        // 2, which carries preset 0's name after the import.
        QCOMPARE(result.changes.size(), 3);
        QCOMPARE(result.changes[0].label, _manifest.presets[1].label);
        QCOMPARE(result.changes[0].currentName, u"Renamed One"_s);
        QCOMPARE(result.changes[0].backupName, _manifest.presets[1].name);
        QCOMPARE(result.changes[1].currentName, _manifest.presets[0].name);
        QCOMPARE(result.changes[1].backupName, _manifest.presets[2].name);
        QCOMPARE(result.restored, QStringList());
        // Only reads happen, one per preset, and no writes.
        QCOMPARE(writesSince(before), int(_manifest.presets.size()));
        QCOMPARE(storedContent(1), renamed);
    }

    void onlySendsThoseLabels()
    {
        QVERIFY(backUp("Cinder Deck"));
        changeThree();
        const QByteArray other = storedContent(3);
        const int before = _sim.requestCount(DeviceCommand::presetTransfer);
        // Position 1 differs and position 0 does not; position 3 differs too but is not listed.
        const DeviceRestore::RestoreResult result =
            restore({_manifest.presets[1].label, _manifest.presets[0].label});
        QVERIFY(result.success());
        QCOMPARE(result.restored, QStringList {_manifest.presets[1].label});
        QCOMPARE(result.unchanged, QStringList {_manifest.presets[0].label});
        // Two reads for the two listed labels plus one write for position 1; unlisted presets are
        // not even read.
        QCOMPARE(writesSince(before), 2 + 1);
        QCOMPARE(storedContent(1), backupContent(1));
        QCOMPARE(storedContent(3), other);
    }

    void aLostWriteFailsThatPresetAlone_data()
    {
        QTest::addColumn<bool>("stored");
        // The device stored the preset but its acknowledgement was dropped: the
        // second run finds it there and sends nothing.
        QTest::newRow("dropped acknowledgement") << true;
        // The write never reached the device: the second run sends it.
        QTest::newRow("lost write") << false;
    }

    void aLostWriteFailsThatPresetAlone()
    {
        QFETCH(bool, stored);
        QTemporaryDir history;
        QVERIFY(history.isValid());
        // History goes to a temporary SQLite file so that the restore's recorded entries can be
        // read back.
        HistoryRecorder::instance().setPath(history.filePath(u"history.sqlite"_s));
        // On any exit, including a failed QVERIFY, pending history writes finish before the path
        // is cleared, so later tests record nothing there.
        const auto noHistory = qScopeGuard([] {
            HistoryRecorder::instance().waitForWrites();
            HistoryRecorder::instance().setPath({});
        });
        QVERIFY(backUp("Cinder Deck"));
        changeThree();
        // Armed when the first write is about to go, after the device's presets came.
        QObject context;
        // Progress reading 1/3 marks the first of the three writes, and the fault armed at that
        // moment hits position 1's write.
        connect(_ui.get(), &ScriptedUiHost::progressChanged, &context, [&] {
            if (_ui->progressUpdates.last().countText != u"1/3"_s)
                return;
            if (stored)
                _sim.dropSendReport(DeviceCommand::presetTransfer, 1);
            else
                _sim.loseRequest(DeviceCommand::presetTransfer, 1);
        });
        const DeviceRestore::RestoreResult result = restore();
        context.disconnect();
        // One failed preset makes the whole result unsuccessful, yet positions 2 and 3 are still
        // written after it.
        QVERIFY(!result.success());
        QCOMPARE(labelsOf(result.failed), QStringList {_manifest.presets[1].label});
        QCOMPARE(result.failed.first().reason, u"the device did not acknowledge it"_s);
        QCOMPARE(result.restored,
                 QStringList({_manifest.presets[2].label, _manifest.presets[3].label}));
        // Position 1 holds the backup's content only in the dropped-acknowledgement row.
        QCOMPARE(storedContent(1) == backupContent(1), stored);
        // The history holds what the device holds, acknowledged or not, so an
        // undo can take it back.
        HistoryRecorder::instance().waitForWrites();
        // The first listed operation is taken to be this restore, and its kind must say so.
        const QList<HistoryOperation> operations =
            QCoro::waitFor(HistoryRecorder::instance().list());
        QVERIFY(!operations.isEmpty());
        const std::optional<HistoryOperation> restored =
            QCoro::waitFor(HistoryRecorder::instance().load(operations.first().id));
        QVERIFY(restored);
        QCOMPARE(restored->kind, HistoryKind::restore.toString());
        QStringList recorded;
        for (const HistoryEntry &entry : restored->entries)
            recorded << entry.label;
        // Positions 2 and 3 are always recorded; position 1 only when the device stored it.
        QStringList expected {_manifest.presets[2].label, _manifest.presets[3].label};
        if (stored)
            expected.prepend(_manifest.presets[1].label);
        QCOMPARE(recorded, expected);

        const int before = _sim.requestCount(DeviceCommand::presetTransfer);
        // In the stored row, the read of position 1 finds no difference, giving one transfer;
        // otherwise a read and a write give two.
        const DeviceRestore::RestoreResult again = restore({_manifest.presets[1].label});
        QVERIFY(again.success());
        QCOMPARE(again.restored, stored ? QStringList() : QStringList {_manifest.presets[1].label});
        QCOMPARE(writesSince(before), stored ? 1 : 2);
        // Both rows end with every position matching the backup.
        for (int p = 0; p < _manifest.presets.size(); ++p)
            QCOMPARE(storedContent(p), backupContent(p));
    }

    void slotNamesThatDifferAreReported()
    {
        QVERIFY(backUp("Cinder Deck"));
        // The manifest is edited so that IR slot 0 claims to be in use under a name the device
        // does not have.
        BackupManifest::Manifest m = _manifest;
        QVERIFY(!m.irSlots.isEmpty());
        m.irSlots[0].used = true;
        m.irSlots[0].name = u"Gone Room"_s;
        QVERIFY(writeFile(_backup + u"/backup.json"_s, BackupManifest::write(m)));
        const int before = _sim.requestCount(-1);
        const DeviceRestore::RestoreResult result = restore();
        QVERIFY(result.success());
        // Exactly one difference, reported as IR slot 1 for index 0.
        QCOMPARE(result.slotDifferences.size(), 1);
        QCOMPARE(result.slotDifferences[0].kind, u"IR"_s);
        QCOMPARE(result.slotDifferences[0].slot, 1);
        QCOMPARE(result.slotDifferences[0].backupName, u"Gone Room"_s);
        // Slot differences are only reported: the requests of any command are exactly the preset
        // reads.
        QCOMPARE(_sim.requestCount(-1) - before, int(m.presets.size()));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestDeviceRestore)

} // namespace tst_device_restore

#include "tst_device_restore.moc"
