#!/bin/bash
# The dropdown with an empty queue and with 1,000 finished items, each in its
# own process on a private X server and session bus: show time, scroll time,
# idle memory; then the first show of a click that comes before the view is
# prepared.
# Then the whole application (build/src/app/vandrel) on a private X server
# and session bus: its resident memory idle, and idle again after a second
# launch has asked it to show its dropdown.
# Usage: bench/bench_dropdown.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
# Each run starts as a fresh account: no QML disk cache exists. The views are
# compiled into the program, so the first show compiles nothing and leaves
# no cache files behind; the count below shows it. Each run has a session
# bus, as every desktop session does: without one, Qt's accessibility bridge
# would start a bus of its own (dbus-launch) inside the first show.
for items in 0 1000; do
  fresh=$(mktemp -d)
  HOME=$fresh XDG_CACHE_HOME=$fresh/cache BENCH_DROPDOWN_ITEMS=$items \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/bench/bench_dropdown" --benchmark_counters_tabular=true
  echo "QML cache files written by the first show ($items items): $(find "$fresh/cache" -name '*.qmlc' 2>/dev/null | wc -l) (target 0)"
  rm -rf "$fresh"
done
# The first click within the first half second after a launch, before the
# view has been prepared: the show builds it (report).
fresh=$(mktemp -d)
HOME=$fresh XDG_CACHE_HOME=$fresh/cache BENCH_DROPDOWN_ITEMS=0 BENCH_DROPDOWN_CLICK_AT_START=1 \
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/bench/bench_dropdown" --benchmark_counters_tabular=true --benchmark_filter=FirstShow
rm -rf "$fresh"

app="$build/src/app/vandrel"
[ -x "$app" ] || exit 0
home=$(mktemp -d)
cat > "$home/run.sh" <<'INNER'
set -eu
app=$1
rss() { awk '/^VmRSS:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status"; }
"$app" >/dev/null 2>&1 &
pid=$!
sleep 5
echo "application idle, empty queue, dropdown never shown (its view prepared): $(rss $pid)"
"$app" >/dev/null 2>&1 || true
sleep 5
echo "application idle after showing the dropdown: $(rss $pid)"
kill "$pid"
wait "$pid" 2>/dev/null || true
INNER
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" bash "$home/run.sh" "$app"
rm -rf "$home"
