#!/usr/bin/env bash
# Start-up of the game beside the minimal program: time to the first presented
# frame and peak memory, under a virtual X server where xvfb-run is installed.
# Usage: bench/startup.sh [build folder] [benchmark options]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
shift || true
bench="$build/bench/startup_bench"
[ -x "$bench" ] || { echo "$bench is not built" >&2; exit 1; }
if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$bench" "$@"
fi
SDL_VIDEODRIVER=offscreen exec "$bench" "$@"
