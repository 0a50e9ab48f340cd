#!/usr/bin/env bash
# Builds a Release configuration in build/release and runs every benchmark,
# printing each figure under the name its target uses (see bench/README.md).
#   bench/run.sh                 all of them
#   bench/run.sh links parsers   only these (links, images, parsers, resolver,
#                                direct, six, ytdlp, hover, monitor, dropdown,
#                                tray)
# BENCH_ROUNDS sets the rounds of the download comparisons (default 5) and
# the starts of the tray measurement;
# VANDREL_BENCH_SECONDS the length of each hover-loop stretch (default 60).
# The programs that need a display or a session bus get private ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BENCH_BUILD_DIR:-build/release}
rounds=${BENCH_ROUNDS:-5}
all=(links images parsers resolver direct six ytdlp hover monitor dropdown tray)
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
# benchmark (the median when it repeats), its named counters and its label.
# TARGETS, when set, puts targets beside figures: one rule a line,
# "PATTERN<tab>FIGURE<tab>TARGET", where PATTERN is a regular expression
# searched in the benchmark's name and FIGURE is "time" or a counter's name.
gbench() {
  local program=$1
  shift
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    "$bench/$program" --benchmark_format=json --benchmark_out="$work/$program.json" \
    --benchmark_out_format=json "$@" >/dev/null 2>"$work/$program.err" || {
    echo "  $program failed:"; tail -n 20 "$work/$program.err"; return 0; }
  python3 - "$work/$program.json" <<'PY'
import json, os, re, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
rules = [line.split("\t") for line in os.environ.get("TARGETS", "").splitlines() if line.count("\t") == 2]
def target(name, figure):
    hits = [t for p, f, t in rules if f == figure and re.search(p, name)]
    return f" (target {hits[0]})" if hits else ""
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
    figures = [f"{r['real_time']:.3f} {r['time_unit']}" + target(name, "time")]
    for k, v in r.items():
        if k in skip or not isinstance(v, (int, float)):
            continue
        # An inverted rate comes out in seconds; the name says microseconds.
        figures.append((f"{k} {v * 1e6:.3f}" if k.startswith("us_") else f"{k} {v:.4g}") + target(name, k))
    label = f" [{r['label']}]" if r.get("label") else ""
    print(f"  {name}: " + ", ".join(figures) + label)
PY
}

# Benchmarks of hostile pages (a name holding "hostile", in any case): each under a second.
hostile=$(printf '(?i)hostile\ttime\t< 1 s')

for what in "${wanted[@]}"; do
  case "$what" in
    links)
      echo "== link rules: detectSite + isPublicHTTPURL + cleanMediaURL + classifyLink (us_per_link; target < 20 us)"
      gbench bench_link_rules ;;
    images)
      echo "== page images: collectPageImages on a 2 MB page (target < 40 ms), on hostile pages (target < 1 s)"
      TARGETS=$hostile gbench bench_page_images ;;
    parsers)
      echo "== parsers: each on a 5 MB page (target < 25 ms; a JSON answer's argument is its size in KB), on hostile pages (target < 1 s)"
      TARGETS=$hostile gbench bench_parsers ;;
    resolver)
      echo "== resolver: a 5 MB page from loopback, fetch + parse + jobs (median): an Instagram post, always over TLS"
      echo "   (target <= 25 ms); an ordinary page's image rule over TLS (tls:1) and plain HTTP (tls:0); the fetch alone;"
      echo "   beside them yt-dlp --simulate on the post (ytdlp_over_resolver); the TLS fetch trusting a CA bundle the size"
      echo "   of the system's, its CPU per fetch (cpu_ms) with the certificate loading (report)"
      TARGETS=$(printf '^BM_ResolvePostPage/\ttime\t<= 25 ms') \
        gbench bench_resolver --benchmark_repetitions=9 --benchmark_report_aggregates_only=true ;;
    direct)
      echo "== direct download: 1 GiB from loopback, throughput over the curl program (target >= 0.97), peak RSS added (target < 8 MB)"
      bash bench/bench_direct_download.sh "$build" "$rounds" | sed 's/^/  /' ;;
    six)
      echo "== six direct downloads at once: six 1 GiB files from loopback through the download queue, total throughput"
      echo "   and peak RSS added (held: 646-915 MB/s, 2.5 MB), beside six curl programs at once (held: 13.6 s against 9.9 s)"
      bash bench/bench_six_downloads.sh "$build" "$rounds" | sed 's/^/  /' ;;
    ytdlp)
      echo "== yt-dlp road: 200 MB local file, our runner's CPU beyond yt-dlp's own, over a direct launch (target <= 5 ms or <= 2 % a run)"
      bash bench/bench_ytdlp.sh "$build" "$rounds" | sed 's/^/  /' ;;
    hover)
      echo "== hover: hit test + classification in Chromium (median; target < 30 ms), CPU of 100 hit tests"
      gbench bench_hover ;;
    monitor)
      echo "== hover loop: per cent of one core over a browser page, pointer resting (this process <= 2 %, browser <= 4 %);"
      echo "   moving, first with the monitor off (the baseline), then on: the loop's share (loop_*; this process <= 5 %,"
      echo "   browser <= 10 %); how soon the button follows a pointer coming to rest on a target (about 100 ms)"
      # One rule per three arguments: pattern, figure, target.
      TARGETS=$(printf '%s\t%s\t%s\n' \
        Resting own_cpu_pct '<= 2 %' Resting browser_cpu_pct '<= 4 %' \
        '^BM_HoverLoopPointerMoving/' loop_own_pct '<= 5 %' '^BM_HoverLoopPointerMoving/' loop_browser_pct '<= 10 %' \
        ComingToRest follow_ms_median 'about 100 ms') \
        gbench bench_hover_monitor ;;
    dropdown)
      echo "== dropdown: show and scroll with 0 and 1,000 items (target: show < 150 ms), idle RSS (target < 80 MB)"
      bash bench/bench_dropdown.sh "$build" 2>&1 | sed 's/^/  /' ;;
    tray)
      echo "== tray icon: from starting the application on a fresh account until its icon is embedded in a real tray host"
      echo "   (trayer on a private X server), median of $rounds starts (report; held: 62-85 ms)"
      bash bench/bench_tray_icon.sh "$build" "$rounds" 2>&1 | sed 's/^/  /' ;;
    *) echo "unknown benchmark $what (known: ${all[*]})" >&2; exit 2 ;;
  esac
done
