#pragma once

#include "history/history_record.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Replacing a used IR or clone slot. The device cannot give back what a slot
// holds, so what was there can be brought back only when this program put it
// there (the history keeps the source file and its content); otherwise an undo
// can only empty the slot. The imports ask before they replace, saying which.
namespace SlotReplace {

// What replacing the slot would lose: the slot, the name it shows and whether
// its content can be brought back.
struct Question
{
    QString label; // "IR 02", "Clone 03"
    QString name; // what the slot shows
    bool restorable = false; // the history holds the content this program put there

    // The question's text, translated.
    QString text() const;
};

// None for an empty slot (nothing is replaced); the slot of the provider's list
// on the connected device otherwise.
QCoro::Task<std::optional<Question>> question(ItemKind item, int slot);

// Asks before a used slot is replaced ("Cancel or OK?"); true to go on. An empty
// slot is not asked about. Without a screen the answer is replaceWithoutHost
// (brevane-cli --force).
QCoro::Task<bool> confirm(ItemKind item, int slot, bool replaceWithoutHost);

} // namespace SlotReplace
