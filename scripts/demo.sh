#!/usr/bin/env bash
# Installs what is missing, builds, and shows TOLLSPOT doing its job: on a
# simulated PC whose modem rings during the wait, then on Linux and in
# DOSBox against modemsim.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh

step "Debian packages: installing what scripts/packages.txt lists and is missing"
scripts/install-deps.sh
step "host build: configuring (build/host)"
cmake --preset host >/dev/null
step "host build: compiling"
cmake --build --preset host -j "$(nproc)"

step "TOLLSPOT 2 19200 on a simulated PC (the modem sends RING)"
status=0
build/host/sim/tollspot-sim "$@" || status=$?
echo "=== errorlevel $status ==="

scripts/demo-linux.sh
scripts/demo-dos.sh
step "demo done"
