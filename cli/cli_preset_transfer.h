#pragma once

#include "cli_item_label.h"

#include "presets/preset_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

class CliSession;
class QTextStream;

// What "export" and "import" were asked to do; their shared parts.
struct CliPresetTransfer
{
    QList<CliItemLabel> labels; // export: the presets; import: the target locations
    QStringList files; // import
    QString folder; // export: --to
    bool all = false; // export: every preset
    bool skipIr = false; // leave out presets that use a user IR
    bool skipClone = false; // leave out presets that use a sound clone

    // Takes --skip-ir or --skip-clone; false for any other word.
    bool takeSkipOption(const QString &word);
    QStringList skipOptions() const; // those given, --skip-ir first

    // Parses the preset labels given to verb, each once; the usage error, or empty.
    QString takeLabels(const QString &verb, const QStringList &texts);

    // The positions of the labels on the connected device, in the order given;
    // the error for the user when the device has no such preset.
    QString positionsOn(const CliSession &session, QList<int> &positions) const;

    // The warnings about presets that use a sound clone (cloneKey) or a user IR
    // (irKey), printed on err and answered by the skip options (skipped: leave
    // the presets out, the prompt's "Cancel"; otherwise carry on without those
    // files, "OK").
    struct Warnings
    {
        PresetUtils::WarningAction onClone;
        PresetUtils::WarningAction onIr;
    };
    Warnings warnings(QTextStream *err, const char16_t *cloneKey, const char16_t *irKey) const;

    // Prints the outcome text on out; the exit status: 0 only for success.
    static int finish(QTextStream *out, const PresetOutcome &outcome);
};
