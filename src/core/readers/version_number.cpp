#include "version_number.h"

#include <QStringList>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A part is plain decimal digits: no sign, no spaces, and it must fit an int.
std::optional<int> parsePart(const QString &part)
{
    if (part.isEmpty())
        return std::nullopt;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<VersionNumber> VersionNumber::fromString(const QString &text, QString *error)
{
    auto fail = [error](const QString &message) -> std::optional<VersionNumber> {
        if (error)
            *error = message;
        return std::nullopt;
    };

    QString digits = text;
    digits.remove(u'V');
    const QStringList parts = digits.split(u'.');
    if (parts.size() != 3)
        return fail(u"Invalid version format: "_s + text);

    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto value = parsePart(parts.at(i));
        if (!value)
            return fail(u"Invalid version number \""_s + parts.at(i) + u"\" in "_s + text);
        numbers[i] = *value;
    }
    return VersionNumber {numbers[0], numbers[1], numbers[2]};
}

int VersionNumber::toInt() const
{
    // The numbers are compared as their digits written one after another. Digits
    // beyond the int range still mean a very new version, so they saturate at the
    // largest int rather than wrap; a text that is no number at all (a negative
    // minor or patch set by hand) counts as 0.
    const QString digits = QString::number(major) + QString::number(minor) + QString::number(patch);
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (ok)
        return value;
    const bool negative = digits.startsWith(u'-');
    const QString magnitude = negative ? digits.mid(1) : digits;
    for (QChar c : magnitude) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

QString VersionNumber::toString() const
{
    return u'V' + QString::number(major) + u'.' + QString::number(minor) + u'.'
        + QString::number(patch);
}
