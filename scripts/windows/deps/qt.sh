# Qt Serial Port and Qt Multimedia (its Windows Media Foundation backend) on
# the qtbase and codecs stages, for scripts/windows/build-deps.sh.
components="qtserialport qtmultimedia"
build() {
  local src host_qt=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  # Not on Debian's mirror: the unmodified release, kept in shared/third-party.
  local tarball
  tarball=$(shared_path third-party/qtserialport-everywhere-src-6.4.2.tar.xz)
  echo "682626d3ae07074df0f707dab880f1eab1c133a04d5bed688a3ec63af305ae89  $tarball" | sha256sum -c --quiet - >&2
  src=$(unpack qtserialport "$tarball")
  cmake_build qtserialport "$src" "${host_qt[@]}"

  # The host's qsb (qt6-shadertools-dev) compiles the video shaders.
  src=$(unpack qtmultimedia "$(debian_source qt6-multimedia 6.4.2-5)")
  cmake_build qtmultimedia "$src" "${host_qt[@]}" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_spatialaudio=OFF -DFEATURE_spatialaudio_quick3d=OFF \
    -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF -DFEATURE_wmf=ON
}
