#!/usr/bin/env bash
# The bash completion of brevane-cli: what it offers after each kind of word, and
# that it offers every command the program's help lists.
# Usage: tst_bash_completion.sh COMPLETION_FILE BREVANE_CLI
set -uo pipefail
completion=$1
cli=$2

# shellcheck source=/dev/null
source "$completion"

failures=0
# What the completion offers for the line (the cursor at its end), sorted, one line.
offered()
{
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _brevane_cli 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//'
}
expect()
{
    local got
    got=$(offered "$1")
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1'"
        echo "  expected: $2"
        echo "  offered:  $got"
        failures=$((failures + 1))
    fi
}

# The commands: those that `brevane-cli --help` lists under "Commands:".
commands=$("$cli" --help | sed -n '/^Commands:/,/^[^ ]/p' | grep -oE '^  [a-z][a-z-]*( |$)' |
    tr -d ' ' | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//')
[[ -n $commands ]] || { echo "FAIL: no commands found in the help"; exit 1; }
expect 'brevane-cli ' "$commands"
expect 'brevane-cli --native-lib x.so ' "$commands"

expect 'brevane-cli list ' 'clones irs presets'
expect 'brevane-cli --native-lib x.so list c' 'clones'
expect 'brevane-cli delete ' 'clone:01 clone:02 clone:03 clone:04 clone:05 ir:01 ir:02 ir:03 ir:04 ir:05'
# bash splits the word at the colon and replaces only what follows it.
expect 'brevane-cli import-ir ir:0' '01 02 03 04 05'
expect 'brevane-cli import-clone ' 'clone:01 clone:02 clone:03 clone:04 clone:05'
expect 'brevane-cli rename ir:' '01 02 03 04 05'
expect 'brevane-cli reset p0' 'P01 P02 P03 P04 P05 P06 P07 P08 P09'
expect 'brevane-cli export E' 'E01 E02 E03'
expect 'brevane-cli rename P01 ' ''
expect 'brevane-cli status --v' '--version'
expect 'brevane-cli export --s' '--skip-clone --skip-ir'
expect 'brevane-cli restore --' '-- --device --dry-run --help --native-lib --only --version'
expect 'brevane-cli status --' '-- --device --help --json --native-lib --version'
expect 'brevane-cli list clones --j' '--json'
expect 'brevane-cli --device ' 'Cinder\ Deck Ember\ Scout Reef\ Otter TONEKILN Veloran\ 4'
expect 'brevane-cli --device Reef\ Otter list ' 'clones irs presets'
expect 'brevane-cli --device TONEKILN ' "$commands"
expect 'brevane-cli restore x --only p0' 'P01 P02 P03 P04 P05 P06 P07 P08 P09'
expect 'brevane-cli history --' '-- --device --help --json --limit --native-lib --version'
expect 'brevane-cli undo --f' '--force'
expect 'brevane-cli rename F03 x --f' '--force'
expect 'brevane-cli import-ir ir:02 x.wav --f' '--force'
expect 'brevane-cli import-clone --f' '--force'
expect 'brevane-cli undo ' ''
expect 'brevane-cli inspect-ir --' '-- --device --help --json --native-lib --plot --version'
expect 'brevane-cli show --j' '--json'

# Files by the suffix each command takes (any case), and folders to go into.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir folder
touch a.wav B.WAV c.prst d.nam e.bin f.txt libx.so
expect 'brevane-cli import-ir ir:01 ' 'B.WAV a.wav folder'
expect 'brevane-cli import ' 'c.prst folder'
expect 'brevane-cli import c.prst --to p1' 'P10 P11 P12 P13 P14 P15 P16 P17 P18 P19'
expect 'brevane-cli import-clone clone:02 ' 'd.nam folder'
expect 'brevane-cli firmware ' 'e.bin folder'
expect 'brevane-cli show p0' 'P01 P02 P03 P04 P05 P06 P07 P08 P09'
expect 'brevane-cli show ' "$(_brevane_cli_presets | LC_ALL=C sort -u | tr '\n' ' ')c.prst folder"
expect 'brevane-cli diff P01 c' 'C01 C02 C03 c.prst'
expect 'brevane-cli diff P01 P02 ' ''
expect 'brevane-cli inspect-ir ' 'B.WAV a.wav folder'
expect 'brevane-cli inspect-nam ' 'd.nam folder'
touch g.png
expect 'brevane-cli inspect-ir a.wav --plot ' 'folder g.png'
expect 'brevane-cli export --all --to ' 'folder'
expect 'brevane-cli backup --to ' 'folder'
expect 'brevane-cli backups --in ' 'folder'
touch backup.json
expect 'brevane-cli restore ' 'backup.json folder'
expect 'brevane-cli --native-lib ' 'folder libx.so'
expect 'brevane-cli -- ' "$commands"
expect 'brevane-cli rename -- ' "$(offered 'brevane-cli rename ')"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "bash completion: all offered as expected"
