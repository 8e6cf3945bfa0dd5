#pragma once

#include "history/history_record.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// How an undo may go on where the device no longer holds what the operation
// left, or where a slot's earlier content is unknown (the slot can only be
// emptied): force goes on without asking; otherwise the question is asked (the
// window) or, with no one to ask (brevane-cli), the undo is refused.
struct HistoryUndoOptions
{
    using Question = std::function<QCoro::Task<bool>(QStringList lines)>;
    bool force = false;
    Question confirmChanged; // lines: what changed since
    Question confirmEmpty; // lines: the slots that would be emptied
};

struct HistoryUndoResult
{
    bool success = false; // everything the operation changed was put back
    qint64 operation = 0; // the undo's own operation (undoing it is a redo)
    QString label; // "#12 preset-import: P01, P02" of the operation undone
    QStringList changed; // one line per item that changed since the operation,
                         // and per change since that the history could not record
    QStringList emptied; // slots emptied because their earlier content is unknown
    QStringList problems; // why the undo was refused or what failed
    QStringList done; // one line per item put back
    QStringList notes; // what the undo passed over: items a stopped operation left as they were
};

// Undo of an operation of the history through the device's ordinary requests:
// a preset payload imported at its position, a name renamed back, an IR block
// or clone record sent again, a slot emptied. The caller has read the preset, IR
// and clone lists. The undo is recorded as an operation of its own, before it
// sends anything. An operation that was stopped before it finished is undone
// item by item: an item that still holds what it held before is left alone.
namespace HistoryUndo {

QCoro::Task<HistoryUndoResult> undo(qint64 id, HistoryUndoOptions options);

// Why the entry cannot be put back (translated), empty when it can: a preset
// whose content was not read, or a slot that now shows nameNow (empty: empty)
// whose earlier content this program does not know.
QString entryBlock(const HistoryEntry &entry, const QString &nameNow);
// The reasons an operation cannot be undone while the device holds what it
// left; the operation may be loaded with or without its contents.
QStringList blocks(const HistoryOperation &operation);
// The newest operation made on the connected device; 0 when there is none.
QCoro::Task<qint64> latest();

} // namespace HistoryUndo
