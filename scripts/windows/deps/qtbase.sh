# qtbase, for scripts/windows/build-deps.sh: only what the program and its
# tests use (Core, Gui, Widgets, Network, which Qt Multimedia needs, Test, and
# the windows platform plugin), with the third-party libraries bundled in
# Qt's source, so that nothing else has to be cross-built for it. Left out
# as well, for the build's time: HarfBuzz (a tenth of it; the program's
# Czech and English texts need no complex shaping), JPEG and GIF images,
# TUIO touch input.
components=qtbase
build() {
  local src
  src=$(unpack qtbase "$(debian_source qt6-base 6.4.2+dfsg-10)")
  # The host's Qt 6.4.2 (qt6-base-dev) runs moc, rcc and uic.
  cmake_build qtbase "$src" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_icu=OFF \
    `# Debian's tarball has no wintab headers (tablet support); Direct2D is` \
    `# a second paint engine the program does not need` \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_harfbuzz=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_tuiotouch=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
}
