#pragma once

#include "model/item_kind.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr int slotCount = 5; // clone and IR slots a label may name

// One item as the user names it, parsed once when the command line is read: a
// preset label ("P03", "F01", "A01"; "P3" and "P003" are P03), or a slot
// "clone:03" / "ir:02" (slots 01 to 05, the leading zero optional).
struct CliItemLabel
{
    ItemKind kind = ItemKind::preset;
    QChar letter; // presets: the bank or kind letter, upper case
    int number = 0; // presets: the number as given; slots: 1 to slotCount

    int slot() const { return number - 1; } // clones and IRs: 0-based

    // As the program writes it (ExInt's two-digit numbers): "P03", "clone:03", "ir:02".
    QString text() const;
    static QStringList texts(const QList<CliItemLabel> &labels);

    bool operator==(const CliItemLabel &) const = default;

    // None when the text is neither a preset label nor a slot.
    static std::optional<CliItemLabel> parse(const QString &text);
    // The usage error for a text that parse refuses.
    static QString unknown(const QString &text);
    // The usage error of a verb that names one item and was given none.
    static QString missing(const QString &verb);
};
