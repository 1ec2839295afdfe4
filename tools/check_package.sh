#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks it as a player would find it: the install
# layout, the declared dependencies, and the programs running from there on the content installed with them.
#   tools/check_package.sh [BUILD_DIR]      (after `make package`)
set -euo pipefail
build=${1:-build}
deb=$(ls "$build"/beamduo_*.deb | head -n1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail() { echo "check_package: $*" >&2; exit 1; }
for f in usr/bin/beamduo usr/bin/beamduo-sim \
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

# The programs read the content installed beside them, not the source tree they were built from.
for program in beamduo beamduo-sim; do
  version=$("$root/usr/bin/$program" --version)
  echo "$version"
  case "$version" in *"content: $root/usr/share/beamduo/assets"*) ;; *) fail "$program reads other content" ;; esac
done
printf 'until MENU within 600\nexpect sound.music.track == "Menu"\nseconds 1\n' | "$root/usr/bin/beamduo-sim" -
echo "check_package: $deb is sound"
