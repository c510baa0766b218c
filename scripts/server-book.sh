#!/usr/bin/env bash
# Prepares a book on this machine's PostgreSQL server: the account ACCOUNT (made when missing, with a
# password typed here), the database DATABASE owned by it, and in it the book's tables: empty with the
# user admin (no password), or holding the book file BOOK.sto (records, catalogue, contacts, users) in
# one transaction that checks the count and sums of every table. Run it once on the server machine; each
# till then connects the book with 管理数据库 → 连接服务器帐本.
#
#   sudo bash scripts/server-book.sh DATABASE ACCOUNT [BOOK.sto]
#
# With PGHOST (and PGPORT, PGUSER) set it uses that server and account instead of the local server's
# postgres account.
set -euo pipefail
cd "$(dirname "$0")/.."
database=${1:-}
account=${2:-}
book=${3:-}
if [ -z "$database" ] || [ -z "$account" ]; then
    echo "usage: server-book.sh DATABASE ACCOUNT [BOOK.sto]" >&2
    exit 2
fi
if [ -n "$book" ] && [ ! -f "$book" ]; then
    echo "server-book: no book file $book" >&2
    exit 2
fi
case "$database$account" in
*[!A-Za-z0-9_]*)
    echo "server-book: use letters, digits and _ for the database and the account" >&2
    exit 2
    ;;
esac
bash scripts/build.sh >/dev/null
as_admin=()
if [ -z "${PGHOST:-}" ]; then
    as_admin=(runuser -u postgres --)
fi
psql_admin=("${as_admin[@]}" psql -v ON_ERROR_STOP=1 -X -q)

if [ "$("${psql_admin[@]}" -d postgres -tAc "select 1 from pg_roles where rolname = '$account'")" != "1" ]; then
    echo "server-book: making the account $account"
    "${as_admin[@]}" createuser --pwprompt "$account"
fi
if [ "$("${psql_admin[@]}" -d postgres -tAc "select 1 from pg_database where datname = '$database'")" = "1" ]; then
    echo "server-book: the database $database exists already; nothing was changed" >&2
    exit 1
fi
"${as_admin[@]}" createdb --owner="$account" --encoding=UTF8 --locale=C.UTF-8 --template=template0 "$database"
made=0
{
    echo "set role \"$account\";"
    if [ -n "$book" ]; then
        build/tools/korvane-mkbook --server-copy "$book"
    else
        build/tools/korvane-mkbook --server-schema
    fi
} | "${psql_admin[@]}" --single-transaction -d "$database" || made=$?
if [ "$made" -ne 0 ]; then
    "${as_admin[@]}" dropdb "$database"
    echo "server-book: the book could not be made; the database $database was removed again" >&2
    exit 1
fi
echo "server-book: the book is ready in database $database; connect it from each till with 连接服务器帐本"
