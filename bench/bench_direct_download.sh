#!/bin/bash
# Direct download of a 1 GiB sparse file from a loopback server: the system's
# FileDownload against the curl program saving the same file, alternately in
# the same run. Prints both throughputs, their ratio and the peak memory one
# download adds. Usage: bench/bench_direct_download.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/www" "$work/tmp"
truncate -s 1G "$work/www/big.bin"
python3 "$here/bench_direct_download.py" "$work/www" > "$work/port" &
server=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
port=$(head -1 "$work/port")

curl_best=999
ours_best=999
for round in $(seq "${2:-5}"); do
  start=$(date +%s.%N)
  curl -s -o "$work/tmp/curl.bin" "http://127.0.0.1:$port/big.bin"
  end=$(date +%s.%N)
  rm -f "$work/tmp/curl.bin"
  curl_best=$(python3 -c "print(min($curl_best, $end - $start))")

  TMPDIR="$work/tmp" BENCH_URL="http://bench.example.com/big.bin" BENCH_PORT=$port \
    "$build/bench/bench_direct_download" --benchmark_filter="^BM_DirectDownload/" --benchmark_repetitions=1 \
    --benchmark_format=json > "$work/ours.json"
  ours=$(python3 -c "import json; b=json.load(open('$work/ours.json'))['benchmarks'][0]; print(b['real_time']/1000)")
  rss=$(python3 -c "import json; b=json.load(open('$work/ours.json'))['benchmarks'][0]; print(b['peak_rss_added_MB'])")
  ours_best=$(python3 -c "print(min($ours_best, $ours))")
  echo "round $round: curl ${curl_best}s best so far, ours ${ours}s, peak RSS added ${rss} MB"
done
python3 - <<PY
gib = 1024 ** 3
curl, ours = $curl_best, $ours_best
print(f"curl program: {gib / curl / 1e6:.0f} MB/s, FileDownload: {gib / ours / 1e6:.0f} MB/s, ratio {curl / ours:.3f}")
PY
