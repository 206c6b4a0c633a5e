#!/usr/bin/env bash
# Stress run of the Linux suites: builds the presets, then runs the Linux
# suites RUNS times in a row (default 20) under ctest -j$(nproc), each
# preset in turn, while the DOS suite runs over and over beside them. Stops
# at the first failing run and says which. Not part of CI: it shows that
# no test depends on this machine's speed or on running alone.
#   scripts/stress-linux.sh            # host, 20 runs
#   RUNS=5 PRESETS="host asan" scripts/stress-linux.sh
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-20}
presets=${PRESETS:-host}
jobs=$(nproc)
log_dir=$(mktemp -d /tmp/tollspot-stress-XXXXXX)

for preset in $presets dos; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
done

# The DOS suite beside the Linux ones, round after round until they are
# done (the round under way is let finish).
stop="$log_dir/stop"
(
  round=0
  while [[ ! -e $stop ]]; do
    round=$((round + 1))
    ctest --preset dos -j "$jobs" >"$log_dir/dos-$round.log" 2>&1 \
      || echo "dos round $round failed: $log_dir/dos-$round.log"
  done
) &
beside=$!
trap 'touch "$stop"; wait $beside || true' EXIT

for run in $(seq 1 "$runs"); do
  for preset in $presets; do
    log="$log_dir/$preset-$run.log"
    if ! ctest --preset "$preset" -j "$jobs" >"$log" 2>&1; then
      echo "run $run of $runs, $preset: FAILED"
      grep -E "\((Failed|Timeout)\)" "$log" || true
      echo "log: $log"
      exit 1
    fi
    echo "run $run of $runs, $preset: $(grep -E 'tests passed' "$log" | head -1)"
  done
done
echo "all $runs runs passed; logs in $log_dir"
