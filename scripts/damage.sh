#!/usr/bin/env bash
# Damaged files: every file pqdtool and pqdinst read, damaged in each way its
# format makes matter, opened by sessions that move, search and store, in
# the sanitizer build.  A table of variants and failures per file at the
# end.  --short tries the first three variants of each kind per file (the
# suite's run); other arguments go to the driver (--files PQDTOOL.TEL,...
# --jobs N --keep --outcomes FILE).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DPQD_SANITIZE=ON -DPQD_BENCH=OFF >/dev/null
cmake --build "$top/build-sanitize" -j"$(nproc)" --target pqdtool pqdinst pqdcheck >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec python3 "$top/tests/reliability/damage.py" "$top/build-sanitize" "$@"
