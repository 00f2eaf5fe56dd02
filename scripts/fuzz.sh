#!/usr/bin/env bash
# Fuzzes every target of tests/fuzz for SECONDS each with libFuzzer (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer) and prints the executions and
# findings per target. Exits non-zero on any finding.
# Findings (crash-*, timeout-*, oom-*, leak-*) go to build-fuzz/findings/<target>/;
# replay one with: build-fuzz/tests/fuzz/fuzz_<target> FILE
set -euo pipefail
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
cd "$(dirname "$0")/.."

scripts/ensure-deps.sh
# clang and the libFuzzer runtime, only for fuzzing: ./test.sh needs neither.
packages=(clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DNAVELO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mapfile -t targets < <(grep -v '^$' "$build/tests/fuzz/targets.txt")
nice cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# The settings targets sync a file per input: a RAM disk keeps that cheap.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )/navelo-fuzz.XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
# settings_write writes as nobody into a folder in here.
chmod 755 "$scratch"

status=0
summary=()
for t in "${targets[@]}"; do
  # New inputs go to a working corpus in the build tree; the seeds stay as they are.
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  rm -f "$findings"/*
  # settings_write runs its in-place write as nobody: a crash there is saved by nobody.
  chmod 1777 "$findings"
  log="$build/findings/$t.log"
  echo "== $t: ${seconds}s"
  set +e
  TMPDIR="$scratch" nice "$build/tests/fuzz/fuzz_$t" "$work" "tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  count=$(find "$findings" -type f | wc -l)
  if [ "$rc" -ne 0 ] && [ "$count" -eq 0 ]; then
    count=1   # died without leaving an input behind: still a finding
  fi
  if [ "$count" -ne 0 ]; then
    status=1
    grep -E 'ERROR|invariant broken|SUMMARY' "$log" | head -5 || true
  fi
  summary+=("$(printf '%-16s execs %10s  findings %d  (exit %d)' "$t" "${execs:-?}" "$count" "$rc")")
done

echo
printf '%s\n' "${summary[@]}"
exit $status
