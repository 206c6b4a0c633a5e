#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite:
# the host build (with the .deb test), the same under AddressSanitizer and
# UBSan, the DOS program in DOSBox, and the Windows program under Wine
# (against the host build's modemsim).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh

step "Debian packages: installing what scripts/packages.txt lists and is missing"
scripts/install-deps.sh

jobs=$(nproc)
for preset in host asan; do
  step "$preset: configuring (build/$preset)"
  cmake --preset "$preset" >/dev/null
  step "$preset: compiling"
  cmake --build --preset "$preset" -j "$jobs"
  step "$preset: testing"
  ctest --preset "$preset" -j "$jobs"
done

step "dos: configuring and compiling (build/dos)"
cmake --preset dos >/dev/null
cmake --build --preset dos
step "dos: testing in DOSBox"
ctest --preset dos -j "$jobs"
step "windows: configuring and compiling (build/windows)"
cmake --preset windows -DTOLLSPOT_MODEMSIM="$PWD/build/host/tools/modemsim/modemsim" >/dev/null
cmake --build --preset windows -j "$jobs"
step "windows: testing under Wine"
ctest --preset windows -j "$jobs"
step "all tests passed"
