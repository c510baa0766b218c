#!/usr/bin/env bash
# Installs what is missing, builds, and starts the ledger in the user's data folder
# (default ~/.local/share/korvane-ledger, or the folder given as the first argument).
# A new folder is seeded with DatabaseSet.ini naming the book "mervalo", the template
# data/NewBook.newS and the book data/mervalo.sto, so the first start reaches the login panel, and
# with the demo book data/示例帐本.sto (a year of a small shop, to open and look around in).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

folder="${1:-${XDG_DATA_HOME:-$HOME/.local/share}/korvane-ledger}"
sh "$root/scripts/seed-data-folder.sh" "$folder" - "$root/build/tools/korvane-mkbook"
cd "$folder"
exec "$root/build/src/korvane-ledger"
