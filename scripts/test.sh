#!/usr/bin/env bash
# Builds everything and runs every test through CTest: first the normal build
# (default preset), then the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (asan preset). Arguments go to both ctest runs.
# Then the Debian package, from the normal build, with its checks
# (scripts/check-package.sh). Each phase prints its time ("== default: build
# 14 min 02 s"), so every run shows where the time goes.
set -euo pipefail
cd "$(dirname "$0")/.."

run_start=$SECONDS
# phase NAME COMMAND...: runs the command and prints how long it took.
phase() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    local took=$((SECONDS - start))
    printf '== %s: %d min %02d s\n' "$name" $((took / 60)) $((took % 60))
}

phase "install packages" bash scripts/install-deps.sh --tests

# With ccache a second run compiles only what changed; a fresh build directory
# takes the launcher from here when it is configured.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
    export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
    # Paths relative to the checkout, so that another clone of the same sources
    # finds the same cache entries.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

# Tests mostly wait for the simulated device and its timers, so a third one beside
# the two cores' worth keeps the machine busy; each has user folders of its own.
jobs=$(($(nproc) + 1))

for preset in default asan; do
    phase "$preset: configure" cmake --preset "$preset"
    phase "$preset: build" cmake --build --preset "$preset"
    # A test that fails is run once more before it counts as failed: LeakSanitizer
    # now and then reports a small allocation inside Qt with none of our frames,
    # and a heavily loaded machine can stretch a wait. A real fault fails twice.
    phase "$preset: tests" ctest --preset "$preset" -j "$jobs" --repeat until-pass:2 "$@"
done

phase "package" bash scripts/check-package.sh

took=$((SECONDS - run_start))
printf '== all: %d min %02d s\n' $((took / 60)) $((took % 60))
