#!/usr/bin/env bash
# Builds the Debian package from the normal build (build/default, already built
# by scripts/test.sh), checks it with the freedesktop and Debian validators and
# lintian, unpacks it into a scratch root with dpkg -x and runs the installed
# programs from there: brevane-cli --version and status against the simulated
# device, and a picture of the installed window under a virtual display.
# Safe to run again: the package and the scratch root are made afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
out=$build/package
root=$out/root

# A root of its own for every run, so that nothing of a previous run is checked.
rm -rf "$out"
echo "-- building the package"
cmake --build "$build" --target package >/dev/null
shopt -s nullglob
debs=("$out"/brevane-manager_*.deb)
if ((${#debs[@]} != 1)); then
    echo "expected one brevane-manager_*.deb in $out, found ${#debs[@]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Recommends

# dpkg-shlibdeps must have run: the Qt libraries come from it, not from us.
if ! dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6'; then
    echo "the package's dependencies were not computed by dpkg-shlibdeps" >&2
    exit 1
fi

# Qt loads the SQLite driver of the history at run time: no library links it.
if ! dpkg-deb --field "$deb" Depends | grep -q 'libqt6sql6-sqlite'; then
    echo "the package does not depend on the SQLite driver of the history" >&2
    exit 1
fi

echo "-- lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "-- unpacking into $root"
dpkg -x "$deb" "$root"
echo "-- desktop-file-validate"
desktop-file-validate "$root"/usr/share/applications/*.desktop
echo "-- appstreamcli validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

# The installed programs, with nothing of the build or the caller's environment
# pointing them at a library: they must find their own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
run_installed() {
    env -u BREVANE_NATIVE_LIB -u BREVANE_SIM_DEVICES -u BREVANE_FAST_TIMERS \
        HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" \
        XDG_DATA_HOME="$scratch/home/data" XDG_CACHE_HOME="$scratch/home/cache" \
        XDG_RUNTIME_DIR="$scratch/runtime" \
        BREVANE_SIM_STATE="$scratch/sim-state" "$@"
}

echo "-- installed brevane-cli --version"
version=$(dpkg-deb --field "$deb" Version)
printed=$(run_installed "$root/usr/bin/brevane-cli" --version)
echo "$printed"
if [[ $printed != "brevane-cli $version" ]]; then
    echo "expected: brevane-cli $version" >&2
    exit 1
fi

echo "-- installed brevane-cli status"
status=$(run_installed timeout 60 "$root/usr/bin/brevane-cli" status)
echo "$status"
if [[ $(head -n1 <<<"$status") != "model: KTR7 (Cinder Deck)" ]]; then
    echo "the installed brevane-cli did not reach the simulated Cinder Deck" >&2
    exit 1
fi

echo "-- installed brevane-manager --screenshot (virtual display)"
picture=$out/installed-window.png
run_installed timeout 120 xvfb-run -a "$root/usr/bin/brevane-manager" \
    --screenshot "$picture" --screenshot-delay 3000
# The width and height of a PNG are the big-endian numbers at bytes 16 to 23.
size=not-a-png
if [[ -f $picture && $(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]; then
    size=$(od -An -j16 -N8 -tu1 "$picture" |
        awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }')
fi
echo "$picture: $size"
if [[ $size != 950x740 ]]; then
    echo "the installed window's picture is $size, not 950x740" >&2
    exit 1
fi
echo "-- package checked"
