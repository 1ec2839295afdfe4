#!/usr/bin/env bash
# Two copies of the game on one store, in two processes: copy B opens the store and sits on its menu while
# copy A plays three levels; then B changes a setting, which saves the whole record B holds. The store must
# keep A's level and money and B's setting.
#
# B is held without a clock: it writes a state line per frame into a pipe, and while nobody reads the pipe
# it stops within a few frames of its menu. Its script waits ten seconds of game time before the setting.
#
#   tests/sim/two_copies.sh BUILD_DIR ASSETS_DIR
set -euo pipefail
sim="$1/beamduo-sim"
assets=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/beamduo-two.XXXXXX")
trap 'rm -rf "$dir"' EXIT
db="$dir/prefs.db"
mkfifo "$dir/trace"
cat >"$dir/b.txt" <<'SCRIPT'
until MENU within 600
seconds 10
click UIMenu.settings
until SETTINGS
click UISettings.toggleData[1]
expect settings.vibrate == false
SCRIPT

"$sim" --assets "$assets" --prefs "$db" --trace "$dir/trace" "$dir/b.txt" >"$dir/b.out" 2>"$dir/b.err" &
b=$!
exec 3<"$dir/trace"
# B's menu, up and taking input: its record is loaded.
while IFS= read -r line <&3; do
    [[ $line == *'"blocker":false'*'"MainMenu":true'*'"Transition":false'* ]] && break
done

"$sim" --assets "$assets" --prefs "$db" --autoplay --levels 3 >"$dir/a.out" 2>"$dir/a.err" ||
    { echo "two_copies: copy A failed:"; cat "$dir/a.out" "$dir/a.err"; exit 1; }
stored() {
    "$sim" --assets "$assets" --prefs "$db" - <<<'prefs' | head -n 1 |
        python3 -c 'import json, sys; r = json.loads(json.load(sys.stdin)["_data"]); print(r["level"], r["money"], r["vibrate"])'
}
read -r levelA moneyA _ < <(stored)
[ "$levelA" -gt 1 ] || { echo "two_copies: copy A won no level (level $levelA)"; exit 1; }

cat <&3 >/dev/null &
if ! wait "$b"; then
    echo "two_copies: copy B failed:"; cat "$dir/b.out" "$dir/b.err"; exit 1
fi
read -r level money vibrate < <(stored)
echo "copy A left level $levelA and $moneyA coins; after copy B's save: level $level, $money coins, vibrate $vibrate"
[ "$level" = "$levelA" ] && [ "$money" = "$moneyA" ] && [ "$vibrate" = "False" ]
