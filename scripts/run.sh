#!/usr/bin/env bash
# Builds pqdtool and starts it in a window; the data directory is the current
# directory unless --data DIR says otherwise.  Extra arguments go to pqdtool.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target pqdtool pqdinst
exec "$top/build/pqdtool" "$@"
