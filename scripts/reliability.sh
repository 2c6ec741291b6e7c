#!/usr/bin/env bash
# Every reliability proof in one run, and one summary at the end:
#   the kill soak (scripts/soak.sh, MINUTES), the fault loop over whole
#   stories (scripts/faultloop.sh), the damaged files (scripts/damage.sh)
#   and the fuzzing (scripts/fuzz.sh, MINUTES per target).
# MINUTES defaults to 10.  FUZZ_JOBS limits the fuzz targets run at once
# (default: all cores).  Each proof's whole output is kept in
# build/reliability/NAME.log.  Exit 0 only when every proof passed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
logs="$top/build/reliability"
mkdir -p "$logs"
names=()
results=()

run_proof() {
  local name=$1
  shift
  echo "== $name: $*"
  local start=$SECONDS
  "$@" >"$logs/$name.log" 2>&1
  local code=$?
  names+=("$name")
  results+=("$([ $code -eq 0 ] && echo passed || echo "FAILED (exit $code)") in $(((SECONDS - start) / 60)) min")
  echo "   ${results[-1]}"
}

run_proof soak "$top/scripts/soak.sh" "$minutes"
run_proof faultloop "$top/scripts/faultloop.sh"
if [ -x "$top/scripts/damage.sh" ]; then
  run_proof damage "$top/scripts/damage.sh"
else
  names+=(damage)
  results+=("not run: scripts/damage.sh is not in this tree yet")
fi
run_proof fuzz "$top/scripts/fuzz.sh" "$minutes"

echo
echo "Reliability summary ($minutes minutes; logs in $logs)"
status=0
for i in "${!names[@]}"; do
  printf '  %-10s %s\n' "${names[$i]}" "${results[$i]}"
  case "${results[$i]}" in
    FAILED*) status=1 ;;
  esac
done
# The drivers' own tables: kills and operations per mode, stories and faults
# per mode, damaged variants, executions per fuzz target.
for name in "${names[@]}"; do
  log="$logs/$name.log"
  [ -f "$log" ] || continue
  echo
  echo "-- $name"
  case "$name" in
    fuzz) sed -n '/^target  *executions/,$p' "$log" ;;
    soak) sed -n '/^kill soak/,$p' "$log" | head -n 20 ;;
    faultloop) sed -n '/^fault loop/,$p' "$log" | head -n 20 ;;
    *) tail -n 20 "$log" ;;
  esac
done
exit $status
