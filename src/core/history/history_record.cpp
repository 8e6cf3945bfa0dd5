/*
 * Builds the texts the history shows and stores: item kinds to and from their stored words, one
 * entry as its label and names before and after, and an operation's short summary.
 */
#include "history_record.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString shownName(const HistoryEntry &entry, const QString &name)
{
    if (name.isEmpty())
        return entry.item == ItemKind::preset ? u"\"\""_s : u"(empty)"_s;
    return name;
}

} // namespace

QString historyItemText(ItemKind item)
{
    switch (item) {
    case ItemKind::preset:
        return u"preset"_s;
    case ItemKind::ir:
        return u"ir"_s;
    case ItemKind::clone:
        return u"clone"_s;
    }
    return {};
}

ItemKind historyItemFromText(QStringView text)
{
    if (text == u"ir")
        return ItemKind::ir;
    if (text == u"clone")
        return ItemKind::clone;
    // Any other text, including an empty one, reads as a preset.
    return ItemKind::preset;
}

QString historyEntryText(const HistoryEntry &entry)
{
    QString text = entry.label + u": "_s + shownName(entry, entry.nameBefore) + u" → "_s
        + shownName(entry, entry.nameAfter);
    if (!entry.sourceFile.isEmpty())
        text += u" ("_s + QFileInfo(entry.sourceFile).fileName() + u')';
    return text;
}

QString historyWhat(const QList<HistoryEntry> &entries)
{
    if (entries.size() == 1)
        return historyEntryText(entries.first());
    QStringList labels;
    for (const HistoryEntry &entry : entries) {
        // Eight entries give six labels and then "…"; no entries give an empty string.
        if (labels.size() == 6) {
            labels << u"…"_s;
            break;
        }
        labels << entry.label;
    }
    return labels.join(u", "_s);
}
