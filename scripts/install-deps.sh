#!/usr/bin/env bash
# Installs, by Debian package name, everything the build, the tests and the
# application need. Runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  # build and core
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools libqt6svg6
  libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libarchive-dev zlib1g-dev libssl-dev
  # views at run time
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qtquick-dialogs
  qt6-qpa-plugins qt6-translations-l10n
  # accessibility
  libatspi2.0-dev at-spi2-core libxcb1-dev libxcb-xinput-dev libxcb-xtest0-dev libx11-dev libxi-dev libxtst-dev
  # tools the downloads run
  yt-dlp ffmpeg curl unzip
  # tests
  xvfb xauth dbus dbus-x11 xdotool trayer openbox chromium firefox-esr desktop-file-utils openssl xcompmgr
  python3 python3-dbus python3-gi clang libclang-rt-14-dev fonts-noto-cjk
)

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
