#!/usr/bin/env bash
# Opens the game window where a display exists; otherwise says so and lets the autoplay player play three
# levels headless, one line a level and a summary.
set -uo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$BUILD/beamduo" ]; then
  "$BUILD/beamduo"
  rc=$?
  # 3: no window or OpenGL context could be made after all (a display that cannot be reached).
  [ "$rc" -ne 3 ] && exit "$rc"
  echo "The window could not be opened: the autoplay plays three levels headless instead."
elif [ -x "$BUILD/beamduo" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the autoplay plays three levels headless instead."
else
  echo "The window program is not built: the autoplay plays three levels headless."
fi
exec "$BUILD/beamduo-sim" --autoplay --levels 3
