#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# "ensure-deps.sh screenshot" also installs what packaging/take-screenshot.sh needs.
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev
  libsndfile1-dev libsoxr-dev pulseaudio clang-tidy lame
  qt6-l10n-tools dpkg-dev desktop-file-utils appstream librsvg2-bin imagemagick)
if [ "${1:-}" = "screenshot" ]; then
  packages+=(xvfb xauth xdotool)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
