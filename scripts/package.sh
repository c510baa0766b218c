#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package korvane-ledger_<version>_amd64.deb in
# build/package/ (its path is printed last). Install it with: sudo apt-get install ./korvane-ledger_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
cpack -G DEB -B "$(pwd)/package" >/dev/null
ls -1 "$(pwd)"/package/korvane-ledger_*_amd64.deb
