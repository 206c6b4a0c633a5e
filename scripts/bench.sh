#!/usr/bin/env bash
# Builds what the benchmarks need, runs every one of them five times (the
# deterministic ones once) and writes docs/benchmarks.md with its pictures
# (docs/*.svg): each figure as the median of the runs with their smallest
# and largest, beside its baseline from the same run, and the README's
# quoted figures from the same numbers. About 10 minutes on 15 cores, the
# Windows figure included when build/windows holds TOLLSPOT.EXE.
#   scripts/bench.sh            # results in build/bench, report in docs/
# A benchmark that fails or reports an error stops the script with its
# message, and nothing is written to docs/ or the README.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh

RUNS=5
results=build/bench
# Debian's python3, which the plotting package is installed for.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
started=$(date +%s)

step "Debian packages: installing what scripts/packages.txt and scripts/bench-packages.txt list and is missing"
scripts/install-deps.sh scripts/packages.txt scripts/bench-packages.txt

step "host build: configuring and compiling (build/host)"
cmake --preset host >/dev/null
cmake --build --preset host -j 6 --target core_bench receive_bench posix_bench \
  trace_differential tollspot ring_baseline modemsim
step "dos build: configuring and compiling (build/dos)"
cmake --preset dos >/dev/null
cmake --build --preset dos

rm -rf "$results"
mkdir -p "$results"
{
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cores $(nproc)"
  echo "model $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!docs' || echo ' (with changes)')"
} > "$results/machine.txt"

gbench() { # OUT PROGRAM OPTIONS...: a Google Benchmark program, checked
  local out=$1
  shift
  "$python" bench/gbench_run.py "$results/$out" "$@" --benchmark_repetitions=$RUNS
}

step "core_bench: the trace matcher beside the plain search, 1 to 256 traces ($RUNS runs)"
gbench core.json build/host/bench/core_bench
step "receive_bench: the driver's receive path beside a bare ring ($RUNS runs, interleaved)"
gbench receive.json build/host/bench/receive_bench --benchmark_enable_random_interleaving=true
step "trace_differential: the matcher against the plain search, 10 million characters (once: the same every run)"
build/host/bench/trace_differential | tee "$results/differential.txt"
step "posix_bench: tollspot beside the C baseline on ptys ($RUNS runs of about 50 s)"
gbench posix.json build/host/bench/posix_bench

step "dos_cycles: TOLLSPOT.COM's intake at 11 cycle settings, then the bisections (once: DOSBox at fixed cycles gives the same every run)"
"$python" bench/dos_cycles.py --json "$results/dos.json" \
  --sweep 300,500,700,1000,1500,2000,3000,5000,10000,20000,40000

if [[ -f build/windows/TOLLSPOT.EXE ]]; then
  step "windows: TOLLSPOT.EXE's silent wait under Wine beside a Win32 C loop ($RUNS runs)"
  "$python" bench/windows/idle_cpu.py --runs $RUNS --json "$results/windows.json"
else
  step "windows: no build/windows/TOLLSPOT.EXE (cmake --preset windows && cmake --build --preset windows): skipped"
fi

step "report: docs/benchmarks.md and its pictures"
"$python" scripts/bench_report.py "$results" docs
step "benchmarks done in $(($(date +%s) - started)) s: docs/benchmarks.md"
