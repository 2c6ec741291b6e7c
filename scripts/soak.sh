#!/usr/bin/env bash
# Kill soak: scripted sessions of every mode killed with SIGKILL at random
# moments, the files checked after each kill.  MINUTES (default 10) of it on
# the normal build; a table of sessions, kills, acknowledged operations and
# failures per mode at the end.  Extra arguments go to the driver
# (--modes TEL,SCH --seed N --keep).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
shift || true
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target pqdtool pqdcheck pqdsim pqdutil >/dev/null
exec python3 "$top/tests/reliability/soak.py" "$top/build" --minutes "$minutes" "$@"
