#!/usr/bin/env bash
# A runner copied out of its build tree (and of any install layout) reads no content behind the player's
# back: --version says none was found, and a run stops with status 2 saying how to name it.
#   tests/sim/copied_out.sh PROGRAM
set -euo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/beamduo-copied.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$1" "$dir/beamduo-sim"
version=$(env -u BEAMDUO_ASSETS "$dir/beamduo-sim" --version)
[[ $version == *"content: none found"* ]] || { echo "copied out, it reads: $version"; exit 1; }
status=0
env -u BEAMDUO_ASSETS "$dir/beamduo-sim" >"$dir/out" 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "copied out, it ran with status $status:"; cat "$dir/out"; exit 1; }
grep -q "no content: this program is not installed with its content" "$dir/out" ||
    { echo "copied out, it says:"; cat "$dir/out"; exit 1; }
# In its build tree it reads the sources' content.
[[ $(env -u BEAMDUO_ASSETS "$1" --version) == *"content: /"* ]]
