#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan; the fuzz preset) and runs each for
# SECONDS over its corpus in fuzz/corpus/, then prints how many inputs each ran and what it found.
# A run's new inputs and crashes stay in build/fuzz/runs/TIME/TARGET/ (corpus/ and crashes/); to
# keep the inputs that add coverage, merge them into the committed corpus:
#   build/fuzz/fuzz/fuzz_TARGET -merge=1 fuzz/corpus/TARGET build/fuzz/runs/TIME/TARGET/corpus
# Usage: scripts/fuzz.sh SECONDS [TARGET...]   (all targets when none is named)
# TT_FUZZ_PARALLEL=N runs N targets at a time (default 1; each takes one core).
# TT_FUZZ_KEEP_GOING=1 goes on after a crash (libFuzzer's fork mode), to collect every kind.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh checks

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ || "$1" -lt 1 ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
parallel=${TT_FUZZ_PARALLEL:-1}
keep_going=()
if [[ "${TT_FUZZ_KEEP_GOING:-0}" == 1 ]]; then
  keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
# The targets hand their input to the code under test as files: keep those in memory.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${TT_FUZZ_BUILD_JOBS:-5}"

bin=build/fuzz/fuzz
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for exe in "$bin"/fuzz_*; do [[ -x "$exe" && -f "$exe" ]] && targets+=("${exe##*/fuzz_}"); done
fi
for t in "${targets[@]}"; do
  [[ -x "$bin/fuzz_$t" && -d "fuzz/corpus/$t" ]] || { echo "no fuzz target \"$t\"" >&2; exit 2; }
done

run_dir=build/fuzz/runs/$(date +%Y%m%d-%H%M%S)
mkdir -p "$run_dir"

dictionary() {
  case "$1" in
    script) echo fuzz/dict/script.dict ;;
    image_decode) echo fuzz/dict/image.dict ;;
    *) echo fuzz/dict/json.dict ;;
  esac
}

run_target() {
  local t=$1 work="$run_dir/$1"
  mkdir -p "$work/corpus" "$work/crashes"
  # New inputs go to the first folder; the committed corpus is only read.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${keep_going[@]}" \
    -dict="$(dictionary "$t")" -artifact_prefix="$work/crashes/" "$work/corpus" "fuzz/corpus/$t" \
    >"$work/log" 2>&1 || true
}

echo "Fuzzing ${#targets[@]} targets for $seconds s each; results in $run_dir"
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [[ $running -ge $parallel ]]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

# What a crash input does, in one line: the first report line and the first frame in our sources.
classify() {
  local out first frame
  out=$(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout 60 "$bin/fuzz_$1" "$2" 2>&1 || true)
  first=$(grep -m1 -E 'SUMMARY: |fuzz check failed|what\(\)|runtime error' <<<"$out" |
    sed -E 's/^ +//; s/(parsing|value|overflow:) .*/\1 .../' || true)
  frame=$(grep -E '^ +#[0-9]+ ' <<<"$out" | grep -m1 -E '/src/(engine|game|sdk|app)/|/fuzz/[a-z_]+[.]cpp' |
    sed -E 's/^ +#[0-9]+ 0x[0-9a-f]+ in //; s/\(.*\)//; s|[^ ]*/((src\|fuzz)/)|\1|' || true)
  echo "${first:-no report (rerun it by hand)} | ${frame:-?}"
}

failed=0
printf '%-15s %12s %9s  %s\n' target executions crashes "new inputs"
for t in "${targets[@]}"; do
  work="$run_dir/$t"
  # The final statistics, or in fork mode the last progress line ("#EXECUTIONS: cov: ...").
  execs=$(awk '/stat::number_of_executed_units:/ {n = $2} /^#[0-9]+: / {sub(/^#/, "", $1); f = $1 + 0}
               END {print n ? n : f + 0}' "$work/log")
  crashes=$(find "$work/crashes" -type f | wc -l)
  added=$(find "$work/corpus" -type f | wc -l)
  printf '%-15s %12s %9s  %s\n' "$t" "$execs" "$crashes" "$added"
  if [[ $crashes -gt 0 ]]; then
    failed=1
    # Crashes of one kind differ only in their bytes: count each kind once, with one example.
    find "$work/crashes" -type f | sort | head -200 | while read -r f; do
      printf '%s\t%s\n' "$(classify "$t" "$f")" "$f"
    done | sort -t$'\t' -k1,1 | awk -F'\t' '{n[$1]++; if (!($1 in e)) e[$1] = $2}
      END {for (k in n) printf "  %d x %s\n      e.g. %s\n", n[k], k, e[k]}'
  fi
done
if [[ $failed -ne 0 ]]; then
  echo "Crashes found: each target's log is $run_dir/TARGET/log" >&2
  exit 1
fi
