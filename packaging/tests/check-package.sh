#!/usr/bin/env bash
# Builds the Debian package from an already built tree, unpacks it into a
# temporary root and checks what a user would get: the file list the README's
# "Install" section promises, the computed dependencies, no maintainer scripts,
# and programs that run from the unpacked tree and tell their version.
# Usage: check-package.sh BUILD_DIR README VERSION HAVE_CLI(0|1)
set -euo pipefail
build=$1 readme=$2 version=$3 have_cli=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
tr ',' '\n' <<<"$depends" | awk '{print $1}' >"$work/depends"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
  grep -Fxq "$lib" "$work/depends" || fail "Depends lacks $lib"
done
dpkg-deb -f "$deb" Recommends | tr ',' '\n' | awk '{print $1}' | grep -Fxq qt6-translations-l10n \
  || fail "Recommends lacks qt6-translations-l10n"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"

dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm config triggers; do
  [ -e "$work/control/$script" ] && fail "package has a maintainer script: $script"
done

dpkg-deb -x "$deb" "$work/root"
[ "$(ls -A "$work/root")" = "usr" ] || fail "package installs outside /usr: $(ls -A "$work/root")"
(cd "$work/root/usr" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/got"
# The README's promise: the ```text block in its "## Install" section.
awk '/^## /{install = ($0 == "## Install")} install && /^```text/{block = 1; next}
     block && /^```/{exit} block && NF {print $1}' "$readme" | sort >"$work/promised"
[ -s "$work/promised" ] || fail "no file list found in the Install section of $readme"
if [ "$have_cli" != 1 ]; then
  grep -vx 'bin/navelo-cli' "$work/promised" >"$work/expected" || true
else
  cp "$work/promised" "$work/expected"
fi
if ! diff -u "$work/expected" "$work/got" >"$work/files.diff"; then
  fail "installed files differ from the README (- promised, + installed):"; cat "$work/files.diff"
fi
echo "installed files:"; sed 's/^/  /' "$work/got"

bin=$work/root/usr/bin
metainfo=$work/root/usr/share/metainfo/cz.navelo.NaveloCfg.metainfo.xml
for program in "$bin"/*; do
  name=$(basename "$program")
  if readelf -d "$program" | grep -Eq 'RPATH|RUNPATH'; then
    fail "$name carries a library search path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
  fi
  grep -q "<binary>$name</binary>" "$metainfo" || fail "$name is not among the AppStream <provides>"
done

# expect NAME EXPECTED_FIRST_LINE ARGS...: exit code 0 and that first line.
expect() {
  local name=$1 want=$2 out code=0
  shift 2
  out=$(QT_QPA_PLATFORM=offscreen timeout 20 "$bin/$name" "$@" 2>"$work/stderr") || code=$?
  [ $code -eq 0 ] || { fail "$name $* exited $code: $(cat "$work/stderr")"; return; }
  echo "$name $*: ${out%%$'\n'*}"
  case $want in
    *'*'*) [[ $out == $want ]] || fail "$name $* printed: $out" ;;
    *) [ "${out%%$'\n'*}" = "$want" ] || fail "$name $* printed \"${out%%$'\n'*}\", not \"$want\"" ;;
  esac
}
expect navelo-cfg "navelo-cfg $version" --version
expect navelo-cfg '*--version*' --help
expect navelo-kv8-sim "kv8-sim (Navelo CFG) $version" --version
expect navelo-kv8-sim '*--version*' --help
if [ -e "$bin/navelo-cli" ]; then
  expect navelo-cli "*$version*" --version
  expect navelo-cli '*--version*' --help
  # The English texts travel inside the program; nothing else is installed for them.
  LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= expect navelo-cli \
    "navelo-cli $version: setting up the KV8 level-crossing signalling module from the command line" --help
  LANG=cs_CZ.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= expect navelo-cli \
    "navelo-cli $version: nastavení modulu přejezdové signalizace KV8 z příkazové řádky" --help
fi

[ $status -eq 0 ] && echo "package checks passed"
exit $status
