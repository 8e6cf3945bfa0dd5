#pragma once

#include "model/item_kind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What the history keeps of one change to the device, as the store reads and
// writes it. An operation (an import of five presets, a rename, an undo) groups
// one entry per item it changed.

struct HistoryEntry
{
    qint64 id = 0;
    ItemKind item = ItemKind::preset;
    int position = -1; // preset position, or IR / clone slot
    int fxid = -1; // the module id of an IR or clone slot
    QString label; // "P12", "IR 03", "Clone 02"
    QString nameBefore; // empty: an empty slot
    QString nameAfter;
    // False for a rename: the content stayed.
    bool contentChanged = true;
    // Preset payloads (head included), IR blocks or clone records, before and
    // after; an empty slot has known empty content.
    QByteArray before;
    QByteArray after;
    bool beforeKnown = false;
    bool afterKnown = false;
    QString sourceFile; // the file the content came from (path as picked)
    QByteArray sourceBytes; // that file's bytes, when small enough to keep
    // False while the change is planned or sent but not yet known to be held by
    // the device (an operation recorded before it sends, then stopped).
    bool done = true;

    // Not stored: the content before is looked up in the history when it is
    // written (an IR or clone slot's content is known only when this program
    // put it there).
    bool lookUpBefore = false;
};

struct HistoryOperation
{
    qint64 id = 0;
    QDateTime time; // UTC
    QString model; // the model's code ("KTR7")
    QString port; // the port name, which tells the devices apart
    QString firmware;
    QString kind; // one of HistoryKind
    QString what; // a short text: labels, names, the source file
    qint64 undoOf = 0; // the operation an undo put back
    // False for an operation recorded before it sent anything and not finished
    // since (stopped by a crash, kill or power cut): its entries that are not
    // done may or may not have reached the device.
    bool finished = true;
    int entryCount = 0;
    qint64 size = 0; // bytes the operation takes in the store (its contents and texts)
    QList<HistoryEntry> entries; // empty in a listing
};

namespace HistoryKind {
inline constexpr QStringView presetImport = u"preset-import";
inline constexpr QStringView presetReset = u"preset-reset";
inline constexpr QStringView presetRename = u"preset-rename";
inline constexpr QStringView restore = u"restore";
inline constexpr QStringView irImport = u"ir-import";
inline constexpr QStringView irRename = u"ir-rename";
inline constexpr QStringView irDelete = u"ir-delete";
inline constexpr QStringView cloneImport = u"clone-import";
inline constexpr QStringView cloneRename = u"clone-rename";
inline constexpr QStringView cloneDelete = u"clone-delete";
inline constexpr QStringView undo = u"undo";
} // namespace HistoryKind

// The texts the store keeps for an item kind: "preset", "ir", "clone".
QString historyItemText(ItemKind item);
ItemKind historyItemFromText(QStringView text);
// "P12: Night Swell → Lead Tone (lead.prst)"; for an empty slot "(empty)".
QString historyEntryText(const HistoryEntry &entry);
// The operation's short text from its entries: one entry's text, or the labels.
QString historyWhat(const QList<HistoryEntry> &entries);
