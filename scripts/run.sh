#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh app
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=OFF >/dev/null
cmake --build build/app -j "$(nproc)" --target vandrel
exec build/app/src/app/vandrel "$@"
