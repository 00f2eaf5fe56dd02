#!/usr/bin/env bash
# Builds Navelo CFG for 64-bit Windows here, with the mingw-w64 cross
# compiler, and its setup program: build-win64/navelo-cfg-<version>-win64.exe.
# The dependencies come from scripts/windows/build-deps.sh (cached, see
# there); NAVELO_WIN_JOBS sets the parallel jobs (default: nproc). Extra
# arguments go to CMake.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/../.."
scripts/ensure-deps.sh windows
jobs=${NAVELO_WIN_JOBS:-$(nproc)}
prefix=$(scripts/windows/build-deps.sh | tail -1)
mkdir -p build-win64
echo "$prefix" >build-win64/deps-prefix
export NAVELO_WIN_PREFIX=$prefix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
unset PKG_CONFIG_PATH
# CTest runs the test programs under Wine (scripts/windows/test.sh).
# Everything lands in one folder on Windows: the programs, their DLLs, and
# Qt's plugin folders beside them.
cmake -S . -B build-win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_BINDIR=. \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine-test.sh" "$@"
nice cmake --build build-win64 -j"$jobs"
(cd build-win64 && nice cpack -G NSIS)
ls -l build-win64/navelo-cfg-*-win64.exe
