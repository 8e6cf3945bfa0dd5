#pragma once

#include "history/history_record.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The places where an operation on the device tells the history what it
// replaces and what it puts there: one call per operation kind, made by the
// operation itself (preset import, reset and restore in their workflows; IR and
// clone imports in their helpers; renames and deletes in DeviceDataProvider), so
// the window and brevane-cli record alike. Recording never holds an operation
// up: the write runs on the history's worker.
namespace HistoryHooks {

// While one is alive, the provider's renames and deletes record nothing: their
// caller (an undo) records the whole operation itself. Held only across
// synchronous calls on the UI thread.
class Silence
{
public:
    Silence();
    ~Silence();
    Silence(const Silence &) = delete;
    Silence &operator=(const Silence &) = delete;
    static bool active();
};

// A new operation of the kind on the connected device: the time, its model,
// port name and firmware.
HistoryOperation begin(QStringView kind);
// Writes the operation (its "what" made from its entries) unless it is empty.
void record(HistoryOperation operation);

QString presetLabel(int position);
QString slotLabel(ItemKind item, int slot);
// The name a slot of the provider's list shows; empty for an empty slot.
QString slotName(ItemKind item, int slot);

// ---- presets

// One entry per position: the payload before (when fetched with the export's
// requests just before the write; empty when it did not come, and the entries
// then say the content before is not known) and after.
// sources: the file each came from (may be empty).
void presetsWritten(QStringView kind, const QList<int> &positions, const QList<ZkByteList> &before,
                    const QList<ZkByteList> &after, const QStringList &sources = {});

// A batch of preset writes recorded before its first request, so that a batch
// stopped part way (a crash, kill -9, a power cut) is in the history with every
// target's earlier content (slots: entries of IR and clone slots the same
// operation writes, a restore's): start() writes the operation unfinished (the entries
// as presetsWritten makes them, slots' after the presets'; an after not given
// stays unknown until finish), held() marks entries the device took (indexes
// into positions, then into slots) as the batch goes, finish() keeps those the
// device holds (with their content after where it was not known) and drops the
// rest.
class PresetBatch
{
public:
    PresetBatch(QStringView kind, const QList<int> &positions, const QList<ZkByteList> &before,
                const QList<ZkByteList> &after, const QStringList &sources = {},
                const QList<HistoryEntry> &slots = {});
    QCoro::Task<> start();
    void held(const QList<int> &indexes);
    QCoro::Task<qint64> finish(QList<int> indexes, QList<ZkByteList> afters = {});
    // The operation as planned (an undo sets undoOf on it before start()).
    HistoryOperation &operation() { return _operation; }

private:
    HistoryOperation _operation;
    qint64 _id = 0;
};
void presetRenamed(int position, const QString &before, const QString &after);

// ---- IR and clone slots

void slotRenamed(ItemKind item, int slot, int fxid, const QString &before, const QString &after);
void slotsDeleted(ItemKind item, const QList<int> &slots, const QList<int> &fxids);
// An acknowledged import: the name before and after, the content sent (the IR
// block or the clone record) and the file it came from.
void slotImported(ItemKind item, int slot, int fxid, const QString &before, const QString &after,
                  const QByteArray &content, const QString &sourceFile);
// The entry slotImported records, for an operation that writes more (a restore).
HistoryEntry slotImportEntry(ItemKind item, int slot, int fxid, const QString &before,
                             const QString &after, const QByteArray &content,
                             const QString &sourceFile);

} // namespace HistoryHooks
