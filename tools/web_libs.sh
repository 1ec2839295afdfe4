#!/usr/bin/env bash
# Builds the compiled libraries of the browser build (Bullet, Recast/Detour, SDL2, SDL2_mixer, SQLite) with
# emscripten from Debian's source packages, at the versions the desktop build links, each once into a cache
# folder named by its package version. Prints nothing but progress; writes a CMake script naming the
# archives and include folders to OUT (the first argument).
#
# The sources come through a private apt setup (its own sources, lists and cache under the cache folder), so
# the machine's apt state is untouched. The deb-src entry is the machine's own deb entry: no host is named here.
#
# Cache: ${BEAMDUO_WEB_CACHE:-$HOME/.cache/beamduo-web}. Jobs: ${JOBS:-4}.
set -euo pipefail
OUT=${1:?usage: tools/web_libs.sh OUT.cmake}
CACHE=${BEAMDUO_WEB_CACHE:-$HOME/.cache/beamduo-web}
JOBS=${JOBS:-4}
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)
# emcc (Debian's) finds acorn through NODE_PATH when node is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Each library is built with the same optimisation as the game.
export CFLAGS_WEB="-O2 -DNDEBUG -w"

# Source package and the binary package whose installed version the desktop build links (the fallback is the
# version this build was made with, for a machine without the desktop packages).
declare -A DEV=([bullet]=libbullet-dev [recastnavigation]=librecast-dev [libsdl2]=libsdl2-dev
  [libsdl2-mixer]=libsdl2-mixer-dev [sqlite3]=libsqlite3-dev)
declare -A FALLBACK=([bullet]=3.24+dfsg-2 [recastnavigation]=1.5.1+git20210215.e75adf8-1
  [libsdl2]=2.26.5+dfsg-1 [libsdl2-mixer]=2.6.2+dfsg-2 [sqlite3]=3.40.1-2+deb12u2)

version_of() {
  local v
  v=$(dpkg-query -W -f='${Version}' "${DEV[$1]}" 2>/dev/null || true)
  v=${v%+b[0-9]*}  # a binary-only rebuild has the source's version without its +bN
  echo "${v:-${FALLBACK[$1]}}"
}

APT_DIR=$CACHE/apt
apt_setup() {
  [ -f "$APT_DIR/apt.conf" ] && return 0
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  local n=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$APT_DIR/sources.list.d/src$n.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" >"$APT_DIR/sources.list.d/src$n.list"
  done
  [ "$n" -gt 0 ] || { echo "web_libs: no apt sources found in /etc/apt" >&2; exit 1; }
  cat >"$APT_DIR/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$APT_DIR/sources.list.d";
Dir::State::Lists "$APT_DIR/lists";
Dir::Cache "$APT_DIR/cache";
APT::Sandbox::User "root";
EOF
  APT_CONFIG=$APT_DIR/apt.conf apt-get update -qq -o Debug::NoLocking=1
}

