#!/usr/bin/env bash
# Records what brevane-cli prints for a fixed list of command lines against the
# simulated devices, so that a change meant to keep behaviour can be checked byte
# for byte: run it before and after, then `diff -r BEFORE AFTER`.
#
#   scripts/record-cli-outputs.sh OUTDIR [BUILD_DIR]
#
# Every run starts from a fresh HOME and a fresh simulated-device state under a
# fixed scratch folder (so paths in the outputs are the same from run to run); the
# command lines run in order, each seeing what the earlier ones changed. For each
# line N, OUTDIR/NNN.out, NNN.err and NNN.rc hold standard output, standard error
# and the exit status; OUTDIR/commands.txt lists the lines and OUTDIR/files.txt
# the checksums of the files they wrote. Times that the history
# and the backups print are replaced by "<time>".
set -u

out=${1:?usage: record-cli-outputs.sh OUTDIR [BUILD_DIR]}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$here/build/default}
cli=$build/bin/brevane-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }

scratch=${BREVANE_RECORD_SCRATCH:-/tmp/brevane-record-cli}
rm -rf "$scratch" && mkdir -p "$scratch/home" "$scratch/state" "$scratch/files" "$scratch/out"
mkdir -p "$out" && rm -f "$out"/*.out "$out"/*.err "$out"/*.rc "$out"/commands.txt

data=$here/tests/data/broken
files=$scratch/files
cp "$data"/good.prst "$data"/wrong-model.prst "$data"/truncated.prst "$data"/wrong-crc.prst \
    "$data"/good.wav "$data"/truncated.wav "$data"/good.nam "$data"/wrong-magic.nam "$files"/
cp "$here"/examples/nam/tiny_linear.nam "$files"/
cp "$here"/examples/firmware/ktr7-V1.1.9-older.bin "$here"/examples/firmware/ktr7-V1.3.0-damaged.bin \
    "$here"/examples/firmware/kcb4-V1.2.0-newer.bin "$files"/
mkdir -p "$files/folder.prst" "$scratch/out/a" "$scratch/out/all" "$scratch/out/backups" "$scratch/out/kro9"

# One command line per entry; "@Port Name" first picks the simulated devices.
commands=(
    "--version"
    "--help"
    ""
    "frobnicate"
    "status"
    "status --json"
    "list presets"
    "list presets --json"
    "list clones"
    "list clones --json"
    "list irs"
    "list irs --json"
    "list widgets"
    "rename P01 Sparkle"
    "rename P01 \"Two Words\""
    "rename F01 Factory"
    "rename F01 Factory --force"
    "rename clone:01 Tweedy"
    "rename ir:03 Roomy"
    "rename ir:02 Empty"
    "rename P01 \"bad|name\""
    "rename P01 ThisNameIsFarTooLongForIt"
    "rename Z99 Nope"
    "rename P8 -- --help"
    "list presets"
    "delete clone:03"
    "delete clone:03"
    "delete ir:05"
    "delete P01"
    "list clones"
    "list irs"
    "reset P01 P02"
    "reset F01"
    "reset"
    "export P01 P03 --to $scratch/out/a"
    "export P01 --to $scratch/out/a"
    "export P07 --to $scratch/out/a --skip-ir"
    "export P13 F13 --to $scratch/out/a"
    "export --all --to $scratch/out/all"
    "export P01 --to $files/good.prst"
    "import $files/good.prst --to P05"
    "import $files/good.prst --to F05"
    "import $files/good.prst --to F05 --force"
    "import $files/wrong-model.prst --to P06"
    "import $files/truncated.prst --to P06"
    "import $files/wrong-crc.prst --to P06"
    "import $files/folder.prst --to P06"
    "import $files/missing.prst --to P06"
    "import $files/good.prst $files/good.prst --to P06"
    "import \"$scratch/out/a/P03-My Lead.prst\" --to P09"
    "list presets"
    "import-ir ir:02 $files/good.wav"
    "import-ir ir:02 $files/good.wav"
    "import-ir ir:02 $files/good.wav --force"
    "import-ir ir:04 $files/truncated.wav"
    "import-ir ir:09 $files/good.wav"
    "import-clone clone:02 $files/tiny_linear.nam"
    "import-clone clone:02 $files/tiny_linear.nam"
    "import-clone clone:04 $files/wrong-magic.nam"
    "list irs"
    "list clones"
    "show P01"
    "show P03 --json"
    "show F13"
    "show $files/good.prst"
    "show $files/truncated.prst"
    "diff P01 P02"
    "diff P03 F03"
    "diff P02 P02"
    "diff P03 F03 --json"
    "diff $files/good.prst P01"
    "inspect-ir $files/good.wav"
    "inspect-ir $files/good.wav --json"
    "inspect-ir $files/truncated.wav"
    "inspect-ir $files/good.wav --plot $scratch/out/plot.png"
    "inspect-nam $files/tiny_linear.nam"
    "inspect-nam $files/tiny_linear.nam --json"
    "inspect-nam $files/wrong-magic.nam"
    "history"
    "history --limit 3"
    "history --json --limit 2"
    "undo"
    "undo"
    "undo 1"
    "undo 1 --force"
    "history --limit 4"
    "list presets"
    "backup --to $scratch/out/backups"
    "backups --in $scratch/out/backups"
    "rename P04 Changed"
    "reset P05"
    "restore \"$scratch/out/backups/LATEST\" --dry-run"
    "restore \"$scratch/out/backups/LATEST\" --only P04 --dry-run"
    "restore \"$scratch/out/backups/LATEST\""
    "restore \"$scratch/out/backups/LATEST\""
    "restore $scratch/out/missing"
    "list presets"
    "undo"
    "history --limit 3"
    "firmware $files/ktr7-V1.3.0-damaged.bin"
    "firmware $files/kcb4-V1.2.0-newer.bin"
    "firmware $files/ktr7-V1.1.9-older.bin"
    "@Reef Otter" "status"
    "@Reef Otter" "list presets"
    "@Reef Otter" "list clones"
    "@Reef Otter" "reset A01"
    "@Reef Otter" "rename E03 Otter"
    "@Reef Otter" "export A01 E03 --to $scratch/out/kro9"
    "@Reef Otter" "import $files/good.prst --to A02"
    "@Veloran 4" "status --json"
    "@Veloran 4" "list presets"
    "@Veloran 4" "reset P01"
    "@Ember Scout" "status"
    "@Ember Scout" "list presets"
    "@TONEKILN" "list irs"
    "@TONEKILN" "import-ir ir:01 $files/good.wav --force"
    "@Cinder Deck,Reef Otter" "status"
    "@Cinder Deck,Reef Otter" "--device \"Reef Otter\" status"
    "@Cinder Deck,Reef Otter" "--device Nowhere status"
    "history"
)

export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export BREVANE_SIM_STATE=$scratch/state
export BREVANE_FAST_TIMERS=1
export BREVANE_SIM_FIRMWARE_TIMINGS=20,20
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset BREVANE_DEBUG_CONSOLE BREVANE_NATIVE_LIB

devices="Cinder Deck"
n=0
for line in "${commands[@]}"; do
    if [[ $line == @* ]]; then
        devices=${line#@}
        continue
    fi
    n=$((n + 1))
    id=$(printf '%03d' "$n")
    latest=$(ls -1d "$scratch"/out/backups/*/ 2>/dev/null | sort | tail -n 1)
    latest=${latest%/}
    line=${line//$scratch\/out\/backups\/LATEST/$latest}
    printf '%s\t[%s]\t%s\n' "$id" "$devices" "$line" >>"$out/commands.txt"
    eval "args=($line)"
    BREVANE_SIM_DEVICES=$devices timeout 120 "$cli" "${args[@]}" >"$out/$id.out" 2>"$out/$id.err" </dev/null
    echo $? >"$out/$id.rc"
    # Times and the backup folders named after them vary from run to run.
    sed -i -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}[:.-]?[0-9]{2}([:.-]?[0-9]{2})?(\.[0-9]+)?(Z|[+-][0-9]{2}:?[0-9]{2})?/<time>/g' \
        -e 's/[0-9]{8}-[0-9]{6}/<time>/g' "$out/$id.out" "$out/$id.err" "$out/commands.txt"
done
# The files the commands wrote, by content (a backup's manifest holds its time).
(cd "$scratch/out" && find . -type f ! -name backup.json -print0 | sort -z | xargs -0 md5sum) |
    sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}[:.-]?[0-9]{2}([:.-]?[0-9]{2})?/<time>/g' >"$out/files.txt"
echo "$n command lines recorded in $out"
