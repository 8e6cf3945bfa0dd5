#pragma once

#include "presets/preset_reset.h"
#include "provider/file_manage_enum.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class DeviceDataProvider;

// The workflows the file manage page starts on the items themselves (the
// transfers to and from files are in file_manage_transfers.h). Each takes what
// it needs by value when it starts and runs to its end on its own, even when
// the page goes away meanwhile: the busy overlay is closed and the toast is
// shown all the same.
namespace FileManageActions {

// The one toast that ends a workflow: the success toast, or the warning toast.
void showOutcome(const QString &message, bool success);

// The presets a prompt names: up to five labels ("P04, P05, P09"), else none.
QString namedPresets(const QList<int> &positions);
// "P04 My Lead": how a list of results names a preset.
QString presetTitle(int position);

// The input dialog with the item's name; "OK" renames the item.
QCoro::Task<> rename(FileManageEnum tab, QPointer<DeviceDataProvider> data, int position, int fxid);
// The delete prompt; "OK" empties the slot and shows "Delete success".
QCoro::Task<> remove(FileManageEnum tab, QPointer<DeviceDataProvider> data, int position, int fxid);
// The reset prompt; "OK" resets the plan's presets behind the busy overlay. The
// toast names the presets the plan leaves out. hidden: how many of the plan's
// presets a search hides; the prompt says so.
QCoro::Task<> reset(PresetUtils::PresetResetPlan plan, int hidden = 0);
QCoro::Task<> runReset(PresetUtils::PresetResetPlan plan);

} // namespace FileManageActions
