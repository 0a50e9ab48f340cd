#!/usr/bin/env bash
# Builds the parser fuzz targets with clang (libFuzzer, ASan, UBSan) in
# build/fuzz and runs each for the given seconds (default 60), seeded with
# the parser fixtures. Exits non-zero when a target crashes, leaks, times out
# or fails to build.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
dir=build/fuzz
fixtures=tests/fixtures/parsers

# clang and its libFuzzer runtime (libclang-rt-14-dev)
if [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ]; then
  bash scripts/install-deps.sh
fi

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANDREL_FUZZ=ON -DVANDREL_BUILD_APP=OFF -DVANDREL_BUILD_BENCH=OFF -DVANDREL_BUILD_TESTS=ON >/dev/null
cmake --build "$dir" --target fuzz_targets -j "$(nproc)"

# target name, then the fixture name patterns of its seed corpus
targets=(
  "fuzz_meta_page instagram_* threads_*"
  "fuzz_x x_*"
  "fuzz_pinterest pinterest_*"
  "fuzz_tvcf tvcf_*"
  "fuzz_xpc xpc_*"
  "fuzz_page_helpers *"
)

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for entry in "${targets[@]}"; do
  read -r name patterns <<<"$entry"
  corpus=$dir/corpus/$name
  artifacts=$dir/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  for p in $patterns; do cp "$fixtures"/$p "$corpus"/ 2>/dev/null || true; done
  echo "== $name: ${seconds}s"
  # Inputs are capped well above the fixtures' size so no single run can crawl.
  if ! "$dir/tests/fuzz/$name" -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" 2>"$dir/$name.log"; then
    echo "!! $name failed; see $dir/$name.log and $artifacts/"
    tail -n 40 "$dir/$name.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/$name.log" || true
  fi
done
exit $status
