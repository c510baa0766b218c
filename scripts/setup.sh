#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Safe to run again.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-charts-dev qt6-svg-dev qt6-tools-dev libqt6sql6-sqlite libqt6opengl6-dev
    libxlsxwriter-dev libsodium-dev libsqlite3-dev libminizip-dev libcpp-httplib-dev qt6-websockets-dev
    fonts-noto-cjk fonts-droid-fallback fonts-dejavu-core
    xvfb xauth
    python3 python3-openpyxl
    qt6-translations-l10n
    postgresql libqt6sql6-psql libpq-dev openssl
    dpkg-dev lintian librsvg2-bin desktop-file-utils appstream xdotool
    poppler-utils
    chromium
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
