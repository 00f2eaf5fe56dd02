#!/usr/bin/env bash
# Builds the Windows programs and the setup program (scripts/windows/build.sh)
# and tests them under Wine:
#   1. the test programs that need no pseudo-terminal, through CTest;
#   2. navelo-cli.exe against the native kv8-sim on a pty that Wine maps as
#      COM1 (and COM12): version, read, write --verify, upload --fast, a port
#      in use and one absent, the language of Windows;
#   3. navelo-cfg.exe under Xvfb: "Test comm." answers "KV 1.10";
#   4. the setup program installed silently into a fresh Wine prefix, the
#      installed navelo-cli.exe run, then uninstalled.
# Wine 8.0 never completes QSerialPort's overlapped wait for received bytes;
# the runs against kv8-sim set NAVELO_WINE_SERIAL_POLL=1 (link/InputQueuePoll).
# NAVELO_WIN_SCREENSHOT=FILE also saves a picture of the installed window in
# Czech after "Test comm.".
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/../.."
root=$PWD
# shellcheck source=scripts/took.sh
source scripts/took.sh
began=$SECONDS
scripts/windows/build.sh
took "Windows build and setup program" "$began"
began=$SECONDS
prefix=$(cat build-win64/deps-prefix)
# The native simulator, from the Linux build's tree.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build --target kv8-sim -j"${NAVELO_WIN_JOBS:-$(nproc)}" >/dev/null
sim_program=$root/build/tools/kv8-sim/kv8-sim
version=$(sed -n 's/^project(NaveloCFG VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$root/build-win64/navelo-cfg-$version-win64.exe

work=$(mktemp -d "${TMPDIR:-/tmp}/navelo-wine.XXXXXX")
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
  WINEPREFIX=$work/wine-install wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# The 64-bit loader itself: /usr/bin/wine would take the 32-bit one where
# wine32 is installed, which a kernel without 32-bit support cannot run.
wine=/usr/lib/wine/wine64
export WINELOADER=$wine
export WINEDEBUG=-all
# No prompts for Wine's Mono and Gecko, which nothing here needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
export WINEPREFIX=$work/wine
unset DISPLAY
winepath_of() { echo "Z:${1//\//\\}"; }
# The build's programs find Qt, the codecs and the mingw runtime here.
export WINEPATH="$(winepath_of "$prefix/bin");$(winepath_of "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")");$(winepath_of /usr/x86_64-w64-mingw32/lib)"
"$wine" wineboot --init >/dev/null 2>&1
wineserver -w

passed=0
failed=0
check() { # check NAME COMMAND...: the command's status decides
  if "${@:2}"; then
    passed=$((passed + 1)); echo "PASS: $1"
  else
    failed=$((failed + 1)); echo "FAIL: $1"
  fi
}
contains() { grep -q -- "$2" "$1" || { echo "  expected \"$2\" in:"; sed 's/^/    /' "$1"; return 1; }; }

# --- 1. the test programs -------------------------------------------------
echo "== test programs under Wine"
# Wine hands no QT_* variable of the Unix environment on to a Windows
# program; the user's environment in the registry it does.
"$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
if ctest --test-dir build-win64 --output-on-failure -j"${NAVELO_WIN_JOBS:-$(nproc)}" >"$work/ctest.log" 2>&1; then
  ctest_ok=true
else
  ctest_ok=false
fi
"$wine" reg delete 'HKCU\Environment' /v QT_QPA_PLATFORM /f >/dev/null 2>&1
cat "$work/ctest.log"
check "CTest under Wine" $ctest_ok

# --- 2. navelo-cli.exe against kv8-sim -------------------------------------
echo "== navelo-cli.exe against kv8-sim"
cli=$root/build-win64/cli/navelo-cli.exe
start_sim() { # start_sim OUT ARGS...: kv8-sim on a new pty, whose path goes to $pty
  # Not in $(...): the simulator's process must be known here to be stopped.
  "$sim_program" "${@:2}" >"$1" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^PTY ' "$1" && break
    sleep 0.05
  done
  pty=$(sed -n 's/^PTY //p' "$1")
}
# Wine makes its COM ports from this key each time it starts.
map_ports() { # map_ports PTY COMn...
  local pty=$1 com
  for com in "${@:2}"; do
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$pty" /f >/dev/null 2>&1
  done
  wineserver -k || true
  wineserver -w
}
start_sim "$work/sim.out" --config-init 16=0xFD,18=8,19=3,20=45
map_ports "$pty" COM1 COM12
export NAVELO_WINE_SERIAL_POLL=1
cs() { LANG=cs_CZ.UTF-8 LC_ALL= LANGUAGE= "$wine" "$cli" "$@"; }

