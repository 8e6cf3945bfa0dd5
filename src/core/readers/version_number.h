#pragma once

#include <QString>

#include <optional>

// A release firmware version text ("V1.1.0") as three numbers.
struct VersionNumber
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    // Every "V" removed, split at "."; exactly three decimal parts. Otherwise none,
    // and *error (when given) tells why, e.g. "Invalid version format: V1.1".
    static std::optional<VersionNumber> fromString(const QString &text, QString *error = nullptr);

    // The three numbers written one after another: V1.1.0 -> 110, V1.12.3 -> 1123.
    int toInt() const;
    // "V1.1.0"
    QString toString() const;
};
