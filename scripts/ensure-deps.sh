#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# "ensure-deps.sh screenshot" also installs what packaging/take-screenshot.sh needs.
# "ensure-deps.sh windows" also installs what scripts/windows/build.sh and test.sh need:
# the mingw-w64 cross compiler, 64-bit Wine (the setup program is 64-bit too, so no
# wine32), NSIS, the host's qsb for Qt Multimedia's shaders, Xvfb, and the
# source-package tools; it enables the source lines that apt-get source reads.
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev
  libsndfile1-dev libsoxr-dev pulseaudio clang-tidy lld
  qt6-l10n-tools qt6-translations-l10n dpkg-dev desktop-file-utils appstream librsvg2-bin imagemagick)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
updated=0
case "${1:-}" in
  screenshot)
    packages+=(xvfb xauth xdotool) ;;
  windows)
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      wine wine64 nsis qt6-shadertools-dev ninja-build xvfb xauth xdotool xz-utils python3)
    src=/etc/apt/sources.list.d/navelo-deb-src.sources
    if [ ! -f "$src" ]; then
      printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
        'Suites: bookworm bookworm-updates' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $sudo tee "$src" >/dev/null
      updated=1
    fi
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ $updated -eq 1 ] && [ ${#missing[@]} -eq 0 ]; then
  $sudo apt-get update -qq
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
