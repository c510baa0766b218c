#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The server-book tests get a throw-away
# PostgreSQL cluster of their own, stopped and removed at the end whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
bash scripts/build.sh
pgdir=$(mktemp -d "${TMPDIR:-/tmp}/korvane-pg.XXXXXX")
trap 'bash "$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
while IFS= read -r setting; do
    export "${setting?}"
done < <(bash scripts/pg-cluster.sh start "$pgdir")
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure
