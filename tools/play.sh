#!/usr/bin/env bash
# Opens the game window where a display exists; otherwise runs the headless demo.
set -euo pipefail
BUILD=${1:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$BUILD/beamduo" ]; then
  exec "$BUILD/beamduo"
fi
if [ -x "$BUILD/beamduo" ]; then
  echo "No display found: running the headless demo instead of the window."
else
  echo "Running the headless demo."
fi
exec "$BUILD/beamduo-sim" --log tools/demo.txt
