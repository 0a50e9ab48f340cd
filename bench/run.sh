#!/usr/bin/env bash
# Builds a Release configuration in build/release and runs every benchmark,
# printing each figure under the name its target uses (see bench/README.md).
#   bench/run.sh                 all of them
#   bench/run.sh links parsers   only these (links, images, parsers, resolver,
#                                direct, ytdlp, hover, monitor, dropdown)
# BENCH_ROUNDS sets the rounds of the two download comparisons (default 5);
# VANDREL_BENCH_SECONDS the length of each hover-loop stretch (default 60).
# The programs that need a display or a session bus get private ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BENCH_BUILD_DIR:-build/release}
rounds=${BENCH_ROUNDS:-5}
all=(links images parsers resolver direct ytdlp hover monitor dropdown)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${all[@]}")

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANDREL_BUILD_TESTS=OFF \
  -DVANDREL_BUILD_BENCH=ON -DVANDREL_BUILD_APP=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
bench=$build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one Google Benchmark program and prints its figures: the time of each
# benchmark (the median when it repeats) and its named counters.
gbench() {
  local program=$1
  shift
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    "$bench/$program" --benchmark_format=json --benchmark_out="$work/$program.json" \
    --benchmark_out_format=json "$@" >/dev/null 2>"$work/$program.err" || {
    echo "  $program failed:"; tail -n 20 "$work/$program.err"; return 0; }
  python3 - "$work/$program.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
medians = {r["run_name"] for r in runs if r.get("aggregate_name") == "median"}
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
        "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}
for r in runs:
    if r.get("error_occurred"):
        print(f"  {r['name']}: {r.get('error_message', 'error')}")
        continue
    if r["run_name"] in medians and r.get("aggregate_name") != "median":
        continue
    name = r["run_name"] + (" (median)" if r.get("aggregate_name") == "median" else "")
    figures = [f"{r['real_time']:.3f} {r['time_unit']}"]
    for k, v in r.items():
        if k in skip or not isinstance(v, (int, float)):
            continue
        # An inverted rate comes out in seconds; the name says microseconds.
        figures.append(f"{k} {v * 1e6:.3f}" if k.startswith("us_") else f"{k} {v:.4g}")
    print(f"  {name}: " + ", ".join(figures))
PY
}

for what in "${wanted[@]}"; do
  case "$what" in
    links)
      echo "== link rules: detectSite + isPublicHTTPURL + cleanMediaURL + classifyLink (us_per_link; target < 20 us)"
      gbench bench_link_rules ;;
    images)
      echo "== page images: collectPageImages on a 2 MB page (target < 40 ms)"
      gbench bench_page_images ;;
    parsers)
      echo "== parsers: each on a 5 MB page (target < 25 ms; a JSON answer's argument is its size in KB)"
      gbench bench_parsers ;;
    resolver)
      echo "== resolver: a 5 MB post page from loopback, fetch + parse + jobs (median; target < 30 ms), beside yt-dlp --simulate (ytdlp_over_resolver)"
      gbench bench_resolver --benchmark_repetitions=9 --benchmark_report_aggregates_only=true ;;
    direct)
      echo "== direct download: 1 GiB from loopback, throughput over the curl program (target >= 0.97), peak RSS added (target < 8 MB)"
      bash bench/bench_direct_download.sh "$build" "$rounds" | sed 's/^/  /' ;;
    ytdlp)
      echo "== yt-dlp road: 200 MB local file, our runner's wall time over yt-dlp run directly (target < 1.02)"
      bash bench/bench_ytdlp.sh "$build" "$rounds" | sed 's/^/  /' ;;
    hover)
      echo "== hover: hit test + classification in Chromium (median; target < 30 ms), CPU of 100 hit tests"
      gbench bench_hover ;;
    monitor)
      echo "== hover loop: CPU over a browser page, pointer resting (own_cpu_pct; target < 2 %) and moving"
      gbench bench_hover_monitor ;;
    dropdown)
      echo "== dropdown: show and scroll with 0 and 1,000 items (target: show < 150 ms), idle RSS (target < 80 MB)"
      bash bench/bench_dropdown.sh "$build" 2>&1 | sed 's/^/  /' ;;
    *) echo "unknown benchmark $what (known: ${all[*]})" >&2; exit 2 ;;
  esac
done
