#!/usr/bin/env bash
# Prepares an empty book on this machine's PostgreSQL server: the account ACCOUNT (made when missing,
# with a password typed here), the database DATABASE owned by it, and in it the book's tables with the
# user admin (no password). Run it once on the server machine; each till then connects the book with
# 管理数据库 → 连接服务器帐本.
#
#   sudo bash scripts/server-book.sh DATABASE ACCOUNT
#
# With PGHOST (and PGPORT, PGUSER) set it uses that server and account instead of the local server's
# postgres account.
set -euo pipefail
cd "$(dirname "$0")/.."
database=${1:-}
account=${2:-}
if [ -z "$database" ] || [ -z "$account" ]; then
    echo "usage: server-book.sh DATABASE ACCOUNT" >&2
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
{
    echo "set role \"$account\";"
    build/tools/korvane-mkbook --server-schema
} | "${psql_admin[@]}" -d "$database"
echo "server-book: the book is ready in database $database; connect it from each till with 连接服务器帐本"
