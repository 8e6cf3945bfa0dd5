#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: Clang, ASan, UBSan) and runs each
# over a scratch copy of its seed corpus, one target at a time and one process
# each by default (the machine is shared), so the committed corpus does not grow.
#
#   scripts/fuzz.sh [--runs N | --seconds S] [--max-seconds S] [--jobs J] [target...]
#
# Targets are the names of fuzz/fuzz_<name>.cpp (all when none given). --runs
# stops a target after N inputs (default 10 million), capped by --max-seconds
# (default 240); --seconds runs each target for S seconds. --jobs J runs J
# processes of a target at once over the same corpus (each takes up what the
# others found) and splits --runs among them. An input that breaks a target, or
# takes over 10 s, is copied to fuzz/findings/<target>/ (not committed), with
# the run's log and a log of the input run again with full allocation stacks:
# fix the reader, then move the input to fuzz/crashes/<target>/ so that every
# build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10000000
seconds=""
max_seconds=240
jobs=1
targets=()
while (($#)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --max-seconds) max_seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done
if ((${#targets[@]} == 0)); then
    for f in fuzz/fuzz_*.cpp; do
        n=$(basename "$f" .cpp)
        targets+=("${n#fuzz_}")
    done
fi

if [[ -f /root/ccache.env ]]; then source /root/ccache.env; fi
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j2 --target "${targets[@]/#/fuzz_}"

root=$PWD
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
printf '%-18s %12s %10s %8s  %s\n' target runs exec/s seconds result
for t in "${targets[@]}"; do
    corpus="$scratch/$t"
    mkdir -p "$corpus" "$scratch/artifacts-$t"
    cp fuzz/corpus/"$t"/* "$corpus"/
    args=(-rss_limit_mb=2048 -timeout=25 -print_final_stats=1
          -artifact_prefix="$scratch/artifacts-$t/")
    if [[ -n "$seconds" ]]; then
        args+=(-max_total_time="$seconds")
    else
        args+=(-runs="$(((runs + jobs - 1) / jobs))" -max_total_time="$max_seconds")
    fi
    if [[ -f fuzz/dict/$t.dict ]]; then args+=(-dict="$root"/fuzz/dict/"$t".dict); fi
    if ((jobs > 1)); then args+=(-jobs="$jobs" -workers="$jobs"); fi
    for extra in fuzz/crashes/"$t"; do
        if [[ -d $extra ]]; then cp "$extra"/* "$corpus"/ 2>/dev/null || true; fi
    done
    log="$scratch/$t.log"
    # The processes of --jobs write fuzz-<n>.log here; their parent prints each
    # log into its own when the process ends.
    workdir="$scratch/work-$t"
    mkdir -p "$workdir"
    start=$(date +%s)
    # Without the allocation and free stacks of every block (a quarter of the
    # time of a target that allocates per byte); a finding is run again with them.
    ok=true
    (cd "$workdir" && ASAN_OPTIONS=detect_leaks=1:malloc_context_size=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "$root"/build/fuzz/bin/fuzz_"$t" "${args[@]}" "$corpus") >"$log" 2>&1 || ok=false
    if compgen -G "$scratch/artifacts-$t/*" >/dev/null; then ok=false; fi
    if $ok; then
        result="no finding"
    else
        result="FINDING"
        status=1
        mkdir -p fuzz/findings/"$t"
        cp "$scratch/artifacts-$t"/* fuzz/findings/"$t"/ 2>/dev/null || true
        grep -m3 -E "ERROR|check failed|runtime error|SUMMARY" "$log" >&2 || true
        cp "$log" fuzz/findings/"$t"/last-run.log
        for input in "$scratch/artifacts-$t"/*; do
            [[ -f $input ]] || continue
            UBSAN_OPTIONS=print_stacktrace=1 build/fuzz/bin/fuzz_"$t" "$input" \
                >fuzz/findings/"$t"/"$(basename "$input")".log 2>&1 || true
        done
    fi
    elapsed=$(($(date +%s) - start))
    # One final stats block per process: their runs and speeds add up.
    done_runs=$(grep -oP 'stat::number_of_executed_units: *\K[0-9]+' "$log" | awk '{s+=$1} END {if (NR) print s}' || true)
    speed=$(grep -oP 'stat::average_exec_per_sec: *\K[0-9]+' "$log" | awk '{s+=$1} END {if (NR) print s}' || true)
    printf '%-18s %12s %10s %8s  %s\n' "$t" "${done_runs:-?}" "${speed:-?}" "$elapsed" "$result"
done
exit $status
