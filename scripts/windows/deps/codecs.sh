# libsndfile with the codecs it reads FLAC, Ogg Vorbis, Opus and MP3 with,
# and soxr, for scripts/windows/build-deps.sh. Debian 12's source packages.
components="libogg libvorbis flac opus mpg123 lame libsndfile soxr"
# An autotools project: its configure script for the same compiler, built
# and installed into $prefix.
configure_build() {
  local src=$1
  shift
  (cd "$src" && nice ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" \
      --enable-shared --disable-static CC=x86_64-w64-mingw32-gcc-posix "$@" >&2 \
    && nice make -j"$jobs" >&2 && make install >&2)
}

build() {
  local src no_extras=(-DBUILD_TESTING=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF)

  src=$(unpack libogg "$(debian_source libogg 1.3.5-3)")
  cmake_build libogg "$src" "${no_extras[@]}" -DINSTALL_DOCS=OFF

  src=$(unpack libvorbis "$(debian_source libvorbis 1.3.7-1)")
  cmake_build libvorbis "$src" "${no_extras[@]}"

  src=$(unpack flac "$(debian_source flac 1.4.2+ds-2)")
  cmake_build flac "$src" "${no_extras[@]}" -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DBUILD_CXXLIBS=OFF -DWITH_OGG=ON

  # Opus 1.3.1's tarball lacks a file its CMake build includes; its
  # configure script builds it. Its hardening (stack protector,
  # _FORTIFY_SOURCE, which it adds unless CFLAGS define it) needs mingw's
  # libssp, which the DLL would then need too.
  src=$(unpack opus "$(debian_source opus 1.3.1-3)")
  configure_build "$src" --disable-doc --disable-extra-programs --disable-hardening \
    CFLAGS="-O2 -D_FORTIFY_SOURCE=0"

  src=$(unpack mpg123 "$(debian_source mpg123 1.31.2-1+deb12u1)")
  cmake_build mpg123 "$src/ports/cmake" "${no_extras[@]}" -DBUILD_LIBOUT123=OFF

  # LAME has no CMake build. Its export list names the decoder's functions
  # too, so the decoder stays in.
  src=$(unpack lame "$(debian_source lame 3.100-6)")
  configure_build "$src" --disable-frontend --disable-gtktest

  src=$(unpack libsndfile "$(debian_source libsndfile 1.2.0-1+deb12u1)")
  # mpg123's CMake build has large-file names only (mpg123_seek_64); with
  # _FILE_OFFSET_BITS=64 mpg123.h gives libsndfile those names too.
  cmake_build libsndfile "$src" "${no_extras[@]}" -DENABLE_CPACK=OFF -DENABLE_EXTERNAL_LIBS=ON \
    -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=ON \
    -DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64

  src=$(unpack soxr "$(debian_source libsoxr 0.1.3-4)")
  cmake_build soxr "$src" "${no_extras[@]}" -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF \
    -DWITH_LSR_BINDINGS=OFF
}
