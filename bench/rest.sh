#!/usr/bin/env bash
# The game at rest for ORV_REST_SECONDS (default 30): frame intervals (median,
# 99th percentile) and what the frame wait costs of a core, beside the frames'
# own work. Uses a virtual X server where xvfb-run is installed, else SDL's
# offscreen driver, and SDL's software renderer unless SDL_RENDER_DRIVER
# names another: a renderer on threads of its own (Mesa's llvmpipe under
# Xvfb) draws there, outside the frames' timed work.
# Usage: bench/rest.sh [build folder] [benchmark options]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
shift || true
bench="$build/bench/rest_bench"
[ -x "$bench" ] || { echo "$bench is not built" >&2; exit 1; }
export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-software}
if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$bench" "$@"
fi
SDL_VIDEODRIVER=offscreen exec "$bench" "$@"
