#!/usr/bin/env bash
# A person's game in the window, recorded, then played again headless: a few seconds of play under Xvfb by
# synthesised mouse input (through the menu, the figure choice and into a level, steering with a drag), at
# the window's own real frame times. The headless playback must match every hash and end in the level.
# Skips (77) where there is no xvfb-run or xdotool.
set -u
BUILD=${1:?usage: window_record.sh BUILD_DIR}
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "no xvfb-run or xdotool: skipped"; exit 77; }
[ -x "$BUILD/beamduo" ] || { echo "no window program: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cat > "$out/person.sh" <<'PERSON'
#!/usr/bin/env bash
# The person: waits for each screen (read from the state line per frame the window writes), presses through
# to a level, steers with a drag, lets go, closes the window.
BUILD=$1; out=$2
SDL_VIDEODRIVER=x11 "$BUILD/beamduo" --no-sound --prefs "$out/p.db" --record "$out/game.replay" \
  --trace "$out/trace.jsonl" --width 540 --height 960 >"$out/window.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name beamduo | head -n 1)
[ -n "$wid" ] || { echo "the window never showed"; kill $pid; exit 1; }
at() { xdotool mousemove --window "$wid" "$1" "$2"; }
# Until the screen takes input: shown, no blocker, no transition (the line's keys are in name order).
ready() {
  for _ in $(seq 150); do
    grep -Eq "\"blocker\":false.*\"$1\":true.*\"Transition\":false.*\"state\":\"$2\"" "$out/trace.jsonl" 2>/dev/null && return 0
    sleep 0.2
  done
  echo "never reached $2"; kill $pid; exit 1
}
ready MainMenu MENU;               at 270 725; xdotool click 1   # PLAY on the menu
ready ChooseCharacter CHOOSECHARACTER
at 378 390; xdotool click 1; sleep 0.3                           # the boy on the board
at 270 805; xdotool click 1                                      # PLAY on the choice
ready Gameplay INGAME
at 270 800; xdotool mousedown 1                                  # the stick: a drag in the lower screen
at 330 790; sleep 1.5
at 230 840; sleep 1.5
xdotool mouseup 1; sleep 0.3
kill -TERM $pid                    # as closing the window does: the replay gets its end line
wait $pid
PERSON
chmod +x "$out/person.sh"
xvfb-run -a -s '-screen 0 1280x1024x24' "$out/person.sh" "$BUILD" "$out" || { cat "$out/window.log"; exit 1; }

[ -s "$out/game.replay" ] || { echo "no replay was written"; cat "$out/window.log"; exit 1; }
frames=$(grep -c '^f ' "$out/game.replay")
uneven=$(grep '^f ' "$out/game.replay" | sort -u | wc -l)
presses=$(grep -c '^d ' "$out/game.replay")
echo "recorded $frames frames ($uneven distinct frame times), $presses presses"
[ "$presses" -ge 3 ] || { echo "the window heard fewer presses than were made"; exit 1; }
"$BUILD/beamduo-sim" --replay "$out/game.replay" >"$out/played.txt" 2>&1 || { cat "$out/played.txt"; exit 1; }
tail -n 1 "$out/played.txt"
grep -q '"state":"INGAME"' "$out/played.txt" || { echo "the playback did not end in the level"; head -c 600 "$out/played.txt"; exit 1; }
