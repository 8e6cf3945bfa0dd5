#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# With --tests, also what only the tests need. Installs only what is missing, so running it again is quick and harmless.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    qt6-base-dev libgl-dev librsvg2-bin qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
    libqt6sql6-sqlite
    qcoro-qt6-dev nlohmann-json3-dev zlib1g-dev
    pkgconf libsndfile1-dev libsamplerate0-dev libfontconfig-dev libkissfft-dev
    fonts-noto-cjk xvfb xauth
    dpkg-dev help2man desktop-file-utils appstream lintian
    ccache
)

# The test run installs the fonts a desktop machine commonly has (imagemagick,
# for one, brings them), so the suite proves it stays green with them: the
# first font match loads their metadata into fontconfig's caches.
if [[ ${1:-} == --tests ]]; then
    packages+=(fonts-urw-base35 gsfonts fonts-dejavu-extra fonts-noto-mono)
    # The tone-model check is compared with the format's reference loader, an
    # npm package run by node. Some images ship a node that brings its own npm.
    if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi
fi

# With --windows, also what the Windows build needs: the MinGW-w64 compilers and
# zlib, Wine to run the programs and tests, NSIS for the installer.
if [[ ${1:-} == --windows ]]; then
    packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine nsis zstd)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
