#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh            normal build, ASan+UBSan build, TSan build of the engine
#                              and end-to-end tests, then a short run of every fuzz target
#   scripts/test.sh normal     only the normal build (also: address, thread, fuzz)
#   scripts/test.sh repeat N   the normal suite once, then the TSan engine and end-to-end
#                              tests N times; stops at the first failure
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh test

repeats=0
modes=("$@")
if [ "${1:-}" = repeat ]; then
  repeats=${2:-}
  if ! [[ "$repeats" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/test.sh repeat N" >&2
    exit 2
  fi
  modes=(normal thread)
elif [ ${#modes[@]} -eq 0 ]; then
  modes=(normal address thread fuzz)
fi
jobs=$(nproc)

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"

build_mode() {
  local mode=$1 dir=build/$1 sanitize="" options=()
  case "$mode" in
    normal) options=(-DVANDREL_BUILD_BENCH=ON) ;;
    address) sanitize="address"; options=(-DVANDREL_BUILD_BENCH=OFF) ;;
    # Only the engine and end-to-end tests run under the race checker.
    thread) sanitize="thread"; options=(-DVANDREL_BUILD_BENCH=OFF -DVANDREL_BUILD_APP=OFF) ;;
    *) echo "unknown mode $mode" >&2; return 2 ;;
  esac
  echo "== $mode: configure and build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANDREL_WERROR=ON -DVANDREL_SANITIZE="$sanitize" "${options[@]}" >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" || return 1
}

# One ctest run of the mode's tests; adds ctest's own count to the totals.
test_mode() {
  local mode=$1 dir=build/$1 label_args=()
  if [ "$mode" = thread ]; then label_args=(-L engine); fi
  echo "== $mode: tests"
  # Every test runs with a virtual display and a session bus that starts only
  # the tests' own stand-in services (most tests also make a bus of their own).
  local log=$dir/ctest-output.txt status=0
  local run=(dbus-run-session --config-file="$dir/tests/dbus/session.conf" -- xvfb-run -a -s "-screen 0 1280x800x24"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=error "${label_args[@]}")
  if [ "$repeats" -gt 0 ]; then
    # Repeated runs print their summary, and everything when one fails.
    "${run[@]}" >"$log" 2>&1 || status=$?
    if [ $status -eq 0 ]; then tail -3 "$log"; else cat "$log"; fi
  else
    "${run[@]}" 2>&1 | tee "$log" || status=$?
  fi
  # ctest's own summary: "100% tests passed, 0 tests failed out of N"
  local line total failed
  line=$(grep -E 'tests failed out of [0-9]+' "$log" | tail -1 || true)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  failed=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  all_total=$((all_total + ${total:-0}))
  all_failed=$((all_failed + ${failed:-0}))
  return $status
}

all_total=0 all_failed=0 result=0
if [ "$repeats" -gt 0 ]; then
  for m in "${modes[@]}"; do build_mode "$m" || exit 1; done
  test_mode normal || result=1
  for ((i = 1; i <= repeats && result == 0; i++)); do
    echo "== thread: run $i of $repeats"
    test_mode thread || { result=1; echo "== failed in run $i of $repeats"; }
  done
else
  for m in "${modes[@]}"; do
    if [ "$m" = fuzz ]; then
      echo "== fuzz: 30 seconds a target"
      bash scripts/fuzz.sh 30 || result=1
    else
      { build_mode "$m" && test_mode "$m"; } || result=1
    fi
  done
fi
echo
echo "$((all_total - all_failed)) passed, $all_failed failed"
exit $result
