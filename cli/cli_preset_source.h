#pragma once

#include "cli_item_label.h"

#include "look_inside/preset_chain.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class CliSession;

// A preset named on the command line of show and diff: a preset label of the
// connected device ("P03") or a .prst file (a word that is no preset label;
// "./P03" names a file called P03).
struct CliPresetSource
{
    std::optional<CliItemLabel> label; // set: a preset of the device
    QString path; // otherwise: a .prst file, checked when the command line is read

    QString text() const { return label ? label->text() : path; }

    // The source of a word, or the usage error (a file that cannot be read).
    static std::optional<CliPresetSource> parse(const QString &verb, const QString &word,
                                                QString *error);
};

// The chain of a source: a file's with its own model's catalogue, a label's
// fetched from the device with the connected model's. A failure carries the reason.
QCoro::Task<PresetChainResult> cliPresetChain(CliSession *session, CliPresetSource source);
