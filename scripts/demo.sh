#!/usr/bin/env bash
# Installs what is missing, builds, and shows TOLLSPOT doing its job on a
# simulated PC whose modem rings during the wait.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" >/dev/null

echo "=== TOLLSPOT 2 19200 on a simulated PC (the modem sends RING) ==="
status=0
build/host/sim/tollspot-sim "$@" || status=$?
echo "=== errorlevel $status ==="

for more in scripts/demo-linux.sh scripts/demo-dos.sh; do
  if [[ -x "$more" ]]; then
    echo
    "$more"
  fi
done
