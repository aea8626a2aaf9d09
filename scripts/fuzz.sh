#!/usr/bin/env bash
# scripts/fuzz.sh [TARGET...]
#
# Builds the fuzz targets (core, hht, cli, mex, ensemble_mex, sift_mex; all of them when none
# is named) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each for a bounded time, starting from the seed corpus
# in tests/fuzz/corpus/<target>/. Fails when any target finds an input that
# crashes, leaks, reads or writes out of bounds, hits undefined behaviour,
# times out or violates one of the properties the target checks.
#
#   FUZZ_SECONDS    seconds per target (default 60)
#   FUZZ_PARALLEL   1: run the targets at the same time (default when there
#                   are at least 4 processors), 0: one after the other
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
#
# New inputs go to build-fuzz/corpus/<target>/, findings to
# build-fuzz/findings/<target>/ (crash-*, leak-*, timeout-*, oom-*). To keep a
# finding as a regression case, copy it into tests/fuzz/corpus/<target>/:
# every ctest run then runs it. To replay one:
#   build-fuzz/tests/fuzz/velsift_fuzz_<target> build-fuzz/findings/<target>/crash-...
# To keep what a run reached beyond the corpus (see tests/fuzz/make_seeds.py):
#   build-fuzz/tests/fuzz/velsift_fuzz_<target> -merge=1 -use_counters=0 \
#     tests/fuzz/corpus/<target> build-fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
parallel=${FUZZ_PARALLEL:-$([ "$jobs" -ge 4 ] && echo 1 || echo 0)}
all_targets=(core hht cli mex ensemble_mex sift_mex)
targets=("$@")
[ "${#targets[@]}" -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  case " ${all_targets[*]} " in
    *" $t "*) ;;
    *) echo "fuzz.sh: unknown target '$t' (targets: ${all_targets[*]})" >&2; exit 2 ;;
  esac
done
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz.sh: FUZZ_SECONDS must be a whole number of seconds" >&2; exit 2 ;;
esac

bash scripts/ensure-packages.sh cmake make clang libclang-rt-dev googletest libgtest-dev libgmock-dev

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELSIFT_FUZZ=ON -DVELSIFT_SANITIZE=address,undefined,fuzzer-no-link \
  -DVELSIFT_WITH_OCTAVE=OFF -DVELSIFT_BUILD_BENCH=OFF -DVELSIFT_BUILD_TESTS=ON >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "velsift_fuzz_$t"); done
cmake --build "$dir" -j"$jobs" "${build_targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local t=$1
  local work="$dir/corpus/$t" findings="$dir/findings/$t" log="$dir/logs/$t.log"
  mkdir -p "$work" "$findings" "$dir/logs"
  local extra=()
  [ -f "tests/fuzz/$t.dict" ] && extra+=("-dict=tests/fuzz/$t.dict")
  # New inputs go to the first folder; the seeds are only read.
  "$dir/tests/fuzz/velsift_fuzz_$t" "${extra[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1
}

declare -A status
if [ "$parallel" = 1 ]; then
  declare -A pids
  for t in "${targets[@]}"; do run_target "$t" & pids[$t]=$!; done
  for t in "${targets[@]}"; do
    if wait "${pids[$t]}"; then status[$t]=0; else status[$t]=1; fi
  done
else
  for t in "${targets[@]}"; do
    if run_target "$t"; then status[$t]=0; else status[$t]=1; fi
  done
fi

passed=0
failed=0
for t in "${targets[@]}"; do
  log="$dir/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  if [ "${status[$t]}" = 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $t: passed, ${runs:-?} inputs in ${seconds} s, corpus $(ls "$dir/corpus/$t" | wc -l) files"
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAILED, log $log, findings:"
    ls "$dir/findings/$t" | sed 's/^/  /' || true
    grep -E 'ERROR: |SUMMARY: |fuzz property violated|runtime error|error in line' "$log" \
      | head -5 | sed 's/^/  /' || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
