#!/usr/bin/env bash
# Fault loop over whole stories of every mode: each file call of a story
# made to fail in turn with each error kind, once and persistent.  Arguments
# go to the driver (--modes TEL,SCH --kinds full,notready --stories N).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target pqdtool pqdcheck >/dev/null
exec python3 "$top/tests/reliability/faultloop.py" "$top/build" "$@"
