#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and demonstrates with.
# Quick when everything is there already; needs root or sudo otherwise.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6svg6
    qt6-translations-l10n
    libgl-dev libxkbcommon-dev
    libcpp-httplib-dev nlohmann-json3-dev libssl-dev libboost1.81-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    postgresql
    libsqlite3-dev
    xvfb xauth xdotool poppler-utils dpkg-dev binutils clang-format fonts-dejavu-core
    clang-14 libclang-rt-14-dev nginx
    lintian logrotate systemd adduser passwd init-system-helpers libpam-modules
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
