#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks it as a player would find it: the install
# layout, the declared dependencies, lintian's verdict, and the programs running from there on the content
# installed with them (and, copied out of that layout, on none: never the build machine's sources).
#   tools/check_package.sh [BUILD_DIR]      (after `make package`)
set -euo pipefail
build=${1:-build}
deb=$(ls "$build"/beamduo_*.deb | head -n1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail() { echo "check_package: $*" >&2; exit 1; }
for f in usr/games/beamduo usr/games/beamduo-sim \
         usr/share/man/man6/beamduo.6.gz usr/share/man/man6/beamduo-sim.6.gz \
         usr/share/doc/beamduo/copyright usr/share/doc/beamduo/changelog.gz \
         usr/share/beamduo/assets/Scenes/Main.json \
         usr/share/beamduo/assets/Audio/BGM/Menu.wav usr/share/beamduo/assets/Audio/BGM/Level.wav \
         usr/share/applications/org.beamduo.BeamDuo.desktop \
         usr/share/metainfo/org.beamduo.BeamDuo.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/beamduo.png usr/share/icons/hicolor/48x48/apps/beamduo.png; do
  [ -e "$root/$f" ] || fail "$deb lacks /$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libbullet3.24 librecast1 libsqlite3-0 libgl1; do
  case "$depends" in *"$p"*) ;; *) fail "Depends lacks $p: $depends" ;; esac
done

# Errors fail the check; the warnings lintian gives every program built without the distribution's
# hardening flags are for a distribution's build, not ours.
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" || fail "lintian finds errors in $deb"
else
  echo "check_package: no lintian on this machine: its verdict is not checked"
fi

# The programs read the content installed beside them, not the source tree they were built from; copied
# out of the layout, they find none and say so.
for program in beamduo beamduo-sim; do
  version=$(env -u BEAMDUO_ASSETS "$root/usr/games/$program" --version)
  echo "$version"
  case "$version" in *"content: $root/usr/share/beamduo/assets"*) ;; *) fail "$program reads other content" ;; esac
  mkdir -p "$root/elsewhere"
  cp "$root/usr/games/$program" "$root/elsewhere/"
  version=$(env -u BEAMDUO_ASSETS "$root/elsewhere/$program" --version)
  case "$version" in *"content: none found"*) ;; *) fail "$program copied out of its layout reads: $version" ;; esac
done
printf 'until MENU within 600\nexpect sound.music.track == "Menu"\nseconds 1\n' |
  env -u BEAMDUO_ASSETS "$root/usr/games/beamduo-sim" -
if env -u BEAMDUO_ASSETS "$root/elsewhere/beamduo-sim" >"$root/out" 2>&1; then fail "a program without content ran"; fi
grep -q "no content: this program is not installed with its content" "$root/out" ||
  fail "a program without content says: $(cat "$root/out")"
echo "check_package: $deb is sound"
