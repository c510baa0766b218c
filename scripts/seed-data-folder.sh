#!/bin/sh
# Seeds a data folder of the ledger so that the first start reaches the login panel:
# DatabaseSet.ini naming the book "mervalo", the template data/NewBook.newS, the book
# data/mervalo.sto made from it, and the demo book data/示例帐本.sto (a year of a small shop, to open
# and look around in). What the folder already holds is never replaced.
#
#   seed-data-folder.sh FOLDER TEMPLATE MKBOOK
#     TEMPLATE  a template book to copy, or "-" to make one with MKBOOK
#     MKBOOK    the korvane-mkbook program
set -eu
folder="$1"
template="$2"
mkbook="$3"

mkdir -p "$folder/data"
if [ ! -f "$folder/data/NewBook.newS" ]; then
    if [ "$template" = "-" ]; then
        "$mkbook" "$folder/data/NewBook.newS"
    else
        cp "$template" "$folder/data/NewBook.newS"
        chmod u+w "$folder/data/NewBook.newS"
    fi
fi
if [ ! -f "$folder/DatabaseSet.ini" ]; then
    printf 'mervalo\r\n' > "$folder/DatabaseSet.ini"
    [ -f "$folder/data/mervalo.sto" ] || cp "$folder/data/NewBook.newS" "$folder/data/mervalo.sto"
    [ -f "$folder/data/示例帐本.sto" ] || "$mkbook" --demo "$folder/data/示例帐本.sto"
fi
