#!/bin/bash
# Six direct downloads at once of six 1 GiB sparse files from a loopback
# server: the download queue (concurrency limit six) against six curl
# programs started together on the same files, alternately in the same run.
# Prints the wall time of each side, the queue's total throughput and the
# peak memory the six downloads add.
# Usage: bench/bench_six_downloads.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
count=6
work=$(mktemp -d)
server=
curls=()
cleanup() {
  for pid in "${curls[@]}" $server; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$work/www" "$work/tmp" "$work/downloads" "$work/curl" "$work/home"
urls=()
for i in $(seq $count); do
  truncate -s 1G "$work/www/big$i.bin"
  urls+=("http://bench.example.com/big$i.bin")
done
python3 "$here/bench_direct_download.py" "$work/www" > "$work/port" &
server=$!
while [ ! -s "$work/port" ]; do
  kill -0 "$server" 2>/dev/null || { echo "the file server did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(head -1 "$work/port")

# The queue's program has a session bus, as the application does (each
# finished file is announced there).
ours_run() {
  TMPDIR="$work/tmp" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_CACHE_HOME="$work/home/cache" BENCH_PORT=$port BENCH_URLS="${urls[*]}" BENCH_DOWNLOADS="$work/downloads" \
    dbus-run-session -- "$build/bench/bench_direct_download" --benchmark_filter='^BM_SixAtOnce/' \
    --benchmark_format=json 2>"$work/ours.err" > "$work/ours.json" || {
    echo "the queue's run failed:" >&2; tail -n 20 "$work/ours.err" >&2; exit 1; }
  python3 - "$work/ours.json" <<'PY'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit("the queue's run failed: " + b.get("error_message", ""))
print(b["real_time"] / 1000, b["peak_rss_added_MB"], b["total_MB_per_s"])
PY
}

curl_best=999
ours_best=999
rss_least=999
rss_most=0
for round in $(seq "${2:-5}"); do
  start=$(date +%s.%N)
  curls=()
  for i in $(seq $count); do
    curl -s -o "$work/curl/$i.bin" "http://127.0.0.1:$port/big$i.bin" &
    curls+=($!)
  done
  for pid in "${curls[@]}"; do wait "$pid"; done
  end=$(date +%s.%N)
  curls=()
  rm -f "$work/curl/"*.bin
  curl_s=$(python3 -c "print(f'{$end - $start:.2f}')")
  curl_best=$(python3 -c "print(min($curl_best, $curl_s))")

  read -r ours_s rss rate < <(ours_run)
  rm -f "$work/downloads/"*
  ours_best=$(python3 -c "print(min($ours_best, $ours_s))")
  rss_least=$(python3 -c "print(min($rss_least, $rss))")
  rss_most=$(python3 -c "print(max($rss_most, $rss))")
  printf 'round %s: six curl programs %.2f s, the queue %.2f s (%.0f MB/s in total), peak RSS added %.1f MB\n' \
    "$round" "$curl_s" "$ours_s" "$rate" "$rss"
done
python3 - <<PY
size = $count * 1024 ** 3
curl, ours = $curl_best, $ours_best
print(f"six at once, best round: six curl programs {curl:.2f} s ({size / curl / 1e6:.0f} MB/s in total), "
      f"the queue {ours:.2f} s ({size / ours / 1e6:.0f} MB/s in total), curl's time over ours {curl / ours:.2f}")
print(f"peak RSS added by the six downloads: {$rss_least:.1f} to {$rss_most:.1f} MB over the rounds")
PY
