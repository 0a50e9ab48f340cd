#!/usr/bin/env bash
# Installs what is missing, builds the application, installs it under the
# user's own prefix (~/.local: no root needed) and starts the installed
# program detached from this terminal (scripts/start.sh), in place of a copy
# of an older program that still runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
prefix="${VANDREL_PREFIX:-$HOME/.local}"
bash scripts/install-deps.sh app
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build/app -j "$(nproc)" --target vandrel
# A running copy keeps its old file: the new one replaces the name, not the inode.
rm -f "$prefix/bin/vandrel"
cmake --install build/app >/dev/null
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$prefix/share/applications" || true; fi
if command -v gtk-update-icon-cache >/dev/null; then gtk-update-icon-cache -qtf "$prefix/share/icons/hicolor" || true; fi

# Says so when a copy already runs, and replaces it when the program changed.
exec bash scripts/start.sh "$prefix" "$@"
