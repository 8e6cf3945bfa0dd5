/*
 * Holds the file manage page's action bar and drop decisions as plain functions. It covers which
 * buttons a tab has, whether each works, why not, what a drop of paths does, and the row numbers
 * and tab titles. Each function reads only the tab and a Selection snapshot. disabledReason asks
 * isEnabled first, so it gives text only for a button that does not work. On the clone and IR tabs
 * both depend on selectedFxid, which looks up the first selected position in that tab's module id
 * list.
 */
#include "file_manage_rules.h"

#include "extension/ex_int.h"
#include "presets/preset_import.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace FileManageRules {

namespace {

constexpr const char16_t *iconImport = u"assets/image/ktr3/Nav/dropdown_icon_import.png";
constexpr const char16_t *iconExport = u"assets/image/ktr3/Nav/dropdown_icon_export.png";
constexpr const char16_t *iconRename = u"assets/image/ktr3/Nav/dropdown_icon_rename.png";
constexpr const char16_t *iconReset = u"assets/image/ktr3/Nav/dropdown_icon_reset.png";
constexpr const char16_t *iconDelete = u"assets/image/ktr3/Nav/info_icon_delete.png";

// A slot counts as empty only when the list holds it and marks it so: before
// the device has sent its list, nothing is known to be empty.
template<typename Item> bool isSlotEmpty(const QList<Item> &list, int position)
{
    return position >= 0 && position < list.size() && list.at(position).isEmpty;
}

// Only the first selected position counts. selectSet must not be empty, since first() needs an
// element; isEnabled checks anySelected before reaching this.
bool selectedSlotEmpty(FileManageEnum tab, const Selection &selection)
{
    const int position = selection.selectSet.first();
    return tab == FileManageEnum::soundCloneManage ? isSlotEmpty(selection.soundCloneList, position)
                                                   : isSlotEmpty(selection.irList, position);
}

} // namespace

// The preset tab has export and reset but no delete; the clone and IR tabs share import, rename
// and delete. Reset and delete are the two drawn red.
QList<Button> buttons(FileManageEnum tab)
{
    if (tab == FileManageEnum::presetManage) {
        return {{Action::import, u"Import", iconImport, false},
                {Action::exportPresets, u"Export", iconExport, false},
                {Action::rename, u"Rename", iconRename, false},
                {Action::reset, u"Reset", iconReset, true}};
    }
    return {{Action::import, u"Import", iconImport, false},
            {Action::rename, u"Rename", iconRename, false},
            {Action::remove, u"Delete", iconDelete, true}};
}

// QList::value turns a position past the end into -1. For example, selectSet {3} with only two
// cloneFxids gives -1. Presets have no module id, so that tab always gets -1.
int selectedFxid(FileManageEnum tab, const Selection &selection)
{
    if (tab == FileManageEnum::presetManage || selection.selectSet.isEmpty())
        return -1;
    const QList<int> &fxids =
        tab == FileManageEnum::soundCloneManage ? selection.cloneFxids : selection.userIrFxids;
    return fxids.value(selection.selectSet.first(), -1);
}

bool isEnabled(Action action, FileManageEnum tab, const Selection &selection)
{
    const bool anySelected = !selection.selectSet.isEmpty();
    if (tab == FileManageEnum::presetManage) {
        switch (action) {
        // Import needs no selection, since it picks its own files and places.
        case Action::import:
            return true;
        case Action::exportPresets:
            return anySelected;
        case Action::reset:
            // Reset looks only at resettablePresets, not at how many rows are selected.
            return !selection.resettablePresets.isEmpty();
        case Action::rename:
            // Exactly one: with two selected, rename is off.
            return selection.selectSet.size() == 1;
        case Action::remove:
            // Presets are never deleted from this bar; the tab has no delete button.
            return false;
        }
        // Reached only for a value outside the enum.
        return false;
    }
    // A clone or IR slot is addressed by its module id: without one from the
    // catalogue a request would reach the wrong module, so nothing is offered.
    if (!anySelected || selectedFxid(tab, selection) < 0)
        return false;
    switch (action) {
    case Action::import:
        return true;
    case Action::rename:
    case Action::remove:
        // Import may overwrite an empty or a filled slot; rename and delete need something in it.
        return !selectedSlotEmpty(tab, selection);
    case Action::exportPresets:
    // These two actions are not on the clone and IR bars.
    case Action::reset:
        return false;
    }
    return false;
}

