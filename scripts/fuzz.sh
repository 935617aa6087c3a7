#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]
set -eu
secs=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTQ_FUZZ=ON -DTQ_BENCH=OFF -DTQ_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all
# Leaks that system libraries keep for themselves are named in one file.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan-system.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
shopt -s nullglob
status=0
for t in "$build"/fuzz/*; do
  [ -x "$t" ] && [ -f "$t" ] || continue
  name=$(basename "$t")
  work=$build/fuzz-work/$name
  mkdir -p "$work/corpus"
  seeds=()
  if [ -f "$t.corpus" ]; then
    seed=$(cat "$t.corpus")
    [ -d "$seed" ] && seeds=("$seed")
  fi
  echo "== fuzzing $name for ${secs}s"
  # Absolute paths: a target may change its current directory.
  if ! (cd "$work" && "$t" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
         -print_final_stats=0 -artifact_prefix="$work/" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1); then
    echo "fuzz target $name failed:"; tail -n 40 "$work/log"; status=1
  else
    tail -n 1 "$work/log"
  fi
done
exit $status
