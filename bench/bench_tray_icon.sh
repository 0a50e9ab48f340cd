#!/bin/bash
# The application's tray icon up after start: on a private X server and
# session bus with a real XEmbed tray host (trayer) and accessibility on, the
# application binary is started on a fresh account (its own HOME and XDG
# folders) several times; tray_icon_watch measures each start from outside,
# from the program's launch until the X server shows its icon embedded and
# viewable in the tray (read about once a millisecond). Beside each start, the
# same for tray_icon_anchor, the least a Qt program does to show a tray icon,
# so that the machine's load can be told from the application's own time.
# Prints each start and the medians.
# Usage: bench/bench_tray_icon.sh BUILD_DIR [STARTS]
set -euo pipefail
build=${1:?build folder}
app="$build/src/app/vandrel"
watch="$build/bench/tray_icon_watch"
anchor="$build/bench/tray_icon_anchor"
for program in "$app" "$watch" "$anchor"; do
  [ -x "$program" ] || { echo "missing $program (build the application and the benchmarks)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/session.sh" <<'INNER'
set -euo pipefail
app=$1 watch=$2 anchor=$3 work=$4 starts=$5
tray=
trap '[ -z "$tray" ] || { kill "$tray" 2>/dev/null || true; wait "$tray" 2>/dev/null || true; }' EXIT
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
# The accessibility switch on (the bus and its registry print to this
# session's own output, which goes nowhere), as for a user of the hover button.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
# Prints the milliseconds until the icon of PROGRAM (WM_CLASS instance
# INSTANCE) is up, started on a fresh account.
measure() {
  local instance=$1 program=$2 home="$work/home" ms
  mkdir -p "$home"
  # tray_icon_watch waits for the tray host before it starts the program.
  ms=$(HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_STATE_HOME=$home/state "$watch" "$instance" "$program" 2>"$work/watch.err") || {
    echo "a start of $program failed:" >&2; cat "$work/watch.err" >&2; return 1; }
  rm -rf "$home"
  echo "$ms"
}
for start in $(seq "$starts"); do
  ours=$(measure vandrel "$app")
  least=$(measure tray_icon_anchor "$anchor")
  echo "$ours $least" >> "$work/times"
done
INNER
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$work/session.sh" "$app" "$watch" "$anchor" "$work" "${2:-5}" >/dev/null 2>"$work/session.err" || {
  echo "the tray session failed:" >&2; grep -v "Failed to set fd limit" "$work/session.err" >&2; exit 1; }
python3 - "$work/times" <<'PY'
import statistics, sys
rows = [[float(v) for v in line.split()] for line in open(sys.argv[1]) if line.strip()]
ours, anchor = [r[0] for r in rows], [r[1] for r in rows]
print("each start of the application: " + ", ".join(f"{t:.1f}" for t in ours) + " ms")
print("each start of the least Qt tray program: " + ", ".join(f"{t:.1f}" for t in anchor) + " ms")
print(f"tray icon up after start: {statistics.median(ours):.0f} ms (report; was 62–85 ms)")
print(f"the least Qt tray program in the same session: {statistics.median(anchor):.0f} ms (median), "
      f"the application's own share {statistics.median(ours) - statistics.median(anchor):.0f} ms")
PY
