#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build/fuzz
# and runs each for the given seconds (default 60), seeded from the test
# fixtures and tests/fuzz/seeds. Exits non-zero when a target crashes, leaks,
# times out or fails to build. CI gives 30 seconds each; a longer local run:
#   scripts/fuzz.sh 600
# Only some targets: scripts/fuzz.sh 60 fuzz_x fuzz_file_names
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
only=("$@")
dir=build/fuzz
fixtures=tests/fixtures/parsers
seeds=tests/fuzz/seeds

# clang and its libFuzzer runtime (libclang-rt-14-dev)
if [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ]; then
  bash scripts/install-deps.sh test
fi

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANDREL_FUZZ=ON -DVANDREL_BUILD_APP=OFF -DVANDREL_BUILD_BENCH=OFF -DVANDREL_BUILD_TESTS=ON >/dev/null
cmake --build "$dir" --target fuzz_targets -j "$(nproc)"

# target name, then its seeds: parser fixture name patterns; a path under
# tests/ (a pattern with a slash), copied whole; or lines:<path pattern>,
# one seed per line of those files (links, for the link rules).
targets=(
  "fuzz_meta_page instagram_* threads_* fuzz/seeds/hostile_pages.html"
  "fuzz_x x_*"
  "fuzz_pinterest pinterest_*"
  "fuzz_tvcf tvcf_* fuzz/seeds/hostile_pages.html"
  "fuzz_xpc xpc_* fuzz/seeds/hostile_pages.html"
  "fuzz_page_helpers *"
  "fuzz_page_images *.html fuzz/seeds/hostile_pages.html fixtures/pages/* fixtures/app/*.html fixtures/hover/*.html"
  "fuzz_link_rules lines:fuzz/seeds/links.txt urls:fixtures/parsers/*"
  "fuzz_cookie_file fuzz/seeds/cookies.txt"
  "fuzz_ytdlp_output fuzz/seeds/ytdlp_output.txt fuzz/seeds/errors.txt fixtures/transfers/fake-yt-dlp.sh"
  "fuzz_friendly_error fuzz/seeds/errors.txt fuzz/seeds/ytdlp_output.txt"
  "fuzz_file_names fuzz/seeds/title.txt lines:fuzz/seeds/links.txt"
  "fuzz_redact fuzz/seeds/errors.txt lines:fuzz/seeds/links.txt"
)

# Copies the seeds of one pattern into the corpus folder.
seed() {
  local pattern=$1 corpus=$2 n=0 file line
  case "$pattern" in
    lines:*|urls:*)
      for file in tests/${pattern#*:}; do
        [ -f "$file" ] || continue
        if [ "${pattern%%:*}" = urls ]; then
          grep -aoE 'https?://[^"<> \\]+' "$file" || true
        else
          cat "$file"
        fi
      done | sort -u | while IFS= read -r line; do
        n=$((n + 1))
        printf '%s' "$line" >"$corpus/${pattern%%:*}-$n"
      done ;;
    */*) cp tests/$pattern "$corpus"/ 2>/dev/null || true ;;
    *) cp "$fixtures"/$pattern "$corpus"/ 2>/dev/null || true ;;
  esac
}

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for entry in "${targets[@]}"; do
  read -r name patterns <<<"$entry"
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  corpus=$dir/corpus/$name
  artifacts=$dir/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  set -f
  for p in $patterns; do set +f; seed "$p" "$corpus"; set -f; done
  set +f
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
