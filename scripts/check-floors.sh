#!/usr/bin/env bash
# Lists which folder of src/ includes which, and fails when an include runs up the floors below (or when
# a folder is missing from them). Folders on one line share a floor; a floor includes only floors above it
# in this list, and its own folder.
set -euo pipefail
cd "$(dirname "$0")/../src"

floors=(
    "config"
    "db"
    "ledger"
    "state"
    "export"
    "import"
    "controls"
    "users"
    "books"
    "catalog"
    "records"
    "counter"
    "queries"
    "charts"
    "about"
    "web"
    "mainwnd"
    "app"
)

declare -A rank
for i in "${!floors[@]}"; do
    rank[${floors[$i]}]=$i
done

status=0
for folder in */; do
    folder=${folder%/}
    if [ -z "${rank[$folder]+x}" ]; then
        echo "check-floors: src/$folder has no floor in scripts/check-floors.sh" >&2
        status=1
        continue
    fi
    used=$(grep -rhoE '^#include "[a-z]+/' "$folder" | sed 's/#include "//; s/\///' | sort -u)
    for target in $used; do
        [ "$target" = "$folder" ] && continue
        if [ -z "${rank[$target]+x}" ]; then
            echo "check-floors: src/$folder includes unknown folder $target" >&2
            status=1
        elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
            echo "check-floors: src/$folder includes $target, which is not below it:" >&2
            grep -rnE "^#include \"$target/" "$folder" | sed 's/^/    /' >&2
            status=1
        else
            echo "$folder -> $target"
        fi
    done
done
# Every change of a book goes through the operations of src/ledger: the windows' folders (and the
# prompt layer) run no statement that writes, open no transaction and take no lock of their own.
writes='execStatement|execInsert|holdLock|\.(transaction|rollback)\(\)|database\(\)\.commit|for update'
writes+='|(Record|Contact|Term|User)Statements::(insert|update|delete|set|lock|addMissing)[A-Za-z]*\('
writes+='|BookBackup::restore'
for folder in controls users books catalog records counter queries charts about mainwnd app; do
    if found=$(grep -rnE "$writes" "$folder" --include='*.cpp' --include='*.h'); then
        echo "check-floors: src/$folder changes a book outside src/ledger:" >&2
        echo "$found" | sed 's/^/    /' >&2
        status=1
    fi
done
exit $status
