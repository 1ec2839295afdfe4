#!/usr/bin/env bash
# Takes the README's pictures again with BUILD's window (default: build): docs/screens/shoot.txt,
# shoot_late.txt and shoot_lose.txt at 540x960 into docs/screens/ and at a small phone's 360x640 into docs/screens/small/, all
# six runs at once on one X server (xvfb-run), multisampled as the window is (2 samples, never dropped), then
# the contact sheet of them all (ImageMagick's montage).
set -euo pipefail
cd "$(dirname "$0")/.."
screens="$PWD/docs/screens"
program="$(cd "${1:-build}" && pwd)/beamduo"
mkdir -p "$screens/small"
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -u
late='_data="{\"level\":20}"'
run() {  # folder, script, more options
  (cd "\$1" && SDL_AUDIODRIVER=dummy "$program" --max-fps 0 --samples 2 --script "$screens/\$2" "\${@:3}" >/dev/null) ||
    { echo "shoot_screens.sh: \$2 in \$1 failed" >&2; return 1; }
}
run "$screens" shoot.txt & a=\$!
run "$screens" shoot_late.txt --set-pref "\$late" & b=\$!
run "$screens" shoot_lose.txt & e=\$!
run "$screens/small" shoot.txt --width 360 --height 640 & c=\$!
run "$screens/small" shoot_lose.txt --width 360 --height 640 & f=\$!
run "$screens/small" shoot_late.txt --width 360 --height 640 --set-pref "\$late" & d=\$!
wait \$a && wait \$b && wait \$c && wait \$d && wait \$e && wait \$f
INNER
xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_VIDEODRIVER=x11 bash "$inner"
# The sheet: the README's screens at 540x960 above, the small phone's same moments below.
names="menu ring level late_level warning grab_tap win lose shop settings"
files=()
for n in $names; do files+=("$screens/$n.png"); done
for n in $names; do files+=("$screens/small/$n.png"); done
montage "${files[@]}" -tile 10x2 -geometry 270x480+4+4 -background '#1d2440' "$screens/contact_sheet.png"
echo "docs/screens: $(ls "$screens"/*.png | wc -l) pictures, $(ls "$screens"/small/*.png | wc -l) of them at 360x640"
