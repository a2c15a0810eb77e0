#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each, all at once, on copies of the kept
# corpora, and fails if any target reports a crash, leak, hang or sanitizer error.
# usage: fuzz/run.sh BUILD_DIR SECONDS [target...]   (FUZZ_RUN_DIR: where the run works, default BUILD_DIR/fuzz-run)
# With FUZZ_RUNS set (the smoke run of `make test`), each target makes exactly that many runs, or the
# number its line in fuzz/smoke-runs gives, from a fixed seed and with no time limit (SECONDS is not
# used): every smoke run repeats the same inputs. A target's dictionary is fuzz/TARGET.dict.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/*_fuzz; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
work=${FUZZ_RUN_DIR:-"$build/fuzz-run"}  # runs, corpora, logs and findings of this run
rm -rf "$work"
mkdir -p "$work"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  seeds=()
  [ -d "$here/corpus/$t" ] && seeds+=("$here/corpus/$t")
  # Inputs that once failed (kept as regression tests) are replayed first under these sanitizers too.
  [ -d "$here/../tests/data/fuzz/$t" ] && seeds+=("$here/../tests/data/fuzz/$t")
  dict=()
  [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
  if [ -n "${FUZZ_RUNS:-}" ]; then
    runs=$(awk -v t="$t" '$1 == t { print $2 }' "$here/smoke-runs" 2>/dev/null)
    limits=(-runs="${runs:-$FUZZ_RUNS}" -seed=1)
  else
    limits=(-max_total_time="$seconds")
  fi
  ( cd "$work/$t" && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$build/fuzz/$t" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$t/artifacts/" "${dict[@]}" corpus "${seeds[@]}" > log.txt 2>&1 ) &
  pids+=($!)
done
fail=0
i=0
for t in "${targets[@]}"; do
  if wait "${pids[$i]}"; then
    execs=$(grep -m1 'stat::number_of_executed_units' "$work/$t/log.txt" | awk '{print $2}')
    cov=$(grep -E '^#[0-9]+.*cov:' "$work/$t/log.txt" | tail -1 | sed -E 's/.*cov: ([0-9]+).*/\1/')
    echo "fuzz $t: ok, ${execs:-?} executions, ${cov:-?} edges"
  else
    echo "fuzz $t: FAILED (log: $work/$t/log.txt)"
    tail -40 "$work/$t/log.txt"
    fail=1
  fi
  i=$((i + 1))
done
exit $fail
