#!/bin/bash
# The yt-dlp road on a 200 MB local file: the CPU (user + system) the
# system's runner spends beyond yt-dlp's own, with everything it starts,
# against the same for yt-dlp run directly with the same arguments. yt-dlp
# runs in both through a wrapper that writes its own CPU down (the wrapper's
# small cost falls on both sides). Each round runs both once, the order
# swapping every round; the extra CPU compares the medians. Then the relay
# alone, read with a plain socket through the proxy and without it.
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
# bash's times writes its own CPU, then its reaped children's: yt-dlp's own
# with what yt-dlp ran.
ytdlp=${BENCH_YTDLP:-/usr/bin/yt-dlp}
cat > "$work/yt-dlp-timed" <<WRAP
#!/bin/bash
'$ytdlp' "\$@"
status=\$?
times > "\$BENCH_YTDLP_CPU_FILE"
exit \$status
WRAP
chmod +x "$work/yt-dlp-timed"

for round in $(seq "$rounds"); do
  order="Direct Runner"
  [ $((round % 2)) -eq 0 ] && order="Runner Direct"
  for which in $order; do
    BENCH_YTDLP_URL="http://127.0.0.1:$port/big.mp4" BENCH_YTDLP="$work/yt-dlp-timed" \
      BENCH_YTDLP_CPU_FILE="$work/cpu" "$build/bench/bench_ytdlp" \
      --benchmark_filter="^BM_$which/" --benchmark_repetitions=1 --benchmark_format=json > "$work/$which-$round.json"
  done
done
# The relay alone: the file read with a plain socket through the proxy and
# straight from the server, with the server's own CPU (it sends with
# sendfile) for scale: one send of the bytes over loopback.
server_ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }
send_ticks=0
for round in $(seq "$rounds"); do
  for which in Read Relayed; do
    before=$(server_ticks)
    BENCH_YTDLP_URL="http://127.0.0.1:$port/big.mp4" "$build/bench/bench_ytdlp" \
      --benchmark_filter="^BM_$which/" --benchmark_repetitions=1 --benchmark_format=json > "$work/$which-$round.json"
    if [ "$which" = Read ]; then send_ticks=$((send_ticks + $(server_ticks) - before)); fi
  done
done
python3 - "$work" "$rounds" "$send_ticks" "$(getconf CLK_TCK)" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
send_ms = 1000 * int(sys.argv[3]) / int(sys.argv[4]) / rounds
def runs(which, key):
    out = []
    for r in range(1, rounds + 1):
        b = json.load(open(f"{work}/{which}-{r}.json"))["benchmarks"][0]
        out.append(b[key])
    return out
def ms(values):
    return " ".join(f"{v:.1f}" for v in values)
ytdlp = runs("Direct", "ytdlp_cpu_ms") + runs("Runner", "ytdlp_cpu_ms")
direct, runner = runs("Direct", "beyond_ytdlp_cpu_ms"), runs("Runner", "beyond_ytdlp_cpu_ms")
own = runs("Runner", "self_cpu_ms")
wall_direct = [t / 1000 for t in runs("Direct", "real_time")]
wall_runner = [t / 1000 for t in runs("Runner", "real_time")]
base = statistics.median(ytdlp)
extra = statistics.median(runner) - statistics.median(direct)
print(f"yt-dlp's own CPU per run (ms): {ms(ytdlp)}")
print(f"CPU beyond yt-dlp's own (ms), launched directly: {ms(direct)}")
print(f"CPU beyond yt-dlp's own (ms), YtDlpRunner: {ms(runner)} (this process alone: {ms(own)})")
print("wall time, directly / runner (s):", " ".join(f"{t:.2f}" for t in wall_direct), "/",
      " ".join(f"{t:.2f}" for t in wall_runner))
print(f"runner's extra CPU per run: {extra:+.1f} ms ({100 * extra / base:+.2f} % of yt-dlp's {base:.0f} ms), "
      f"medians of {rounds} (target <= 5 ms or <= 2 %)")
reader, relayed_reader = runs("Read", "reader_cpu_ms"), runs("Relayed", "reader_cpu_ms")
proxy = runs("Relayed", "others_cpu_ms")
mb = runs("Read", "bytes")[0] / 1e6
if min(runs("Relayed", "bytes")) < runs("Read", "bytes")[0]:
    sys.exit("the proxy did not relay the whole file: its figures would measure a refusal")
relay = statistics.median(proxy)
print(f"the file read with a plain socket 1 MB at a time, the reader's CPU (ms), directly: {ms(reader)}; "
      f"through the proxy: {ms(relayed_reader)}")
print(f"the proxy's threads meanwhile (ms): {ms(proxy)}: {relay:.1f} ms a run, {relay / mb:.3f} ms per MB (median); "
      f"the server's sendfile of the same bytes: {send_ms:.0f} ms a run, {send_ms / mb:.3f} ms per MB (mean)")
PY
