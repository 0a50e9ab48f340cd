#!/bin/bash
# The dropdown with an empty queue and with 1,000 finished items, each in its
# own process on a private X server: show time, scroll time, idle memory.
# Usage: bench/bench_dropdown.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
for items in 0 1000; do
  HOME=$(mktemp -d) BENCH_DROPDOWN_ITEMS=$items \
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/bench_dropdown" --benchmark_counters_tabular=true
done
