#!/usr/bin/env bash
# Installs the Debian packages the build needs, or prints the line to run when not root.
set -euo pipefail
PKGS="build-essential cmake ninja-build pkg-config clang librecast-dev libbullet-dev libsdl2-dev
 libsdl2-mixer-dev nlohmann-json3-dev rapidjson-dev libsqlite3-dev libstb-dev libtweeny-dev libglm-dev libcli11-dev
 libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core libgl-dev python3 clang-format-14 lintian"
if [ "${1:-}" = "--window" ]; then
  PKGS="$PKGS xvfb xauth xdotool libgl1-mesa-dri libegl1 libegl-mesa0"
fi
# The browser build: emscripten and the tools that fetch and build its libraries from Debian's source
# packages (dpkg-dev unpacks them, tcl makes SQLite's single source), Chromium and node for its test.
if [ "${1:-}" = "--web" ]; then
  PKGS="$PKGS emscripten binaryen dpkg-dev tcl chromium fonts-dejavu-core"
  # A node and npm of another origin serve as well as Debian's.
  command -v node >/dev/null || PKGS="$PKGS nodejs"
  command -v npm >/dev/null || PKGS="$PKGS npm"
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing Debian packages. Run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
