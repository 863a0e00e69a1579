#!/usr/bin/env bash
# From a fresh Debian 12 machine to a running program: installs what is missing, builds the program
# alone (not the tests and benchmarks, which take most of a full build) and starts it with the
# arguments given, e.g. scripts/run.sh project.kvrx. It builds in a folder of its own without debug
# information (the same optimised code as the tests' build), which is what makes a cold start quick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-release}
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null
cmake --build "$build" --target tessarin --parallel "${JOBS:-$(nproc)}"
if [[ -n "${DISPLAY:-}" ]]; then
    exec "$build/tessarin" "$@"
fi
# No screen to show the window on (a server, a container): the program runs on a virtual display.
exec xvfb-run -a -s "-screen 0 1920x1200x24" "$build/tessarin" "$@"
