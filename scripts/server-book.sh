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
#
#   bash scripts/server-book.sh --tls FOLDER SERVER-NAME [MORE-NAMES...]
#
# makes the shop's small certificate authority and the server's certificate in FOLDER: ca.crt (give it to
# every till: 连接服务器帐本 → CA 证书), ca.key (keep it away from the tills), server.crt and server.key
# for the names (host names or IP addresses) the tills connect to. Then set in postgresql.conf
#   ssl = on, ssl_cert_file = '…/server.crt', ssl_key_file = '…/server.key'
# (the key readable by the server's account only) and reload the server.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--tls" ]; then
    folder=${2:-}
    shift 2 || true
    if [ -z "$folder" ] || [ $# -eq 0 ]; then
        echo "usage: server-book.sh --tls FOLDER SERVER-NAME [MORE-NAMES...]" >&2
        exit 2
    fi
    mkdir -p "$folder"
    if [ -e "$folder/ca.key" ] || [ -e "$folder/server.key" ]; then
        echo "server-book: $folder already holds keys; nothing was changed" >&2
        exit 1
    fi
    names=()
    for name in "$@"; do
        if [[ "$name" =~ ^[0-9.]+$ || "$name" == *:* ]]; then
            names+=("IP:$name")
        else
            names+=("DNS:$name")
        fi
    done
    san=$(IFS=,; echo "${names[*]}")
    umask 077
    openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=Korvane shop CA" \
        -keyout "$folder/ca.key" -out "$folder/ca.crt" 2>/dev/null
    openssl req -newkey rsa:3072 -nodes -subj "/CN=$1" -keyout "$folder/server.key" \
        -out "$folder/server.csr" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >"$folder/server.ext"
    openssl x509 -req -in "$folder/server.csr" -CA "$folder/ca.crt" -CAkey "$folder/ca.key" -CAcreateserial \
        -days 3650 -extfile "$folder/server.ext" -out "$folder/server.crt" 2>/dev/null
    rm -f "$folder/server.csr" "$folder/server.ext" "$folder/ca.srl"
    chmod 644 "$folder/ca.crt" "$folder/server.crt"
    echo "server-book: the shop's CA is $folder/ca.crt; the server's certificate and key are $folder/server.crt and $folder/server.key ($san)"
    exit 0
fi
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
