#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class AppUiHost;

// The window's side of undo: asks before going on where the device changed
// since or a slot can only be emptied, and shows the outcome as a toast.
namespace HistoryActions {

// Undoes the operation; true when everything it changed was put back.
QCoro::Task<bool> undo(qint64 id);

// The kind of an operation as the window shows it ("Preset import"), translated.
QString kindTitle(const QString &kind);

// After every recorded operation that overwrote something, the success toast on
// screen offers "Undo" for a few seconds.
void offerUndoOnToasts(AppUiHost *host);

} // namespace HistoryActions