# Extracts the source package at its version into $CACHE/src and prints the folder.
fetch() {
  local pkg=$1 ver=$2 dir=$CACHE/src/$1_$2
  if [ ! -f "$dir/.extracted" ]; then
    apt_setup
    rm -rf "$dir" "$CACHE/src/dl-$pkg"
    mkdir -p "$CACHE/src/dl-$pkg"
    (cd "$CACHE/src/dl-$pkg" && APT_CONFIG=$APT_DIR/apt.conf apt-get source -qq -o Debug::NoLocking=1 \
      --download-only "$pkg=$ver" >&2)
    (cd "$CACHE/src/dl-$pkg" && dpkg-source -q --no-copy -x ./*.dsc "$dir" >&2)
    rm -rf "$CACHE/src/dl-$pkg"
    touch "$dir/.extracted"
  fi
  echo "$dir"
}

# Compiles every file named on stdin (one a line) into objects under $2 and archives them as $3.
compile_all() {
  local compiler=$1 objdir=$2 archive=$3; shift 3
  mkdir -p "$objdir"
  # The object's name keeps the source's path, so two files of the same name in different folders both stay.
  xargs -P "$JOBS" -I{} sh -c 'd=$1; f=$2; cc=$3; shift 3; exec $cc $CFLAGS_WEB "$@" -c "$f" -o "$d/$(echo "$f" | tr / _).o"' \
    sh "$objdir" {} "$compiler" "$@"
  rm -f "$archive"
  emar rcs "$archive" "$objdir"/*.o
}

build_bullet() {  # $1 source folder, $2 prefix
  local s=$1/src p=$2
  mkdir -p "$p/lib" "$p/include/bullet"
  for part in LinearMath BulletCollision BulletDynamics BulletSoftBody; do
    (cd "$s" && find "$part" -name '*.cpp' ! -name '*All.cpp' | sort) |
      (cd "$s" && compile_all em++ "$p/obj/$part" "$p/lib/lib$part.a" -I"$s" -std=c++11)
  done
  (cd "$s" && find . -name '*.h' -exec cp --parents {} "$p/include/bullet/" \;)
}

build_recast() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include/recastnavigation"
  for part in Recast Detour DetourCrowd; do
    (cd "$s" && ls "$part"/Source/*.cpp) |
      (cd "$s" && compile_all em++ "$p/obj/$part" "$p/lib/lib$part.a" -IRecast/Include -IDetour/Include -IDetourCrowd/Include)
    cp "$s/$part"/Include/*.h "$p/include/recastnavigation/"
  done
}

# SDL2 without its configure (every check of which starts emcc): the tree's own SDL_config_emscripten.h names
# the emscripten back ends, and each other back end's file compiles to nothing without its macro.
build_sdl2() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include/SDL2"
  (cd "$s/src" && {
    ls ./*.c
    for d in atomic audio cpuinfo dynapi events file filesystem haptic hidapi joystick loadso locale misc power \
             render sensor stdlib thread timer video; do
      ls "$d"/*.c 2>/dev/null || true
    done
    ls audio/emscripten/*.c audio/dummy/*.c audio/disk/*.c video/emscripten/*.c video/dummy/*.c \
       video/yuv2rgb/*.c joystick/emscripten/*.c joystick/virtual/*.c filesystem/emscripten/*.c \
       power/emscripten/*.c locale/emscripten/*.c misc/emscripten/*.c timer/unix/*.c loadso/dlopen/*.c \
       haptic/dummy/*.c sensor/dummy/*.c thread/generic/*.c main/dummy/*.c render/software/*.c \
       render/opengles2/*.c 2>/dev/null || true
  } | sed 's|^\./||' | sort -u) |
    (cd "$s/src" && compile_all emcc "$p/obj" "$p/lib/libSDL2.a" -I"$s/include" -I"$s/src")
  cp "$s"/include/*.h "$p/include/SDL2/"
}

build_mixer() {  # $3: SDL2's prefix
  local s=$1 p=$2 sdl=$3
  mkdir -p "$p/lib" "$p/include/SDL2"
  (cd "$s/src" && ls ./*.c codecs/*.c | sed 's|^\./||') |
    (cd "$s/src" && compile_all emcc "$p/obj" "$p/lib/libSDL2_mixer.a" -I"$s/include" -I"$s/src" -I"$s/src/codecs" \
      -I"$sdl/include/SDL2" -DMUSIC_WAV)
  cp "$s"/include/SDL_mixer.h "$p/include/SDL2/"
}

# The amalgamation is generated by the tree's own make rule (tclsh), then built without threads: the page has one.
build_sqlite() {
  local s=$1 p=$2
  mkdir -p "$p/lib" "$p/include" "$p/obj"
  if [ ! -f "$s/bld/sqlite3.c" ]; then
    mkdir -p "$s/bld"
    (cd "$s/bld" && ../configure --disable-tcl --disable-readline >/dev/null && make -s sqlite3.c >/dev/null)
  fi
  emcc $CFLAGS_WEB -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
    -c "$s/bld/sqlite3.c" -o "$p/obj/sqlite3.o"
  rm -f "$p/lib/libsqlite3.a"
  emar rcs "$p/lib/libsqlite3.a" "$p/obj/sqlite3.o"
  cp "$s/bld/sqlite3.h" "$s/bld/sqlite3ext.h" "$p/include/"
}

declare -A PREFIX
for pkg in bullet recastnavigation libsdl2 libsdl2-mixer sqlite3; do
  ver=$(version_of "$pkg")
  prefix=$CACHE/$pkg-$ver
  PREFIX[$pkg]=$prefix
  [ -f "$prefix/.built" ] && continue
  echo "web_libs: building $pkg $ver into $prefix" >&2
  t0=$(date +%s)
  src=$(fetch "$pkg" "$ver")
  rm -rf "$prefix"
  case $pkg in
    bullet) build_bullet "$src" "$prefix" ;;
    recastnavigation) build_recast "$src" "$prefix" ;;
    libsdl2) build_sdl2 "$src" "$prefix" ;;
    libsdl2-mixer) build_mixer "$src" "$prefix" "${PREFIX[libsdl2]}" ;;
    sqlite3) build_sqlite "$src" "$prefix" ;;
  esac
  rm -rf "$prefix/obj"
  touch "$prefix/.built"
  echo "web_libs: $pkg took $(( $(date +%s) - t0 )) s" >&2
done

mkdir -p "$(dirname "$OUT")"
{
  echo "# Written by tools/web_libs.sh: the browser build's libraries, built from Debian's source packages."
  echo "set(BEAMDUO_WEB_BULLET_DIR \"${PREFIX[bullet]}\")"
  echo "set(BEAMDUO_WEB_RECAST_DIR \"${PREFIX[recastnavigation]}\")"
  echo "set(BEAMDUO_WEB_SDL2_DIR \"${PREFIX[libsdl2]}\")"
  echo "set(BEAMDUO_WEB_MIXER_DIR \"${PREFIX[libsdl2-mixer]}\")"
  echo "set(BEAMDUO_WEB_SQLITE_DIR \"${PREFIX[sqlite3]}\")"
} >"$OUT.tmp"
mv "$OUT.tmp" "$OUT"
