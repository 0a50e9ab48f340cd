#!/usr/bin/env bash
# Starts the program installed under PREFIX (scripts/run.sh installs it there),
# detached from this terminal. With a copy already running it says so: a copy
# of the program installed now is only asked to show its queue; an older one
# is asked to quit as its 「結束」 would (asking first while it downloads), and
# the new program starts once it has.
#   start.sh PREFIX [ARGS...]
set -euo pipefail
prefix="${1:?usage: start.sh PREFIX [ARGS...]}"
shift
program="$prefix/bin/vandrel"
log="${XDG_DATA_HOME:-$HOME/.local/share}/Vandrel/log.txt"
# How long the new program may take to come up, and an old copy to end once it agreed to quit.
wait_seconds=60

# The process id owning app.vandrel on the session bus, if any.
bus_owner() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:app.vandrel 2>/dev/null | awk '{print $NF}' || true
}

# The running copy: the owner of the bus name, else (a build from before the
# name) a process of this user running the program of this prefix, also one
# whose file the install has replaced since.
running_pid() {
  local pid dir exe
  pid=$(bus_owner)
  if [[ -n "$pid" ]]; then
    echo "$pid"
    return
  fi
  for dir in /proc/[0-9]*; do
    [[ -O "$dir" ]] || continue
    exe=$(readlink "$dir/exe" 2>/dev/null) || continue
    if [[ "$exe" == "$program" || "$exe" == "$program (deleted)" ]]; then
      echo "${dir#/proc/}"
      return
    fi
  done
}

alive() { kill -0 "$1" 2>/dev/null; }

# Waits until the condition command succeeds, at most wait_seconds.
wait_for() {
  local tries=$((wait_seconds * 10))
  while ((tries-- > 0)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

ended() { ! alive "$1"; }

# Asks the copy to quit: status 0 once it has ended, 1 when the user kept
# its downloads, 2 when it is still there after wait_seconds.
stop_copy() {
  local pid=$1 answer
  if [[ "$(bus_owner)" == "$pid" ]]; then
    # The answer comes once the user has answered the confirmation, if one was needed.
    answer=$(dbus-send --session --print-reply=literal --reply-timeout=2147483647 --dest=app.vandrel \
      /app/vandrel app.vandrel.Quit 2>/dev/null | awk '{print $NF}') || true
    if [[ "$answer" == "false" ]]; then
      return 1
    fi
  else
    # A build from before the request: the end of the session quits it, downloads and all.
    kill -TERM "$pid" 2>/dev/null || true
  fi
  wait_for ended "$pid" || return 2
}

start_new() {
  setsid "$program" "$@" </dev/null >/dev/null 2>&1 &
  local pid=$!
  # Up once it owns the name; a program that ends at once found another copy running.
  if wait_for owns_name "$pid"; then
    echo "飛梭 started: $program (pid $pid)"
  elif ended "$pid"; then
    echo "飛梭 is already running from elsewhere: its queue opens; this program was not started." >&2
    exit 1
  else
    echo "飛梭 started: $program (pid $pid), not yet reachable on the session bus"
  fi
}

owns_name() { [[ "$(bus_owner)" == "$1" ]] || ended "$1"; }

old=$(running_pid)
if [[ -z "$old" ]]; then
  start_new "$@"
elif cmp -s "/proc/$old/exe" "$program"; then
  echo "飛梭 is already running (pid $old) this same program: its queue opens."
  "$program" "$@" </dev/null >/dev/null 2>&1 || true
  exit 0
else
  echo "飛梭 is already running (pid $old) an older program: asking it to quit…"
  stopped=0
  stop_copy "$old" || stopped=$?
  if ((stopped == 1)); then
    echo "飛梭 (pid $old) keeps running: its downloads go on. Run this again once they are done." >&2
    exit 1
  elif ((stopped != 0)); then
    echo "飛梭 (pid $old) has not quit within $wait_seconds seconds; the new program was not started." >&2
    exit 1
  fi
  echo "the old copy (pid $old) has quit."
  start_new "$@"
fi
echo "log: $log"
echo "stop: 結束 in its dropdown, or: pkill -x vandrel"
