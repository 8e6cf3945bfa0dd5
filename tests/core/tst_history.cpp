// The history of changes through the library stand-in: every kind of operation
// that overwrites the device writes its entry, an undo brings back exactly what
// the device stored before (payload, IR block, clone record, names), and the undo
// of the undo brings the change back. An undo is refused when the device changed
// since, and a slot whose earlier content is unknown is emptied only when that
// is confirmed.
#include "source_tree.h"
#include "test_main.h"

#include "backup_fixture.h"

#include "backup/device_backup.h"
#include "backup/device_restore.h"
#include "clones/tc_helper.h"
#include "controller/global_event_bus.h"
#include "history/history_hooks.h"
#include "history/history_recorder.h"
#include "history/history_undo.h"
#include "irs/import_ir_helper.h"
#include "presets/preset_export.h"
#include "presets/preset_import.h"
#include "presets/preset_reset.h"
#include "presets/preset_utils.h"
#include "readers/byte_order.h"
#include "resource/localizations.h"
#include "test_files.h"
#include "usb_tools/device_events.h"
#include "wav_builder.h"

#include "scripted_ui_host.h"

#include <QDir>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

namespace tst_history {

using namespace Qt::StringLiterals;
using namespace DataFixture;
using namespace WavBuilder;
using Answer = ScriptedUiHost::PromptAnswer;

namespace {

// The port every test connects in init; the history records it with each operation, and the
// refused undo on another device names it in its problem text.
const char *const port = "Cinder Deck";
constexpr int kindClone = 3;
constexpr int kindIr = 4;

// Runs a coroutine task to completion before returning, so each test step can use the result in
// sequence; the task is moved in because QCoro::waitFor takes ownership of it.
template<class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// The operations undoAndRedo covers; target, prepare and run each switch on it, so a new value
// needs a case in all three and a row in undoAndRedo_data.
enum class Op {
    presetImport,
    presetReset,
    presetRename,
    restore,
    irImport,
    irRename,
    irDelete,
    cloneImport,
    cloneRename,
    cloneDelete,
};

} // namespace

} // namespace tst_history
// Registers Op with Qt's meta-type system so QTest data columns and QFETCH can carry it; the macro
// is placed outside the namespace.
Q_DECLARE_METATYPE(tst_history::Op)
namespace tst_history {

// Each test slot runs on a fresh fixture: init connects the port and points the recorder at a
// database in the test's own folder, and cleanup lets pending history writes finish before the
// fixture is torn down.
class TestHistory : public BackupFixture
{
    Q_OBJECT

private:
    DeviceDataProvider &data() { return *_rig->data; }

    // The stored state of one item as the stand-in keeps it: a preset's payload;
    // a slot's emptiness, name and content.
    QByteArray stored(ItemKind item, int position)
    {
        if (item == ItemKind::preset)
            return storedPayload(port, position);
        // Builds one byte string so a single comparison covers emptiness, name and content; for
        // example, a used IR slot named "Room" becomes "used|Room|" followed by its IR block.
        const int kind = item == ItemKind::ir ? kindIr : kindClone;
        const auto [empty, name] = _sim.storedSlot(port, kind, position);
        QByteArray state = (empty ? "empty|" : "used|") + name.toUtf8() + '|';
        // An empty slot's content is not read, so two empty slots with the same name compare
        // equal.
        if (empty)
            return state;
        if (item == ItemKind::ir) {
            // Each value of the IR block is appended as one byte; char(b) keeps only its low eight
            // bits.
            for (const int b : _sim.storedIrBlock(port, position))
                state.append(char(b));
        } else {
            // A 64 KiB buffer for the clone record; cloneRecord returns the number of bytes it
            // wrote, or a negative value when there is no record.
            QByteArray record(64 * 1024, '\0');
            const int n = _sim.cloneRecord(
                port, position, reinterpret_cast<uint8_t *>(record.data()), int32_t(record.size()));
            // A negative count adds nothing, so the state ends at the name; otherwise only the
            // first n bytes are kept, so the buffer's zero padding never enters the comparison.
            state += n < 0 ? QByteArray() : record.first(n);
        }
        return state;
    }

    // Reloads the preset, IR and clone lists in that order; && stops at the first failed fetch and
    // returns false.
    bool refetch()
    {
        return _rig->fetch(DeviceCommand::presetList) && _rig->fetch(DeviceCommand::irList)
            && _rig->fetch(DeviceCommand::cloneList);
    }

    // Waits for the recorder's pending writes and flushes the event bus before listing, so an
    // operation just performed is already present; the tests read first() as the newest operation.
    QList<HistoryOperation> operations()
    {
        HistoryRecorder::instance().waitForWrites();
        flushBus();
        return await(HistoryRecorder::instance().list());
    }

