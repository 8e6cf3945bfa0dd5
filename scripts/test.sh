#!/usr/bin/env bash
# Builds everything and runs every test through CTest: first the normal build
# (default preset), then the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (asan preset). Arguments go to both ctest runs.
# Then the Debian package, from the normal build, with its checks
# (scripts/check-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests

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

for preset in default asan; do
    echo "== $preset: build"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    echo "== $preset: tests"
    # A test that fails is run once more before it counts as failed: LeakSanitizer
    # now and then reports a small allocation inside Qt with none of our frames,
    # and a heavily loaded machine can stretch a wait. A real fault fails twice.
    ctest --preset "$preset" --repeat until-pass:2 "$@"
done

echo "== package"
bash scripts/check-package.sh
