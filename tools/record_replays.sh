#!/usr/bin/env bash
# Records the games in tests/replays/sources.txt anew with BUILD's runner (default: build), one NAME.replay
# each. A scenario script's first line "# args: ..." gives its own options, as for its ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
while IFS= read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  name=${line%%:*}
  args=${line#*:}
  extra=""
  for word in $args; do
    if [ -f "$word" ] && head -n 1 "$word" | grep -q '^# args: '; then extra=$(head -n 1 "$word" | sed 's/^# args: //'); fi
  done
  eval "\"$BUILD/beamduo-sim\" --assets assets $extra $args --record tests/replays/$name.replay" >/dev/null
  echo "tests/replays/$name.replay: $(grep -c '^f ' "tests/replays/$name.replay") frames"
done < tests/replays/sources.txt