cs --port COM1 version >"$work/version.out" 2>&1 || true
check "version on COM1" contains "$work/version.out" "verze modulu: KV 1.10"
cs --port COM12 version >"$work/com12.out" 2>&1 || true
check "version on COM12 (a port above COM10)" contains "$work/com12.out" "verze modulu: KV 1.10"
cs --port COM1 read >"$work/read.out" 2>&1 || true
check "read" contains "$work/read.out" "(predzvaneni): 8 s"
cs --port COM1 write --set predzvaneni=12 pokles_zavor=5 --verify >"$work/write.out" 2>&1 \
  && cs --port COM1 read --json >"$work/read2.out" 2>&1 || true
check "write --set --verify, read back" contains "$work/read2.out" '"predzvaneni": *12'
python3 - "$work/tone.wav" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(1); w.setframerate(22050)
    w.writeframes(bytes(128 + int(60 * math.sin(2 * math.pi * 440 * i / 22050)) for i in range(22050)))
EOF
upload_ok=true
cs --port COM1 --fast upload "Z:$work/tone.wav" >"$work/upload.out" 2>&1 || upload_ok=false
check "upload --fast" $upload_ok
$upload_ok || cat "$work/upload.out"
# Windows answers "access denied" for a port another program holds. Wine
# shares its serial ports, but answers so for a port that names a folder.
mkdir -p "$work/folder"
map_ports "$work/folder" COM13
cs --port COM13 version >"$work/busy.out" 2>&1 || true
check "access denied: the port is in use" contains "$work/busy.out" "COM13 nelze otevřít: port používá jiný program"
cs --port COM14 version >"$work/absent.out" 2>&1 || true
check "a port that does not exist" contains "$work/absent.out" "COM14.* neexistuje"
LANG=en_US.UTF-8 LC_ALL= LANGUAGE= "$wine" "$cli" --port COM1 version >"$work/english.out" 2>&1 || true
check "English where Windows is in English" contains "$work/english.out" "module version: KV 1.10"

# --- 3. the window under Xvfb ----------------------------------------------
echo "== navelo-cfg.exe under Xvfb"
display=:$((100 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
sleep 1
# Test comm. from the window; the window's record shows what the module answered.
window_test() { # window_test PREFIX PROGRAM LOG [SCREENSHOT]
  local log=$3 shot=${4:-} win=""
  printf '[Options]\r\nCOMserial=1\r\nLogFile=%s\r\n' "$(winepath_of "$log")" \
    >"$1/drive_c/windows/brodelCFG.ini"
  # A Wine desktop still running from a program started without the display
  # (navelo-cli above) would take the window, and show it nowhere.
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -w
  DISPLAY=$display LANG=cs_CZ.UTF-8 LC_ALL= LANGUAGE= WINEPREFIX=$1 "$wine" "$2" >"$work/app.log" 2>&1 &
  local app=$!
  pids+=($app)
  stop_app() {
    kill "$app" 2>/dev/null || true
    WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  }
  for _ in $(seq 600); do
    win=$(DISPLAY=$display xdotool search --onlyvisible --name 'KV8' 2>/dev/null | head -n1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "  the main window did not appear"; stop_app "$1"; return 1; }
  sleep 2
  DISPLAY=$display xdotool mousemove --window "$win" 60 143 click 1
  for _ in $(seq 100); do
    grep -q '"firmware"' "$log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 1
  [ -z "$shot" ] || DISPLAY=$display import -window "$win" "$shot"
  stop_app "$1"
  contains "$log" '"firmware": *"KV 1.10"'
}
check "the window's Test comm. answers KV 1.10" window_test "$WINEPREFIX" "$root/build-win64/app/navelo-cfg.exe" "$work/window.jsonl"

# --- 4. the setup program ---------------------------------------------------
echo "== $(basename "$setup") into a fresh Wine prefix"
export WINEPREFIX=$work/wine-install
unset WINEPATH
"$wine" wineboot --init >/dev/null 2>&1
wineserver -w
map_ports "$pty" COM1
installed="$WINEPREFIX/drive_c/Program Files/Navelo CFG"
"$wine" "$setup" /S
wineserver -w
check "installed" test -f "$installed/navelo-cli.exe" -a -f "$installed/navelo-cfg.exe"
check "Start-menu entry" test -n "$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Navelo CFG*.lnk' | head -1)"
cli="$installed/navelo-cli.exe"
cs --version >"$work/installed-version.out" 2>&1 || true
check "installed navelo-cli.exe --version" contains "$work/installed-version.out" "$version"
cs --port COM1 version >"$work/installed-module.out" 2>&1 || true
check "installed navelo-cli.exe version against kv8-sim" contains "$work/installed-module.out" "verze modulu: KV 1.10"
check "the installed window's Test comm. answers KV 1.10" \
  window_test "$WINEPREFIX" "$installed/navelo-cfg.exe" "$work/installed-window.jsonl" "${NAVELO_WIN_SCREENSHOT:-}"
"$wine" "$installed/Uninstall.exe" /S
wineserver -w
sleep 2
check "uninstalled" test ! -e "$installed/navelo-cli.exe"

echo "windows: $passed passed, $failed failed"
took "Windows tests" "$began"
[ "$failed" -eq 0 ]
