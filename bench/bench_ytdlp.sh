#!/bin/bash
# The yt-dlp road on a 200 MB local file: wall time of the system's runner
# over yt-dlp run directly with the same arguments. Each round runs both
# once, the order swapping every round; the ratio compares the medians.
# Usage: bench/bench_ytdlp.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?build folder}
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/www"
truncate -s 200M "$work/www/big.mp4"
python3 "$here/bench_direct_download.py" "$work/www" > "$work/port" &
server=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
port=$(head -1 "$work/port")

for round in $(seq "$rounds"); do
  order="Direct Runner"
  [ $((round % 2)) -eq 0 ] && order="Runner Direct"
  for which in $order; do
    BENCH_YTDLP_URL="http://127.0.0.1:$port/big.mp4" "$build/bench/bench_ytdlp" \
      --benchmark_filter="^BM_$which/" --benchmark_repetitions=1 --benchmark_format=json > "$work/$which-$round.json"
  done
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
def times(which):
    out = []
    for r in range(1, rounds + 1):
        b = json.load(open(f"{work}/{which}-{r}.json"))["benchmarks"][0]
        out.append(b["real_time"] / 1000)
    return out
direct, runner = times("Direct"), times("Runner")
print("yt-dlp directly:", " ".join(f"{t:.2f}s" for t in direct))
print("YtDlpRunner:    ", " ".join(f"{t:.2f}s" for t in runner))
print(f"ratio of medians {statistics.median(runner) / statistics.median(direct):.3f}")
PY
