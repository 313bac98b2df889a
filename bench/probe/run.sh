#!/usr/bin/env bash
# Probing 100 media files into clip records, pinned to two cores. Goal: at most 2 s per run.
# Usage: bash bench/probe/run.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cmake --build "$build" -j4 --target bench_probe
exec bash scripts/test-env.sh taskset -c 0,1 "$build/bench/probe/bench_probe" --benchmark_filter='BM_ProbeFolderOf100/2'