    // The bus is flushed after the undo so the events it posted are handled before the test
    // inspects state.
    HistoryUndoResult undo(qint64 id, HistoryUndoOptions options = {})
    {
        const HistoryUndoResult result = await(HistoryUndo::undo(id, std::move(options)));
        flushBus();
        return result;
    }

    // The sample values depend on seed, so each seed gives different IR content; with i = 0 and
    // seed = 1, 104729 % 20000 = 4729, minus 10000 is -5271, times 100 is -527100. Every value
    // lies between -1000000 and 999900.
    QString irFile(const QString &name, int seed)
    {
        QList<qint64> samples;
        for (int i = 0; i < 700; ++i)
            samples << ((i * 7919 + seed * 104729) % 20000 - 10000) * 100;
        const QString path = _dir->filePath(name);
        // Returns the written path, or an empty string if writing failed.
        return TestFiles::writeFile(
                   path, riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("data", pcm(samples, 3))}))
            ? path
            : QString();
    }

    // An import; replacing a used slot is confirmed.
    bool importIr(int slot, const QString &file)
    {
        if (!HistoryHooks::slotName(ItemKind::ir, slot).isEmpty())
            _ui->promptAnswers << Answer::confirm;
        // The fxid is taken from the slot's index in userIrFxids; QList::value gives 0 for an
        // index outside the list.
        const IRPickerResult picked = ImportIRHelper::readIrFiles({file});
        return await(ImportIRHelper::importPicked(picked, _rig->modules->userIrFxids.value(slot),
                                                  slot))
            .success;
    }

    bool importClone(int slot, const QString &nam)
    {
        if (!HistoryHooks::slotName(ItemKind::clone, slot).isEmpty())
            _ui->promptAnswers << Answer::confirm;
        // The clone model comes from the examples/nam folder of the source tree.
        return await(TcHelper::importFile(_rig->modules->cloneFxids.value(slot), slot,
                                          SourceTree::path(QStringLiteral("examples/nam/")) + nam))
            .success;
    }

    // A preset file of this model: the preset at position, exported.
    QString presetFile(int position)
    {
        // The export goes to an "export" subfolder, which mkpath creates if it is missing.
        const QString folder = _dir->filePath(u"export"_s);
        QDir().mkpath(folder);
        const ExportPresetResult exported = await(PresetUtils::exportPreset(
            {position}, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning, false),
            PresetUtils::warningPrompt(PresetUtils::exportIrWarning, false), folder));
        // value(0) gives an empty string when no file was written, which callers check with
        // isEmpty.
        return exported.writtenFiles.value(0);
    }

    // The item the row's operation changes.
    static std::pair<ItemKind, int> target(Op op)
    {
        // The target is where the before and after states are compared; every IR and clone row
        // uses slot 1, which prepare fills for the rename and delete rows.
        switch (op) {
        case Op::presetImport:
        case Op::presetReset:
        case Op::presetRename:
        case Op::restore:
            // "My Lead": a rename carries ten bytes of a name, and a longer one
            // would come back shortened.
            return {ItemKind::preset, 2};
        case Op::irImport:
        case Op::irRename:
        case Op::irDelete:
            return {ItemKind::ir, 1};
        case Op::cloneImport:
        case Op::cloneRename:
        case Op::cloneDelete:
            return {ItemKind::clone, 1};
        }
        // Reached only for a value outside the enum; it keeps the function from ending without a
        // return.
        return {ItemKind::preset, 0};
    }

    // What the row needs before its operation: content this program put there.
    bool prepare(Op op, QString *backup)
    {
        switch (op) {
        case Op::irRename:
        case Op::irDelete:
            // A rename or delete needs a used slot; filling it through this program first means
            // the history knows what it held, and refetch reloads the lists after the import.
            return importIr(1, irFile(u"First.wav"_s, 1)) && refetch();
        case Op::cloneRename:
        case Op::cloneDelete:
            return importClone(1, u"tiny_linear.nam"_s) && refetch();
        case Op::presetReset:
            // A user preset that differs from its factory content.
            data().renamePreset(2, u"Mine"_s);
            return waitUntil([this] { return _sim.storedPresetName(port, 2) == u"Mine"_s; })
                && refetch();
        case Op::restore: {
            const DeviceBackup::BackupResult result = await(DeviceBackup::backUp(_dir->path()));
            *backup = result.folder;
            _sim.renamePresetOnDevice(port, 2, "Changed");
            return result.success && refetch();
        }
        // Imports need nothing beforehand.
        default:
            return true;
        }
    }

    bool run(Op op, const QString &backup)
    {
        // Two confirmations are queued ahead of time for the prompts an operation may raise before
        // it writes.
        _ui->promptAnswers << Answer::confirm << Answer::confirm;
        switch (op) {
        case Op::presetImport: {
            // Preset 0 is exported and imported onto position 2, so position 2 takes position 0's
            // content.
            const QString file = presetFile(0);
            return !file.isEmpty()
                && await(PresetUtils::importPreset(
                             {file}, {2},
                             PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
                             PresetUtils::warningPrompt(PresetUtils::importIrWarning)))
                       .success;
        }
        case Op::presetReset:
            return await(PresetUtils::resetPreset({2}));
        case Op::presetRename:
            data().renamePreset(2, u"New Name"_s);
            return waitUntil([this] { return _sim.storedPresetName(port, 2) == u"New Name"_s; });
        case Op::restore:
            // Writes back the backup folder prepare made, which undoes its "Changed" rename of
            // preset 2.
            return await(DeviceRestore::restore(backup, {}, false)).success();
        case Op::irImport:
            // A different seed from prepare's First.wav, so the imported content differs.
            return importIr(1, irFile(u"Room.wav"_s, 2));
        case Op::irRename:
            data().renameIR(_rig->modules->userIrFxids.value(1), 1, u"Renamed"_s);
            return waitUntil(
                [this] { return _sim.storedSlot(port, kindIr, 1).second == u"Renamed"_s; });
        case Op::irDelete:
            data().deleteIR({_rig->modules->userIrFxids.value(1)}, {1});
            return waitUntil([this] { return _sim.storedSlot(port, kindIr, 1).first; });
        case Op::cloneImport:
            return importClone(1, u"small_lstm.nam"_s);
        case Op::cloneRename:
            data().renameSoundclone(1, _rig->modules->cloneFxids.value(1), u"Renamed"_s);
            return waitUntil(
                [this] { return _sim.storedSlot(port, kindClone, 1).second == u"Renamed"_s; });
        case Op::cloneDelete:
            data().deleteSC({_rig->modules->cloneFxids.value(1)}, {1});
            return waitUntil([this] { return _sim.storedSlot(port, kindClone, 1).first; });
        }
        // Reached only for a value outside the enum.
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The data fixture is loaded once for all test slots; a failure reports its error text.
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        // English texts are loaded once; the string checks below, such as "IR 01" and the source
        // file names, are written in English.
        ZkLocalizations::load(u"en"_s);
        TcHelper::init();
    }

    void init()
    {
        QVERIFY(setUp());
        // Each test gets its own history database in its temporary folder, so operation counts
        // start from that test's own actions.
        HistoryRecorder::instance().setPath(_dir->filePath(u"history.sqlite"_s));
        QVERIFY(connectModel(port));
    }

    void cleanup()
    {
        // Pending writes finish before the path is cleared and the folder's fixture is torn down.
        HistoryRecorder::instance().waitForWrites();
        HistoryRecorder::instance().setPath({});
        QVERIFY(tearDown());
    }

    // Each row pairs an operation with the kind string its history operation and its recorded
    // signal must carry.
    void undoAndRedo_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("kind");
        QTest::newRow("preset import") << Op::presetImport << u"preset-import"_s;
        QTest::newRow("preset reset") << Op::presetReset << u"preset-reset"_s;
        QTest::newRow("preset rename") << Op::presetRename << u"preset-rename"_s;
        QTest::newRow("restore") << Op::restore << u"restore"_s;
        QTest::newRow("IR import") << Op::irImport << u"ir-import"_s;
        QTest::newRow("IR rename") << Op::irRename << u"ir-rename"_s;
        QTest::newRow("IR delete") << Op::irDelete << u"ir-delete"_s;
        QTest::newRow("clone import") << Op::cloneImport << u"clone-import"_s;
        QTest::newRow("clone rename") << Op::cloneRename << u"clone-rename"_s;
        QTest::newRow("clone delete") << Op::cloneDelete << u"clone-delete"_s;
    }

    void undoAndRedo()
    {
        QFETCH(Op, op);
        QFETCH(QString, kind);
        const auto [item, position] = target(op);
        QString backup;
        QVERIFY(prepare(op, &backup));
        // Counted after prepare, because prepare's own imports and renames add operations of their
        // own.
        const qsizetype recordedBefore = operations().size();
        const QByteArray before = stored(item, position);
        // The spy is attached only after prepare, so it sees just the operation that run records.
        QSignalSpy announced(&HistoryRecorder::instance(), &HistoryRecorder::recorded);

        QVERIFY(run(op, backup));
        QVERIFY(refetch());
        const QByteArray after = stored(item, position);
        // An operation that left the item unchanged would make the undo and redo checks prove
        // nothing.
        QVERIFY(after != before);

        QList<HistoryOperation> recorded = operations();
        QCOMPARE(recorded.size(), recordedBefore + 1);
        // The list is newest first, so first() is the operation run just recorded.
        const HistoryOperation operation = recorded.first();
        QCOMPARE(operation.kind, kind);
        QCOMPARE(announced.size(), 1);
        // The recorded signal carries the operation's id first and its kind second.
        QCOMPARE(announced.first().at(0).toLongLong(), operation.id);
        QCOMPARE(announced.first().at(1).toString(), kind);
        QCOMPARE(operation.port, QString::fromLatin1(port));
        QCOMPARE(operation.model, u"KTR7"_s);
        QVERIFY(!operation.firmware.isEmpty());
        // Every row changes a single item, so its operation holds exactly one entry.
        QCOMPARE(operation.entryCount, 1);

        const HistoryUndoResult undone = undo(operation.id);
        QVERIFY2(undone.success, qPrintable(undone.problems.join(u'\n')));
        // The undo is recorded as a new operation whose id is larger than the one it undid.
        QVERIFY(undone.operation > operation.id);
        QVERIFY(refetch());
        QCOMPARE(stored(item, position), before);

        // The undo is an operation of its own: undoing it is a redo.
        recorded = operations();
        QCOMPARE(recorded.first().id, undone.operation);
        QCOMPARE(recorded.first().kind, u"undo"_s);
        QCOMPARE(recorded.first().undoOf, operation.id);
        // Undoing the undo must bring back the state the operation first produced.
        const HistoryUndoResult redone = undo(undone.operation);
        QVERIFY2(redone.success, qPrintable(redone.problems.join(u'\n')));
        QVERIFY(refetch());
        QCOMPARE(stored(item, position), after);
    }

    // A batch is in the history before its first request; one stopped part way
    // (the program killed, the power cut) shows as unfinished, and its undo puts
    // back what reached the device and leaves the rest alone.
    void aStoppedBatchIsUndoneItemByItem()
    {
        // Positions 2, 3 and 4 give the before payloads, and position 9's payload is the content
        // declared as sent to all three.
        const QList<ZkByteList> now = await(PresetUtils::fetchPresets({2, 3, 4, 9}));
        QCOMPARE(now.size(), 4);
        const ZkByteList sent = now.at(3);
        // The batch declares three entries with their before and after payloads; start records the
        // operation before any request goes out, and waitForWrites puts it on disk.
        HistoryHooks::PresetBatch batch(HistoryKind::restore, {2, 3, 4}, now.first(3),
                                        {sent, sent, sent});
        await(batch.start());
        HistoryRecorder::instance().waitForWrites();
        // Only the second reached the device before the program stopped.
        QVERIFY(await(PresetUtils::sendPresets({sent}, {3})));
        QVERIFY(storedPayload(port, 3) != ByteOrder::toByteArray(now.at(1)));

        const QList<HistoryOperation> recorded = operations();
        QCOMPARE(recorded.size(), 1);
        // The batch was never finished, so the operation stays unfinished while still holding all
        // three entries.
        QVERIFY(!recorded.first().finished);
        QCOMPARE(recorded.first().entryCount, 3);
        const HistoryUndoResult undone = undo(recorded.first().id);
        QVERIFY2(undone.success, qPrintable(undone.problems.join(u'\n')));
        // One entry reached the device and is put back; the two that never did are reported as
        // notes.
        QCOMPARE(undone.notes.size(), 2);
        QCOMPARE(undone.done.size(), 1);
        // Every position ends with its before content, whether it was written back or never
        // touched.
        for (int i = 0; i < 3; ++i)
            QVERIFY(PresetUtils::samePreset(storedPayload(port, 2 + i),
                                            ByteOrder::toByteArray(now.at(i))));
        // The undo itself finished: one entry.
        const HistoryOperation undoOperation = operations().first();
        QVERIFY(undoOperation.finished);
        // The undo wrote back only the one changed entry, so its own operation holds one entry.
        QCOMPARE(undoOperation.entryCount, 1);
    }

    // The name the device keeps is what the list and the history hold; undo
    // puts the whole earlier name back, the preset sent whole when the rename
    // request cannot carry that name ("Night Swell" is eleven bytes).
    void aRenameKeepsWhatTheDeviceKeepsAndItsUndoTheWholeName()
    {
        const QString original = data().presetList().value(4).name;
        QCOMPARE(original, u"Night Swell"_s);
        data().renamePreset(4, u"Big Solo Lead Boost"_s);
        // The list keeps only the first ten characters of the requested name: "Big Solo Lead
        // Boost" becomes "Big Solo L".
        QCOMPARE(data().presetList().value(4).name, u"Big Solo L"_s);
        const QList<HistoryOperation> recorded = operations();
        QCOMPARE(recorded.size(), 1);
        // The history's description ends with the name the device keeps, not the one requested.
        QVERIFY2(recorded.first().what.endsWith(u"→ Big Solo L"_s),
                 qPrintable(recorded.first().what));
        QVERIFY(waitUntil([this] { return _sim.storedPresetName(port, 4) == u"Big Solo L"_s; }));
        const HistoryUndoResult undone = undo(recorded.first().id);
        QVERIFY2(undone.success, qPrintable(undone.problems.join(u'\n')));
        QCOMPARE(_sim.storedPresetName(port, 4), original);
        QVERIFY(refetch());
        QCOMPARE(data().presetList().value(4).name, original);
    }

    void anImportOfSeveralPresetsIsOneOperation()
    {
        // The same exported file is copied under a second name, so the two entries can be told
        // apart by their sourceFile.
        const QString file = presetFile(0);
        QVERIFY(!file.isEmpty());
        const QString second = _dir->filePath(u"second.prst"_s);
        QVERIFY(QFile::copy(file, second));
        const QList<QByteArray> before {storedPayload(port, 6), storedPayload(port, 7)};
        _ui->promptAnswers << Answer::confirm << Answer::confirm;
        QVERIFY(await(PresetUtils::importPreset(
                          {file, second}, {6, 7},
                          PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
                          PresetUtils::warningPrompt(PresetUtils::importIrWarning)))
                    .success);
        const QList<HistoryOperation> recorded = operations();
        QCOMPARE(recorded.size(), 1);
        // Two presets imported in one call make one operation with two entries.
        QCOMPARE(recorded.first().entryCount, 2);
        const std::optional<HistoryOperation> loaded =
            await(HistoryRecorder::instance().load(recorded.first().id));
        QVERIFY(loaded);
        QCOMPARE(loaded->entries.size(), 2);
        // The label counts positions from one: position 6 appears as "P07".
        QCOMPARE(loaded->entries.at(0).label, u"P07"_s);
        QCOMPARE(loaded->entries.at(1).sourceFile, second);
        QCOMPARE(loaded->entries.at(0).before, before.at(0));

        QVERIFY(undo(recorded.first().id).success);
        QCOMPARE(storedPayload(port, 6), before.at(0));
        QCOMPARE(storedPayload(port, 7), before.at(1));
    }

    void aPartlyAcknowledgedImportRecordsWhatTheDeviceHolds_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QList<int>>("recorded");
        // The device stored both presets; the first acknowledgement was lost.
        QTest::newRow("acknowledgement lost") << true << QList<int> {6, 7};
        // The first write never reached the device: only the second changed it.
        QTest::newRow("write lost") << false << QList<int> {7};
    }

    void aPartlyAcknowledgedImportRecordsWhatTheDeviceHolds()
    {
        QFETCH(bool, stored);
        QFETCH(QList<int>, recorded);
        const QString file = presetFile(0);
        QVERIFY(!file.isEmpty());
        const QString second = _dir->filePath(u"second.prst"_s);
        QVERIFY(QFile::copy(file, second));
        // The exported file holds position 0's preset, so this payload is what both targets should
        // hold once written.
        const QByteArray imported = storedPayload(port, 0);
        const QList<QByteArray> before {storedPayload(port, 6), storedPayload(port, 7)};
        // Both targets must differ from the import, or a write to them could not be detected.
        QVERIFY(!PresetUtils::samePreset(before.at(0), imported));
        QVERIFY(!PresetUtils::samePreset(before.at(1), imported));

        // Armed once the two reads of what the import replaces are reported, so
        // that it takes the first write.
        int reports = 0;
        // The handler is tied to context, which the test disconnects once the import returns.
        QObject context;
        const GlobalEventBus::Subscription armed =
            GlobalEventBus::instance().on<ZkMessageSendOverEvent>(
                &context, [&](const ZkMessageSendOverEvent &e) {
                    if (e.command != DeviceCommand::presetTransfer || ++reports != 2)
                        return;
                    // A dropped report means the device stores the write but its acknowledgement
                    // never arrives; a lost request never reaches the device at all.
                    if (stored)
                        _sim.dropSendReport(DeviceCommand::presetTransfer, 1);
                    else
                        _sim.loseRequest(DeviceCommand::presetTransfer, 1);
                });
        _ui->promptAnswers << Answer::confirm << Answer::confirm;
        const int requests = _sim.requestCount(DeviceCommand::presetTransfer);
        // The import must report failure because its first write is never acknowledged.
        QVERIFY(!await(PresetUtils::importPreset(
                           {file, second}, {6, 7},
                           PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
                           PresetUtils::warningPrompt(PresetUtils::importIrWarning)))
                     .success);
        context.disconnect();
        QVERIFY(reports >= 2);
        // Two reads before, two writes, and the two reads back the failure asks for.
        QCOMPARE(_sim.requestCount(DeviceCommand::presetTransfer) - requests, 6);
        QCOMPARE(PresetUtils::samePreset(storedPayload(port, 6), imported), stored);
        QVERIFY(PresetUtils::samePreset(storedPayload(port, 7), imported));

        const QList<HistoryOperation> operations = this->operations();
        QCOMPARE(operations.size(), 1);
        QCOMPARE(operations.first().kind, u"preset-import"_s);
        const std::optional<HistoryOperation> loaded =
            await(HistoryRecorder::instance().load(operations.first().id));
        QVERIFY(loaded);
        QList<int> positions;
        for (const HistoryEntry &entry : loaded->entries) {
            positions << entry.position;
            // Entries are matched to before by position: position 6 compares with before[0],
            // position 7 with before[1].
            QCOMPARE(entry.before, before.at(entry.position - 6));
            QVERIFY(entry.beforeKnown && entry.afterKnown);
            QCOMPARE(entry.sourceFile, entry.position == 6 ? file : second);
        }
        // Only the positions the device actually changed get entries: both when only the
        // acknowledgement was lost, just 7 when the write itself was lost.
        QCOMPARE(positions, recorded);

        // What was recorded is undone.
        QVERIFY(undo(loaded->id).success);
        QCOMPARE(storedPayload(port, 6), before.at(0));
        QCOMPARE(storedPayload(port, 7), before.at(1));
    }

    // Each row gives the operation, the slots it targets and how many entries the history must
    // record; slots 999 and -1 lie outside the fxid lists.
    void aSlotThatDoesNotExistRecordsNothing_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QList<int>>("slots");
        QTest::addColumn<int>("entries");
        QTest::newRow("IR rename past the end") << Op::irRename << QList<int> {999} << 0;
        QTest::newRow("IR rename below 0") << Op::irRename << QList<int> {-1} << 0;
        QTest::newRow("clone rename past the end") << Op::cloneRename << QList<int> {999} << 0;
        QTest::newRow("IR delete past the end") << Op::irDelete << QList<int> {999} << 0;
        QTest::newRow("clone delete below 0") << Op::cloneDelete << QList<int> {-1} << 0;
        QTest::newRow("IR delete, one of two exists") << Op::irDelete << QList<int> {999, 1} << 1;
        QTest::newRow("clone delete, one of two exists")
            << Op::cloneDelete << QList<int> {1, 999} << 1;
    }

    void aSlotThatDoesNotExistRecordsNothing()
    {
        QFETCH(Op, op);
        QFETCH(QList<int>, slots);
        QFETCH(int, entries);
        const qsizetype recordedBefore = operations().size();
        // IR rows take their fxids from the user IR list and clone rows from the clone list.
        const QList<int> &fxids = op == Op::irRename || op == Op::irDelete
            ? _rig->modules->userIrFxids
            : _rig->modules->cloneFxids;
        QList<int> slotFxids;
        for (const int slot : slots)
            slotFxids << fxids.value(slot);
        switch (op) {
        case Op::irRename:
            data().renameIR(slotFxids.first(), slots.first(), u"Ghost"_s);
            break;
        case Op::cloneRename:
            data().renameSoundclone(slots.first(), slotFxids.first(), u"Ghost"_s);
            break;
        case Op::irDelete:
            data().deleteIR(slotFxids, slots);
            break;
        // Only cloneDelete reaches here among this test's rows.
        default:
            data().deleteSC(slotFxids, slots);
            break;
        }
        const QList<HistoryOperation> recorded = operations();
        // An operation is recorded only when at least one slot existed.
        QCOMPARE(recorded.size(), recordedBefore + (entries > 0 ? 1 : 0));
        if (entries > 0) {
            QCOMPARE(recorded.first().entryCount, entries);
            const std::optional<HistoryOperation> loaded =
                await(HistoryRecorder::instance().load(recorded.first().id));
            QVERIFY(loaded);
            // The single entry is slot 1, the existing one, whichever order the slots were given
            // in.
            QCOMPARE(loaded->entries.first().position, 1);
        }
    }

    void refusedWhenTheDeviceChangedSince_data()
    {
        // force goes on without asking; asked sets a confirmChanged callback; answer is what that
        // callback returns.
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answer");
        QTest::newRow("no one to ask") << false << false << false;
        QTest::newRow("asked, declined") << false << true << false;
        QTest::newRow("asked, confirmed") << false << true << true;
        QTest::newRow("forced") << true << false << false;
    }

    void refusedWhenTheDeviceChangedSince()
    {
        QFETCH(bool, force);
        QFETCH(bool, asked);
        QFETCH(bool, answer);
        const QString file = presetFile(0);
        const QByteArray before = storedPayload(port, 4);
        _ui->promptAnswers << Answer::confirm << Answer::confirm;
        QVERIFY(await(PresetUtils::importPreset(
                          {file}, {4}, PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
                          PresetUtils::warningPrompt(PresetUtils::importIrWarning)))
                    .success);
        const qint64 id = operations().first().id;
        // Someone else changes the preset on the device.
        _sim.renamePresetOnDevice(port, 4, "Elsewhere");
        QVERIFY(refetch());
        const QByteArray changed = storedPayload(port, 4);
        // Request count before the undo, to show later that a refused undo only reads.
        const int writes = _sim.requestCount(DeviceCommand::presetTransfer);

        QStringList question;
        HistoryUndoOptions options;
        options.force = force;
        if (asked) {
            // Keeps the lines it was shown and returns the row's answer.
            options.confirmChanged = [&question, answer](QStringList lines) -> QCoro::Task<bool> {
                question = lines;
                co_return answer;
            };
        }
        const HistoryUndoResult result = undo(id, options);
        // The one changed item is reported with the name it now has on the device.
        QCOMPARE(result.changed.size(), 1);
        QVERIFY2(result.changed.first().contains(u"Elsewhere"_s),
                 qPrintable(result.changed.first()));
        // The callback receives exactly the changed lines; without a callback nothing is asked.
        QCOMPARE(question, asked ? result.changed : QStringList());
        // The undo goes on when forced, or when asked and confirmed.
        const bool goesOn = force || (asked && answer);
        QCOMPARE(result.success, goesOn);
        if (goesOn) {
            QCOMPARE(storedPayload(port, 4), before);
        } else {
            QCOMPARE(storedPayload(port, 4), changed);
            // Only the reads of the check went out, no write.
            QCOMPARE(_sim.requestCount(DeviceCommand::presetTransfer), writes + 1);
            // A refused undo records no operation, so the newest is still the import.
            QCOMPARE(operations().first().id, id);
        }
    }

    void aSlotOfUnknownContentIsEmptiedOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }

    void aSlotOfUnknownContentIsEmptiedOnlyWhenConfirmed()
    {
        QFETCH(bool, confirm);
        // The stand-in's first IR slot holds an IR this program never sent.
        QVERIFY(!_sim.storedSlot(port, kindIr, 0).first);
        QVERIFY(importIr(0, irFile(u"Over.wav"_s, 3)));
        QVERIFY(refetch());
        const QByteArray imported = stored(ItemKind::ir, 0);
        const HistoryOperation operation = operations().first();
        const std::optional<HistoryOperation> loaded =
            await(HistoryRecorder::instance().load(operation.id));
        QVERIFY(loaded);
        // The import replaced content the history never saw, so its before state is marked
        // unknown.
        QVERIFY(!loaded->entries.first().beforeKnown);

        HistoryUndoOptions options;
        QStringList asked;
        options.confirmEmpty = [&asked, confirm](QStringList lines) -> QCoro::Task<bool> {
            asked = lines;
            co_return confirm;
        };
        const HistoryUndoResult result = undo(operation.id, options);
        QCOMPARE(asked.size(), 1);
        // The slot is named counting from one: slot 0 appears as "IR 01".
        QVERIFY2(asked.first().contains(u"IR 01"_s), qPrintable(asked.first()));
        QCOMPARE(result.success, confirm);
        QVERIFY(refetch());
        // Only a confirmed undo empties the slot; a declined one leaves the imported content in
        // place.
        if (confirm)
            QVERIFY(_sim.storedSlot(port, kindIr, 0).first);
        else
            QCOMPARE(stored(ItemKind::ir, 0), imported);
    }

    void aSlotRenamedElsewhereHasNoKnownContent()
    {
        // Both the import and the rename go through the program, so the next import's before state
        // stays known.
        QVERIFY(importIr(2, irFile(u"Known.wav"_s, 4)));
        QVERIFY(refetch());
        // A rename of ours keeps the content known.
        data().renameIR(_rig->modules->userIrFxids.value(2), 2, u"Other"_s);
        QVERIFY(
            waitUntil([this] { return _sim.storedSlot(port, kindIr, 2).second == u"Other"_s; }));
        QVERIFY(importIr(2, irFile(u"Next.wav"_s, 5)));
        std::optional<HistoryOperation> loaded =
            await(HistoryRecorder::instance().load(operations().first().id));
        QVERIFY(loaded && loaded->entries.first().beforeKnown);

        {
            // As if another program renamed it: the history cannot know what the
            // slot holds then, and the next import does not claim to.
            const HistoryHooks::Silence quiet;
            // Silence suppresses recording while it is in scope; the braces end it before the next
            // import.
            data().renameIR(_rig->modules->userIrFxids.value(2), 2, u"Foreign"_s);
        }
        QVERIFY(
            waitUntil([this] { return _sim.storedSlot(port, kindIr, 2).second == u"Foreign"_s; }));
        QVERIFY(importIr(2, irFile(u"Last.wav"_s, 6)));
        loaded = await(HistoryRecorder::instance().load(operations().first().id));
        QVERIFY(loaded);
        // The earlier name is read from the device, but the content is marked unknown.
        QCOMPARE(loaded->entries.first().nameBefore, u"Foreign"_s);
        QVERIFY(!loaded->entries.first().beforeKnown);
    }

    void aBackupAddsTheSourceFilesOfTheSlotsInUse()
    {
        const QString wav = irFile(u"Room.wav"_s, 7);
        QVERIFY(importIr(1, wav));
        const QString nam = SourceTree::path(QStringLiteral("examples/nam/tiny_linear.nam"));
        // Source files are named with the slot counted from one: clone slot 2 is "Clone 03", and
        // IR slot 1 becomes "IR 02".
        QVERIFY(importClone(2, u"tiny_linear.nam"_s));
        // A slot filled by this program but renamed elsewhere since is left out.
        QVERIFY(importIr(3, irFile(u"Gone.wav"_s, 8)));
        {
            const HistoryHooks::Silence quiet;
            // Renamed without recording, so its source no longer matches what the history knows,
            // and only two files are expected.
            data().renameIR(_rig->modules->userIrFxids.value(3), 3, u"Foreign"_s);
        }
        QVERIFY(
            waitUntil([this] { return _sim.storedSlot(port, kindIr, 3).second == u"Foreign"_s; }));
        QVERIFY(refetch());
        // Pending history writes finish first, so the backup sees every import.
        HistoryRecorder::instance().waitForWrites();

        const DeviceBackup::BackupResult result =
            await(DeviceBackup::backUp(_dir->filePath(u"b"_s)));
        QVERIFY2(result.success, qPrintable(result.error));
        const QDir sources(result.folder + u"/sources"_s);
        // Each file is copied byte for byte from its original, as the next two comparisons check.
        QCOMPARE(sources.entryList(QDir::Files),
                 QStringList({u"Clone 03 - tiny_linear.nam"_s, u"IR 02 - Room.wav"_s}));
        QCOMPARE(TestFiles::readAll(sources.filePath(u"IR 02 - Room.wav"_s)),
                 TestFiles::readAll(wav));
        QCOMPARE(TestFiles::readAll(sources.filePath(u"Clone 03 - tiny_linear.nam"_s)),
                 TestFiles::readAll(nam));
        // The backup still passes its check and lists.
        QCOMPARE(DeviceBackup::list(_dir->filePath(u"b"_s)).size(), 1);
    }

    void aSourceFileWithALongNameIsKeptShortened()
    {
        // The longest name a file system takes, which the backup's "IR 02 - " would overrun.
        const QString stem(250, u'x');
        QVERIFY(importIr(1, irFile(stem + u".wav"_s, 9)));
        QVERIFY(refetch());
        HistoryRecorder::instance().waitForWrites();
        const DeviceBackup::BackupResult result =
            await(DeviceBackup::backUp(_dir->filePath(u"b"_s)));
        QVERIFY2(result.success, qPrintable(result.error));
        // The long name is shortened rather than skipped: the prefix and ".wav" are kept, and the
        // name stays within 200 UTF-8 bytes.
        QCOMPARE(result.skippedSources, QStringList());
        const QStringList kept = QDir(result.folder + u"/sources"_s).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().startsWith(u"IR 02 - xxx"_s) && kept.first().endsWith(u".wav"_s),
                 qPrintable(kept.first()));
        QVERIFY(kept.first().toUtf8().size() <= 200);
    }

    void anOperationOfAnotherDeviceIsRefused()
    {
        // The rename is recorded on the first port; after connecting a different model, its undo
        // must be refused, with the problem naming the operation's own port.
        data().renamePreset(3, u"Here"_s);
        const qint64 id = operations().first().id;
        QVERIFY(connectModel("Ember Scout"));
        const HistoryUndoResult result = undo(id);
        QVERIFY(!result.success);
        QVERIFY2(result.problems.join(u'\n').contains(u"Cinder Deck"_s),
                 qPrintable(result.problems.join(u'\n')));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestHistory)

} // namespace tst_history

#include "tst_history.moc"
