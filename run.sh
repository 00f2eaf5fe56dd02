#!/usr/bin/env bash
# Builds the program in Release and starts it.
# --demo: starts it against kv8-sim, a simulated module on a pseudo-terminal,
# with COM1 pointing at it through a settings directory of its own.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null

if [ "${1:-}" != "--demo" ]; then
  cmake --build build-release -j"$(nproc)" --target navelo-cfg
  exec build-release/app/navelo-cfg "$@"
fi
shift

cmake --build build-release -j"$(nproc)" --target navelo-cfg kv8-sim
demo=$(mktemp -d "${TMPDIR:-/tmp}/navelo-demo.XXXXXX")
# The simulated module starts with a plausible configuration of its own, so
# that a read visibly changes the window.
build-release/tools/kv8-sim/kv8-sim \
  --config-init 16=0xFD,18=8,19=3,20=45 \
  --log "$demo/kv8-sim.log" \
  --dump-config "$demo/module-config.bin" \
  --dump-wav "$demo/module-sound.wav" \
  >"$demo/kv8-sim.out" &
sim=$!

finish() {
  if kill -0 "$sim" 2>/dev/null; then
    kill -TERM "$sim"
    wait "$sim" || true
  fi
  echo "Simulator traffic log:     $demo/kv8-sim.log"
  echo "Module configuration dump: $demo/module-config.bin"
  echo "Module sound memory (WAV): $demo/module-sound.wav"
}
trap finish EXIT
trap 'exit 130' INT TERM

pty=""
for _ in $(seq 100); do
  pty=$(sed -n 's/^PTY //p' "$demo/kv8-sim.out")
  [ -n "$pty" ] && break
  kill -0 "$sim" 2>/dev/null || { echo "kv8-sim did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$pty" ] || { echo "kv8-sim gave no pseudo-terminal" >&2; exit 1; }

printf '[Options]\nCOMserial=1\n[Ports]\nCOM1=%s\n' "$pty" >"$demo/brodelCFG.ini"
echo "Simulated KV8 module on $pty (COM1); settings in $demo/brodelCFG.ini"
XDG_CONFIG_HOME="$demo" build-release/app/navelo-cfg "$@"
