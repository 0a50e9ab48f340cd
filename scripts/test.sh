#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh            normal build, ASan+UBSan build, TSan build of the engine
#                              tests, then a short run of every fuzz target
#   scripts/test.sh normal     only the normal build (also: address, thread, fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh test

modes=("$@")
if [ ${#modes[@]} -eq 0 ]; then modes=(normal address thread fuzz); fi
jobs=$(nproc)

run_mode() {
  local mode=$1
  local dir=build/$mode sanitize="" label_args=()
  case "$mode" in
    normal) sanitize="" ;;
    address) sanitize="address" ;;
    thread) sanitize="thread"; label_args=(-L engine) ;;
    *) echo "unknown mode $mode" >&2; return 2 ;;
  esac
  echo "== $mode: configure and build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANDREL_WERROR=ON -DVANDREL_SANITIZE="$sanitize" \
    -DVANDREL_BUILD_BENCH=$([ "$mode" = normal ] && echo ON || echo OFF) >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" || return 1
  echo "== $mode: tests"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"
  # Every test runs with its own virtual display and a private session bus.
  local log=$dir/ctest-output.txt status=0
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=error "${label_args[@]}" 2>&1 | tee "$log" || status=$?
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
for m in "${modes[@]}"; do
  if [ "$m" = fuzz ]; then
    echo "== fuzz: 30 seconds a target"
    bash scripts/fuzz.sh 30 || result=1
  else
    run_mode "$m" || result=1
  fi
done
echo
echo "$((all_total - all_failed)) passed, $all_failed failed"
exit $result
