#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$@"
build=${BUILD_DIR:-$top/build}
cd "$build"
# One display for the whole run: the tests labelled "gui" need OpenGL and QML. By default the
# server resets whenever its last client leaves, and a test connecting during that reset fails to
# start ("could not connect to display"): keep it up with -noreset.
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure --parallel "$(nproc)"
