#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) and runs each for SECONDS
# (default 25) on a copy of its seed corpus, several targets side by side:
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# A crash stops with the failing input under build-fuzz/crashes/<target>/ and exit code 1. Each
# target's executions and coverage go to build-fuzz/fuzz-summary.txt. FUZZ_SEED (default 1) fixes
# the order in which inputs are tried, so that a short run finds what the same run found before;
# FUZZ_SEED=0 draws a new order each time (longer runs that look for new faults).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-25}
SEED=${FUZZ_SEED:-1}
shift || true
bash scripts/setup.sh clang libclang-rt-14-dev
BUILD=build-fuzz
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTANKVIEW_FUZZ=ON -DTANKVIEW_BUILD_TESTS=OFF -DTANKVIEW_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

summary="$BUILD/fuzz-summary.txt"
: >"$summary"
run_one() {
  local t=$1 work="$BUILD/fuzz-work/$1" crashes="$BUILD/crashes/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$crashes"
  cp -r "fuzz/corpus/$t/." "$work/corpus/"
  # The parsers may write temporary files; keep them in the work folder.
  # A target's own options (fuzz/<target>.options) come last and win.
  local own=()
  if [ -f "fuzz/$t.options" ]; then read -r -a own <"fuzz/$t.options"; fi
  if TMPDIR="$work" "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -max_len=4096 -timeout=10 \
       -rss_limit_mb=1024 -seed="$SEED" -artifact_prefix="$crashes/" -print_final_stats=1 "${own[@]}" \
       "$work/corpus" >"$work/log" 2>&1; then
    local runs cov
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?')
    cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*' || echo '?')
    echo "$t ${runs} executions, coverage ${cov} edges, 0 crashes" >>"$summary"
  else
    echo "$t FAILED: see $work/log and $crashes/" >>"$summary"
    tail -40 "$work/log" >&2
    return 1
  fi
}

failed=0
pids=()
jobs_max=$(nproc)
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs_max" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
sort "$summary"
exit $failed
