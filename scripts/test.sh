#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite:
# the host build, the same under AddressSanitizer and UBSan, and the DOS
# program in DOSBox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
for preset in host asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

if [[ -f dos/CMakeLists.txt ]]; then
  echo "=== dos ==="
  cmake --preset dos >/dev/null
  cmake --build --preset dos
  ctest --preset dos
fi
