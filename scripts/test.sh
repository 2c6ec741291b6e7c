#!/usr/bin/env bash
# Builds everything and runs every test twice: in the normal build and in an
# address + undefined-behaviour sanitizer build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
jobs=$(nproc)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure
# A minute of the kill soak (scripts/soak.sh runs it as long as asked, and
# every mode): sessions killed at random, the files checked after each kill.
python3 "$top/tests/reliability/soak.py" "$top/build" --minutes 1 --modes "$(python3 "$top/tests/reliability/soak.py" --suite-modes)"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DPQD_SANITIZE=ON -DPQD_BENCH=OFF >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$top/build-sanitize" --output-on-failure
echo "All tests passed (normal and sanitizer builds)."
