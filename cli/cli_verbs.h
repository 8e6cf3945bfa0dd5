#pragma once

#include "cli_command.h"

#include <QStringView>

#include <span>

// One row of the verb table: a verb of brevane-cli and its parse step.
struct CliVerb
{
    QStringView name;
    CliParseResult (*parse)(const CliVerbWords &words);
    // Whether the parse step reads options itself; for the other verbs every word
    // before "--" that starts with "-" is refused as an unknown option first.
    bool readsOptions = false;
    QStringView help; // its lines under "Commands:" in --help
};

// Every verb, in the order --help lists them.
std::span<const CliVerb> cliVerbs();
