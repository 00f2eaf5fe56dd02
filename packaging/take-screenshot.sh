#!/usr/bin/env bash
# Retakes screenshots/main-window.png, the picture the AppStream metadata
# points at: the real program under Xvfb against kv8-sim, after "Test comm."
# and a configuration read. Usage: packaging/take-screenshot.sh [BUILD_DIR]
# (default build/, which must hold navelo-cfg and kv8-sim).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
"$here/../scripts/ensure-deps.sh" screenshot

work=$(mktemp -d "${TMPDIR:-/tmp}/navelo-shot.XXXXXX")
display=:$((90 + RANDOM % 100))
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap finish EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
"$build/tools/kv8-sim/kv8-sim" --config-init 16=0xFD,18=8,19=3,20=45 >"$work/sim.out" &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^PTY ' "$work/sim.out" && break
  sleep 0.05
done
printf '[Options]\nCOMserial=1\n[Ports]\nCOM1=%s\n' "$(sed -n 's/^PTY //p' "$work/sim.out")" >"$work/brodelCFG.ini"

export DISPLAY=$display
XDG_CONFIG_HOME=$work "$build/app/navelo-cfg" >"$work/app.log" 2>&1 &
pids+=($!)
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name 'KV8' 2>/dev/null | head -n1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the main window did not appear" >&2; exit 1; }

# Without a window manager the window stays where Qt put it; every click is
# relative to it. The layout is the fixed one of the original program.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep "${3:-1}"; }
click 60 143 2     # Test comm. -> "KV 1.10"
click 113 8        # menu Přenos
click 181 53 4     # Načíst data z modulu, then its message box
click 138 106      # OK
xdotool mousemove 790 590
sleep 0.5
import -window "$win" "$here/screenshots/main-window.png"
echo "wrote $here/screenshots/main-window.png"
