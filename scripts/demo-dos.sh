#!/usr/bin/env bash
# TOLLSPOT.COM, the real DOS program, in DOSBox against modemsim over a
# null-modem cable. Needs DOSBox (scripts/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v dosbox >/dev/null; then
  echo "(DOSBox is not installed: skipping the DOS demo)"
  exit 0
fi
source scripts/progress.sh
step "DOS build: configuring and compiling TOLLSPOT.COM (build/dos)"
cmake --preset dos >/dev/null
cmake --build --preset dos
if [[ ! -x build/host/tools/modemsim/modemsim ]]; then
  step "host build: configuring and compiling modemsim"
  cmake --preset host >/dev/null
  cmake --build --preset host --target modemsim
fi
step "TOLLSPOT.COM in DOSBox: modemsim on COM2 rings 2 s after DTR rises"
PYTHONPATH=tests/dos:tests/common python3 -B scripts/demo_dos.py
