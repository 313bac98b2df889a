#!/usr/bin/env bash
# Opening a 1000-clip project (6 rows, local media) into clip records, and saving it, pinned to two
# cores. Goals: open at most 1 s, save at most 100 ms.
# Usage: bash bench/project/run.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cmake --build "$build" -j4 --target bench_project
exec bash scripts/test-env.sh taskset -c 0,1 "$build/bench/project/bench_project"
