#!/usr/bin/env bash
# Makes the built-in preset packages resources/presets/*.prstx from their recipe
# (presets/BuiltInPresets.cpp): builds the generator against the program's library in ./build
# (or $BUILD_DIR), runs it, and leaves the packages to be committed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
cmake --build "$build" --target make_presets --parallel "${JOBS:-3}"
# New wave templates start from the user's last-used values: the packages are made from an
# empty settings store, as the tests that make them again run.
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
# A fixed hash seed keeps the attribute order, and so the diffs of a rerun, stable.
XDG_CONFIG_HOME="$settings" QT_HASH_SEED=0 QT_QPA_PLATFORM=offscreen \
    "$build/make_presets" "$top/resources/presets"
