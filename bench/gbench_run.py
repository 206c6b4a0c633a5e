#!/usr/bin/env python3
"""Runs a Google Benchmark program and fails loudly unless every benchmark
it lists ran without an error, as many times as asked.

    python3 bench/gbench_run.py OUT.json PROGRAM [benchmark options...]

The options go to PROGRAM both for the list (--benchmark_list_tests) and
for the run, whose results go to OUT.json. A benchmark that skips itself
with an error (a child that missed its RING, bytes lost) still lets the
program exit 0: this is where that becomes a failure. scripts/bench.sh
takes its figures this way, and the benchmark tests (a few iterations
each) check the same.
"""
import json
import re
import subprocess
import sys


def repetitions(options):
    for option in options:
        found = re.fullmatch(r"--benchmark_repetitions=(\d+)", option)
        if found:
            return int(found.group(1))
    return 1


def listed(program, options):
    out = subprocess.run([program, *options, "--benchmark_list_tests=true"], check=True,
                         capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line.strip()]


def problems_of(results, names, times):
    """What is wrong with a run that was to give every name `times` runs."""
    problems = []
    runs = {}
    for entry in results.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration":
            continue
        runs.setdefault(entry["run_name"], []).append(entry)
        if entry.get("error_occurred"):
            problems.append(f"{entry['run_name']}: {entry.get('error_message', 'error')}")
    for name in names:
        count = len(runs.get(name, []))
        if count != times:
            problems.append(f"{name}: {count} runs, {times} expected")
    return problems


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out_path, program, options = sys.argv[1], sys.argv[2], sys.argv[3:]
    names = listed(program, options)
    if not names:
        print(f"{program}: no benchmark matches {' '.join(options)}", file=sys.stderr)
        return 1
    run = subprocess.run([program, *options, f"--benchmark_out={out_path}",
                          "--benchmark_out_format=json"])
    if run.returncode != 0:
        print(f"{program} exited with status {run.returncode}", file=sys.stderr)
        return 1
    with open(out_path, encoding="utf-8") as f:
        problems = problems_of(json.load(f), names, repetitions(options))
    for problem in problems:
        print(f"{program}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
