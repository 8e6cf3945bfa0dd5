// brevane-cli help: the same as --help.
#include "cli_command.h"
#include "cli_words.h"

CliParseResult parseHelp(const CliVerbWords &)
{
    CliParseResult result;
    result.help = true;
    return result;
}
