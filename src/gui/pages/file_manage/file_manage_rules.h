#pragma once

#include "model/ir_model.h"
#include "model/sound_clone_model.h"
#include "provider/file_manage_enum.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the action bar of each tab offers and when each button works. Plain
// functions of the lists and the selection, so that they can be tested
// without a screen.
namespace FileManageRules {

enum class Action { import, exportPresets, rename, reset, remove };

struct Button
{
    Action action;
    const char16_t *label; // English key
    const char16_t *icon; // asset path
    bool destructive; // drawn red
};

// The buttons of a tab, in bar order.
QList<Button> buttons(FileManageEnum tab);

// The state of the device's lists that the rules look at.
struct Selection
{
    QList<int> selectSet;
    QList<SoundClone> soundCloneList;
    QList<UserIR> irList;
    // Module ids of the clone and IR slots, by position.
    QList<int> cloneFxids;
    QList<int> userIrFxids;
    // The selected presets that a reset can return to factory content.
    QList<int> resettablePresets;
};

bool isEnabled(Action action, FileManageEnum tab, const Selection &selection);
// Why a button does not work now (an English key); empty while it works.
const char16_t *disabledReason(Action action, FileManageEnum tab, const Selection &selection);

// The module id of the selected clone or IR slot; -1 when the catalogue has none
// for it (or nothing is selected).
int selectedFxid(FileManageEnum tab, const Selection &selection);

// What a drop of files does on a tab: the import select dialog with the .prst
// files (anywhere on the preset list), one .prst file straight to the row under
// it, one .wav or .nam file into the IR or clone slot under it; anything else
// is refused with the text of wrongDrop.
enum class Drop { refused, presetFiles, presetAtRow, slotFile };
Drop dropKind(FileManageEnum tab, const QStringList &paths, bool overRow);
// What goes where (an English key), for a refused drop of the paths.
const char16_t *wrongDrop(FileManageEnum tab, const QStringList &paths);

// The number shown at the start of a row: the preset label (P01, A01...) on the
// preset tab, the position plus one in two digits (01..05) on the others.
QString rowNumber(FileManageEnum tab, int position);

// The tab's title key ("Preset Manage", "Clone Manage", "IR Manage").
const char16_t *tabTitle(FileManageEnum tab);
// The tabs in display order.
QList<FileManageEnum> tabs();

} // namespace FileManageRules
