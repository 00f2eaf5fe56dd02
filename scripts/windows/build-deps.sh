#!/usr/bin/env bash
# Cross-builds what Navelo needs on Windows from source, into a prefix that
# scripts/windows/build.sh builds the program against. Three stages, each a
# recipe in scripts/windows/deps/:
#   qtbase.sh   Qt 6.4.2's qtbase, minimal (the longest part by far);
#   codecs.sh   libsndfile with libogg, libvorbis, FLAC, Opus, mpg123 and
#               LAME, and soxr;
#   qt.sh       qtserialport and qtmultimedia, on top of both.
# The sources are Debian's source packages (apt-get source), except
# qtserialport, whose release tarball is in shared/third-party. Each change to
# a source is a patch in packaging/windows/patches/<component>/, applied here.
#
# Each stage's result is a folder in the cache keyed by its recipe (which
# holds the versions and options), its components' patches, the toolchain
# file, the compiler and the stages below it, and is reused while that key
# holds: a change to the codecs builds neither qtbase nor anything else again.
#   NAVELO_WIN_CACHE   the cache folder (default ~/.cache/navelo-win)
#   NAVELO_WIN_JOBS    parallel jobs (default: nproc)
# Prints the final prefix on its last line of stdout; everything else goes
# to stderr. "build-deps.sh qtbase" or "build-deps.sh codecs" builds that
# stage alone.
set -euo pipefail
# Stages, sources and builds run in $(...); a failure there must stop the
# script too, not leave a half-built stage marked complete.
shopt -s inherit_errexit
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${NAVELO_WIN_CACHE:-$HOME/.cache/navelo-win}
jobs=${NAVELO_WIN_JOBS:-$(nproc)}
toolchain=$here/mingw-w64.cmake
patches=$root/packaging/windows/patches
compiler=$(x86_64-w64-mingw32-g++-posix --version | head -1)
mkdir -p "$cache/src"

log() { echo "[windows deps] $*" >&2; }

# The orig tarball of Debian's source package NAME at VERSION, downloaded
# once into the cache.
debian_source() {
  local name=$1 version=$2 upstream=${2%-*} found
  found=$(ls "$cache/src/${name}_${upstream}".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)
  if [ -z "$found" ]; then
    # A missing signature of the orig tarball (mpg123's) is no reason to stop.
    (cd "$cache/src" && apt-get source --download-only "$name=$version" >&2) || true
    found=$(ls "$cache/src/${name}_${upstream}".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)
  fi
  [ -n "$found" ] || { log "no source for $name $version (is a deb-src line enabled?)"; exit 1; }
  echo "$found"
}

# Unpacks TARBALL into a fresh folder under $work and applies the patches of
# COMPONENT; prints the source folder. A build stopped half way (the work
# folder is kept until its stage is complete) goes on where it stopped.
unpack() {
  local component=$1 tarball=$2 dir=$work/$1 src p
  if [ -e "$dir/.unpacked" ]; then
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
    return
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  tar xf "$tarball" -C "$dir"
  src=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1)
  for p in "$patches/$component"/*.patch; do
    [ -e "$p" ] || continue
    log "$component: $(basename "$p")"
    patch -s -p1 -d "$src" <"$p" >&2
  done
  touch "$dir/.unpacked"
  echo "$src"
}

# A CMake project built with the toolchain and installed into $prefix.
cmake_build() {
  local component=$1 src=$2
  shift 2
  nice cmake -S "$src" -B "$work/$component-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >&2
  nice cmake --build "$work/$component-build" -j"$jobs" >&2
  cmake --install "$work/$component-build" >&2
}

# stage NAME [LOWER...]: the prefix of recipe deps/NAME.sh built on top of a
# copy of the LOWER prefixes; prints it.
stage() {
  local name=$1 recipe=$here/deps/$1.sh key component
  shift
  key=$( {
    echo "$compiler"
    cat "$toolchain" "$recipe"
    echo "$@"
    for component in $(sed -n 's/^components=//p' "$recipe" | tr -d '"'); do
      cat "$patches/$component"/*.patch 2>/dev/null || true
    done
  } | sha256sum | cut -c1-16)
  prefix=$cache/$name-$key
  if [ ! -e "$prefix/.complete" ]; then
    log "building $name into $prefix"
    local began=$SECONDS
    rm -rf "$prefix"
    mkdir -p "$prefix"
    local lower
    for lower in "$@"; do
      cp -a "$lower/." "$prefix/"
      rm -f "$prefix/.complete"
      # pkg-config and CMake files name their prefix: the copies name this one,
      # so that the stage stands on its own.
      grep -rlI --null -F "$lower" "$prefix" | xargs -0 -r sed -i "s|$lower|$prefix|g"
    done
    work=$cache/work-$name-$key
    # shellcheck source=/dev/null
    source "$recipe"
    export NAVELO_WIN_PREFIX=$prefix PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
    unset PKG_CONFIG_PATH
    build
    touch "$prefix/.complete"
    log "$name built in $(((SECONDS - began) / 60)) min $(((SECONDS - began) % 60)) s"
    # What an earlier key of this stage left is of no more use.
    local old
    for old in "$cache/$name"-* "$cache/work-$name"-*; do
      [ "$old" = "$prefix" ] || rm -rf "$old"
    done
  fi
  echo "$prefix"
}

if [ $# -gt 0 ]; then
  stage "$1"
  exit
fi
qtbase=$(stage qtbase)
codecs=$(stage codecs)
final=$(stage qt "$qtbase" "$codecs")
echo "$final"
