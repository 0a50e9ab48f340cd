#!/usr/bin/env bash
# Installs, by Debian package name, what a group needs; runs apt-get update
# only when something is missing.
#   install-deps.sh app     build the application and run it
#   install-deps.sh test    that, plus what the tests, benchmarks and fuzzing use
#                           (also the default)
set -euo pipefail

group=${1:-test}

# What building the application needs.
build=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  libcurl4-openssl-dev libssl-dev libarchive-dev zlib1g-dev
  libatspi2.0-dev libxcb1-dev libxcb-xinput-dev libxcb-xtest0-dev libx11-dev libxi-dev libxtst-dev
)
# What the running application uses.
runtime=(
  libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qtquick-dialogs
  # the accessibility bus, and the settings store that keeps its switch
  at-spi2-core dconf-gsettings-backend
  # the tools the downloads run, and the folder opener
  yt-dlp ffmpeg curl xdg-utils
  # the session bus's client, with which scripts/start.sh reaches a running copy
  dbus-bin
  fonts-noto-cjk
)
# What only the tests, benchmarks and fuzz targets use.
testing=(
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  xvfb xauth dbus dbus-x11 xdotool trayer lxqt-panel openbox xcompmgr chromium firefox-esr desktop-file-utils openssl unzip
  python3 python3-dbus python3-gi clang libclang-rt-14-dev
)

case "$group" in
  app) packages=("${build[@]}" "${runtime[@]}") ;;
  test) packages=("${build[@]}" "${runtime[@]}" "${testing[@]}") ;;
  *) echo "usage: install-deps.sh [app|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
