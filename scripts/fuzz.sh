#!/usr/bin/env bash
# Runs the libFuzzer targets for MINUTES (default 10) each, FUZZ_JOBS (default
# all cores) at once, from the seed corpus in tests/fuzz/corpus/TARGET
# (without fuzz_); TARGET names after MINUTES run only those.  New corpus
# entries are kept in build-fuzz/corpus/TARGET; with --merge those that add
# coverage join the tree's corpus.  A finding is left as
# build-fuzz/findings/TARGET/crash-* and makes the exit status 1.
# Needs clang (libFuzzer): the build is -DPQD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=10
merge=0
targets=()
for arg in "$@"; do
  case "$arg" in
    --merge) merge=1 ;;
    fuzz_*) targets+=("$arg") ;;
    *) minutes=$arg ;;
  esac
done
"$top/scripts/setup.sh" --fuzz
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPQD_FUZZ=ON -DPQD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$top"/tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
jobs=${FUZZ_JOBS:-$(nproc)}
mkdir -p "$build/logs"
run_one() {
  local target=$1
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  # The first directory takes the new entries; the tree's seeds are read only.
  "$build/$target" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" "$top/tests/fuzz/corpus/${target#fuzz_}" >"$build/logs/$target.log" 2>&1 || true
}
export -f run_one
export build top minutes
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
status=0
printf '%-22s %14s %10s %9s\n' target executions corpus findings
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  corpus=$(find "$build/corpus/$target" "$top/tests/fuzz/corpus/${target#fuzz_}" -type f | wc -l)
  findings=$(find "$build/findings/$target" -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' | wc -l)
  printf '%-22s %14s %10s %9s\n' "$target" "${runs:-?}" "$corpus" "$findings"
  if [ "$findings" -ne 0 ]; then
    status=1
  fi
  if [ "$merge" -eq 1 ]; then
    # Only entries that add coverage join; the named seeds stay as they are.
    "$build/$target" -merge=1 "$top/tests/fuzz/corpus/${target#fuzz_}" "$build/corpus/$target" >/dev/null 2>&1
  fi
done
exit $status
