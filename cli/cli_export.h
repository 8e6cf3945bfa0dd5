#pragma once

#include "utils/preset_utils.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QTextStream;

// What "export" and "import" were asked to do.
struct CliPresetTransfer
{
    QStringList labels; // export: the presets; import: the target locations
    QStringList files; // import
    QString folder; // export: --to
    bool all = false; // export: every preset
    bool skipIr = false; // leave out presets that use a user IR
    bool skipClone = false; // leave out presets that use a sound clone
};

struct CliVerbWords;

// Parses the words after "export": LABEL... --to DIR, or --all --to DIR, and
// the skip options. An error text for the user, or empty.
QString parseCliExport(const CliVerbWords &words, CliPresetTransfer &transfer);

// Exports from the connected device, whose preset list has been read. Prints
// each written path and then the outcome text; 0 only for "Export success".
QCoro::Task<int> runCliExport(CliPresetTransfer transfer, QTextStream *out, QTextStream *err);

// Shared by export and import: the skip options, and the warning actions that
// print the warning and answer from them.
namespace CliPresetOptions {

// Takes --skip-ir or --skip-clone; false for any other word.
bool takeSkipOption(const QString &word, CliPresetTransfer &transfer);

// Labels (as CliItemLabel writes them, each once) of the connected device's
// presets: positions in the order given; an error text for the user when the
// device has no such preset.
QString positionsOf(const QStringList &labels, QList<int> &positions);
// The label of a position on the connected device.
QString labelOf(int position);

// The warning of contentKey printed on err, answered by skip (true: leave the
// presets out, the prompt's "Cancel"; false: carry on without those files, "OK").
PresetUtils::WarningAction warning(QTextStream *err, const char16_t *contentKey, bool skip,
                                   const QString &skipOption);

// Prints the outcome text on out; the exit status: 0 only for success.
int finish(QTextStream *out, const PresetOutcome &outcome);

} // namespace CliPresetOptions
