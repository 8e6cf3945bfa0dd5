/*
 * Turns command-line words into item labels and back. parse tries the slot pattern before the
 * preset pattern, so a word such as "ir:2" never reads as a preset. text writes a label as the
 * program does, with its number padded to two digits. unknown and missing give the wording of the
 * usage errors for a refused or absent label.
 */
#include "cli_item_label.h"

#include "extension/ex_int.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString CliItemLabel::text() const
{
    switch (kind) {
    case ItemKind::preset:
        return letter + ExInt::toPadLeft2(number);
    case ItemKind::clone:
        return u"clone:"_s + ExInt::toPadLeft2(number);
    case ItemKind::ir:
        return u"ir:"_s + ExInt::toPadLeft2(number);
    }
    return {};
}

QStringList CliItemLabel::texts(const QList<CliItemLabel> &labels)
{
    QStringList result;
    for (const CliItemLabel &label : labels)
        result.append(label.text());
    return result;
}

std::optional<CliItemLabel> CliItemLabel::parse(const QString &text)
{
    // The slot pattern accepts one digit from 1 to 9, with an optional leading zero. So "ir:7"
    // matches here and is refused below by slotCount, and "clone:10" matches neither pattern.
    static const QRegularExpression slotPattern(u"^(clone|ir):0?([1-9])$"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    // A preset is one letter and one to three digits. "P0" or "A250" passes here, since the number
    // is not checked against any range.
    static const QRegularExpression presetPattern(u"^([A-Za-z])([0-9]{1,3})$"_s);
    const QString trimmed = text.trimmed();
    if (const auto match = slotPattern.match(trimmed); match.hasMatch()) {
        CliItemLabel label;
        label.kind = match.captured(1).compare(u"clone"_s, Qt::CaseInsensitive) == 0
            ? ItemKind::clone
            : ItemKind::ir;
        label.number = match.captured(2).toInt();
        if (label.number > slotCount)
            return std::nullopt;
        return label;
    }
    if (const auto match = presetPattern.match(trimmed); match.hasMatch()) {
        // Labels are a letter and a two-digit number: "p3" and "P003" are P03.
        CliItemLabel label;
        // The letter is stored upper case, so "p3" and "P003" parse to equal labels under the
        // defaulted operator==.
        label.letter = match.captured(1).at(0).toUpper();
        label.number = match.captured(2).toInt();
        return label;
    }
    return std::nullopt;
}

QString CliItemLabel::unknown(const QString &text)
{
    return u"unknown label \""_s + text + u"\""_s
        + u" (presets: P01, F01, A01...; slots: clone:01..clone:05, ir:01..ir:05)"_s;
}

QString CliItemLabel::missing(const QString &verb)
{
    return verb + u": which item? Give a label such as P03 or ir:02"_s;
}