const char16_t *disabledReason(Action action, FileManageEnum tab, const Selection &selection)
{
    if (isEnabled(action, tab, selection))
        return u"";
    if (tab == FileManageEnum::presetManage) {
        // The checks run in the order of isEnabled's conditions, so the reason names the first
        // thing that blocks.
        if (selection.selectSet.isEmpty())
            return u"Select a preset first";
        if (action == Action::rename)
            return u"Select only one preset to rename";
        if (action == Action::reset)
            return u"Factory presets have no factory content to reset to";
        return u"";
    }
    if (selection.selectSet.isEmpty())
        return u"Select a slot first";
    if (selectedFxid(tab, selection) < 0)
        return u"The module list has no entry for this slot yet";
    // The slot is selected and has a module id, so for rename or delete the cause left is an empty
    // slot.
    return u"This slot is empty";
}

Drop dropKind(FileManageEnum tab, const QStringList &paths, bool overRow)
{
    if (paths.isEmpty())
        return Drop::refused;
    // With one path this tests just that path. The comparison ignores case, so "A.WAV" passes for
    // ".wav".
    const auto allEndIn = [&paths](QStringView suffix) {
        return std::all_of(paths.cbegin(), paths.cend(), [suffix](const QString &path) {
            return path.endsWith(suffix, Qt::CaseInsensitive);
        });
    };
    switch (tab) {
    case FileManageEnum::presetManage:
        // The import's own test, so that a drop it would refuse is refused here.
        if (!std::all_of(paths.cbegin(), paths.cend(), PresetUtils::isPresetFileName))
            return Drop::refused;
        // Two .prst files over a row go to the select dialog (presetFiles); only a single file
        // takes the row under it.
        return overRow && paths.size() == 1 ? Drop::presetAtRow : Drop::presetFiles;
    case FileManageEnum::irManage:
        // One .wav off any row, or two .wav files on a row, are refused.
        return overRow && paths.size() == 1 && allEndIn(u".wav") ? Drop::slotFile : Drop::refused;
    case FileManageEnum::soundCloneManage:
        return overRow && paths.size() == 1 && allEndIn(u".nam") ? Drop::slotFile : Drop::refused;
    }
    return Drop::refused;
}

const char16_t *wrongDrop(FileManageEnum tab, const QStringList &paths)
{
    // A .bin anywhere in the drop outranks the tab's own hint.
    if (std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) {
            return path.endsWith(u".bin"_s, Qt::CaseInsensitive);
        }))
        return u"Firmware files go on the firmware update page";
    switch (tab) {
    case FileManageEnum::presetManage:
        return u"Drop .prst preset files here: on the list to choose their places, or one file on "
               u"a preset to replace it";
    case FileManageEnum::irManage:
        return u"Drop one .wav file on an IR slot";
    case FileManageEnum::soundCloneManage:
        return u"Drop one .nam tone model on a clone slot";
    }
    return u"";
}

QString rowNumber(FileManageEnum tab, int position)
{
    // On the clone and IR tabs positions count from zero, so position 4 shows as the fifth row.
    return tab == FileManageEnum::presetManage ? ExInt::getPresetPrefix(position)
                                               : ExInt::toPadLeft2(position + 1);
}

const char16_t *tabTitle(FileManageEnum tab)
{
    switch (tab) {
    case FileManageEnum::presetManage:
        return u"Preset Manage";
    case FileManageEnum::soundCloneManage:
        return u"Clone Manage";
    case FileManageEnum::irManage:
        return u"IR Manage";
    }
    return u"";
}

QList<FileManageEnum> tabs()
{
    return {FileManageEnum::presetManage, FileManageEnum::soundCloneManage,
            FileManageEnum::irManage};
}

} // namespace FileManageRules
