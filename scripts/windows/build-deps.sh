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
# file, the compiler and the keys of the stages below it, and is reused while
# that key holds: a change to the codecs builds neither qtbase nor anything
# else again. No key holds a path, so a stage built in one cache folder
# serves any other.
#
# A stage missing from the cache comes from a seed when there is one for its
# key: <stage>-<key>.tar.xz in the seed folder, its finished prefix as this
# script left it, checked against the folder's SHA256SUMS, unpacked, and the
# prefix its files name rewritten to this cache's. Otherwise it is built.
# "build-deps.sh seeds DIR" packs the cache's finished stages into DIR so.
#   NAVELO_WIN_CACHE   the cache folder (default ~/.cache/navelo-win)
#   NAVELO_WIN_JOBS    parallel jobs (default: nproc)
#   NAVELO_WIN_SEED    the seed folder (default: windows-deps in the shared
#                      folder beside the project); empty for none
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

# PATH inside the folder shared beside the project (../shared, or
# NAVELO_SHARED); a fresh clone in a temporary folder has none beside it and
# takes the machine's /work/shared.
shared_path() {
  local base
  for base in "${NAVELO_SHARED:-$root/../shared}" /work/shared; do
    if [ -e "$base/$1" ]; then
      echo "$base/$1"
      return
    fi
  done
  echo "${NAVELO_SHARED:-$root/../shared}/$1"
}

if [ "${NAVELO_WIN_SEED+set}" = set ]; then
  seeds=$NAVELO_WIN_SEED
else
  seeds=$(shared_path windows-deps)
fi

# pkg-config, CMake and qmake files name their prefix: those under DIR that
# name OLD name NEW instead, so that a prefix stands on its own wherever it is.
rename_prefix() {
  local old=$1 new=$2 dir=$3
  grep -rlI --null -F "$old" "$dir" | xargs -0 -r sed -i "s|$old|$new|g"
}

# seed NAME KEY: the stage's prefix unpacked from its seed into $prefix;
# false when the seed folder has none for this key, or one whose checksum
# fails (then it is built).
seed() {
  local name=$1 key=$2 tarball=$seeds/$1-$2.tar.xz unpacked old
  [ -n "$seeds" ] && [ -e "$tarball" ] || return 1
  if ! (cd "$seeds" && grep -E "^[0-9a-f]{64}  $name-$key\.tar\.xz\$" SHA256SUMS | sha256sum -c --strict --quiet - >&2); then
    log "$name: $tarball has no matching checksum in SHA256SUMS; building it instead"
    return 1
  fi
  log "$name from the seed $tarball"
  unpacked=$cache/seed-$name-$key
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  tar xf "$tarball" -C "$unpacked"
  if [ ! -e "$unpacked/$name-$key/.complete" ]; then
    log "$name: $tarball holds no finished $name-$key/; building it instead"
    rm -rf "$unpacked"
    return 1
  fi
  # The seed was built in another cache folder, which its files name.
  for old in $(grep -rhoI -E "/[^[:space:]\"';:=]*/$name-$key" "$unpacked/$name-$key" | sort -u || true); do
    [ "$old" = "$prefix" ] || rename_prefix "$old" "$prefix" "$unpacked/$name-$key"
  done
  rm -rf "$prefix"
  mv "$unpacked/$name-$key" "$prefix"
  rm -rf "$unpacked"
}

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
  local name=$1 recipe=$here/deps/$1.sh key component lower lowers=()
  shift
  # A lower stage by its folder's name, which is its name and key.
  for lower in "$@"; do
    lowers+=("$(basename "$lower")")
  done
  key=$( {
    echo "$compiler"
    cat "$toolchain" "$recipe"
    echo "${lowers[*]}"
    for component in $(sed -n 's/^components=//p' "$recipe" | tr -d '"'); do
      cat "$patches/$component"/*.patch 2>/dev/null || true
    done
  } | sha256sum | cut -c1-16)
  prefix=$cache/$name-$key
  log "$name: key $key"
  if [ -e "$prefix/.complete" ]; then
    log "$name from the cache"
  else
    local began=$SECONDS
    if seed "$name" "$key"; then
      log "$name from a seed in $((SECONDS - began)) s"
    else
      log "building $name into $prefix"
      rm -rf "$prefix"
      mkdir -p "$prefix"
      for lower in "$@"; do
        cp -a "$lower/." "$prefix/"
        rm -f "$prefix/.complete"
        rename_prefix "$lower" "$prefix" "$prefix"
      done
      work=$cache/work-$name-$key
      # shellcheck source=/dev/null
      source "$recipe"
      export NAVELO_WIN_PREFIX=$prefix PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
      unset PKG_CONFIG_PATH
      build
      touch "$prefix/.complete"
      log "$name built in $(((SECONDS - began) / 60)) min $(((SECONDS - began) % 60)) s"
    fi
    # What an earlier key of this stage left is of no more use.
    local old
    for old in "$cache/$name"-* "$cache/work-$name"-*; do
      [ "$old" = "$prefix" ] || rm -rf "$old"
    done
  fi
  echo "$prefix"
}

# seeds DIR: each finished stage of the cache as DIR/<stage>-<key>.tar.xz,
# with DIR/SHA256SUMS.
make_seeds() {
  local dir=$1 stage_dir
  mkdir -p "$dir"
  for stage_dir in "$cache"/*/.complete; do
    stage_dir=$(basename "$(dirname "$stage_dir")")
    log "seed $dir/$stage_dir.tar.xz"
    tar cJf "$dir/$stage_dir.tar.xz" -C "$cache" "$stage_dir"
  done
  (cd "$dir" && sha256sum -- *.tar.xz >SHA256SUMS)
}

if [ "${1:-}" = seeds ]; then
  [ $# -eq 2 ] || { log "usage: build-deps.sh seeds DIR"; exit 2; }
  make_seeds "$2"
  exit
fi
if [ $# -gt 0 ]; then
  stage "$1"
  exit
fi
qtbase=$(stage qtbase)
codecs=$(stage codecs)
final=$(stage qt "$qtbase" "$codecs")
echo "$final"
