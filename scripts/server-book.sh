#!/bin/bash
# korvane-server-book: prepares books of Korvane店铺帐本 on this machine's PostgreSQL server, guarded by the
# server: every user of a book logs in with a server login of his own, and the server gives each role
# exactly the rights the program gives it. Installed with the package as korvane-server-book; in a source
# checkout it is scripts/server-book.sh and builds the program first.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage:
  korvane-server-book DATABASE [BOOK.sto]
      Makes the book DATABASE on this server: empty (the user admin), or holding the book file BOOK.sto
      (records, catalogue, contacts, users), copied in one transaction checked by counts and sums. Then
      asks a password for each user of the book.
  korvane-server-book --guard DATABASE
      Brings over a server book made by an earlier version (one shared account for every till): its users
      get logins of their own (a password is asked for each) and the rights of their roles; the shared
      account no longer reaches the book.
  korvane-server-book --password DATABASE USER
      Sets the password of the book's user USER (for instance a user uploaded from a book file).
  korvane-server-book --tls FOLDER SERVER-NAME [MORE-NAMES...]
      Makes the shop's small certificate authority and the server's certificate in FOLDER: ca.crt (give it
      to every till: 连接服务器帐本 → CA 证书), ca.key (keep it away from the tills), server.crt and
      server.key for the names (host names or IP addresses) the tills connect to. Then set in
      postgresql.conf: ssl = on, ssl_cert_file = '…/server.crt', ssl_key_file = '…/server.key' (the key
      readable by the server's account only), and reload the server.
  korvane-server-book --help | --version

Run it as root on the server machine (it works as the server's postgres account), or with PGHOST, PGPORT
and PGUSER naming a server and a superuser account. Passwords are read from the terminal without echo, or
one per line from standard input when it is not a terminal; they leave this machine's memory only as the
server's SCRAM-SHA-256 verifiers. An empty password leaves that user without one: he cannot log in until
an administrator sets one (管理用户 → 修改, or --password).

Each till then connects the book with 管理数据库 → 连接服务器帐本, ticking 服务器核对每个用户, with a
user of the book and his password.
EOF
}

here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
if [ -f "$here/../CMakeLists.txt" ] && [ -f "$here/build.sh" ]; then
    source_tree="$here/.."
else
    source_tree=
fi
# Installed, korvane-mkbook lies beside this command.
installed_mkbook() {
    if [ -x "$here/korvane-mkbook" ]; then
        echo "$here/korvane-mkbook"
    else
        command -v korvane-mkbook
    fi
}
version() {
    if [ -n "$source_tree" ]; then
        sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$source_tree/CMakeLists.txt"
    else
        "$(installed_mkbook)" --version | awk '{print $NF}'
    fi
}

case "${1:-}" in
--help | -h)
    usage
    exit 0
    ;;
--version | -v)
    echo "korvane-server-book $(version)"
    exit 0
    ;;
"")
    usage >&2
    exit 2
    ;;
esac

if [ "$1" = "--tls" ]; then
    folder=${2:-}
    shift 2 || true
    if [ -z "$folder" ] || [ $# -eq 0 ]; then
        echo "usage: korvane-server-book --tls FOLDER SERVER-NAME [MORE-NAMES...]" >&2
        exit 2
    fi
    command -v openssl >/dev/null || { echo "korvane-server-book: openssl is not installed" >&2; exit 1; }
    mkdir -p "$folder"
    if [ -e "$folder/ca.key" ] || [ -e "$folder/server.key" ]; then
        echo "korvane-server-book: $folder already holds keys; nothing was changed" >&2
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
    echo "korvane-server-book: the shop's CA is $folder/ca.crt; the server's certificate and key are $folder/server.crt and $folder/server.key ($san)"
    exit 0
fi

mode=make
case "$1" in
--guard)
    mode=guard
    shift
    ;;
--password)
    mode=password
    shift
    ;;
-*)
    usage >&2
    exit 2
    ;;
esac
database=${1:-}
if [ -z "$database" ]; then
    usage >&2
    exit 2
fi
# The logins are named after the database (kv_DATABASE_u…, at most 63 bytes).
if [[ ! "$database" =~ ^[A-Za-z0-9_]{1,42}$ ]]; then
    echo "korvane-server-book: use up to 42 letters, digits and _ for the database" >&2
    exit 2
fi
book=
user=
if [ "$mode" = make ]; then
    book=${2:-}
    if [ -n "$book" ] && [ ! -f "$book" ]; then
        echo "korvane-server-book: no book file $book" >&2
        exit 2
    fi
elif [ "$mode" = password ]; then
    user=${2:-}
    [ -n "$user" ] || { usage >&2; exit 2; }
fi
command -v psql >/dev/null || { echo "korvane-server-book: psql is missing (apt install postgresql-client)" >&2; exit 1; }

if [ -n "$source_tree" ]; then
    bash "$source_tree/scripts/build.sh" >/dev/null
    mkbook=$(readlink -f "$source_tree/build/tools/korvane-mkbook")
else
    mkbook=$(installed_mkbook)
fi
as_admin=()
if [ -z "${PGHOST:-}" ]; then
    as_admin=(runuser -u postgres --)
fi
psql_admin=("${as_admin[@]}" psql -v ON_ERROR_STOP=1 -X -q)

database_exists() {
    [ "$("${psql_admin[@]}" -d postgres -tAc "select 1 from pg_database where datname = '$database'")" = "1" ]
}

# Asks each named user's password and sets it; the passwords go to korvane-mkbook on its standard input.
set_passwords() {
    local name password again
    for name in "$@"; do
        while :; do
            if [ -t 0 ]; then
                read -rsp "Password for the user $name of $database (empty: none yet): " password </dev/tty
                echo >&2
                read -rsp "Again: " again </dev/tty
                echo >&2
                [ "$password" = "$again" ] && break
                echo "The two passwords differ; once more." >&2
            else
                IFS= read -r password || password=
                break
            fi
        done
        if [ -z "$password" ]; then
            echo "korvane-server-book: $name has no password yet and cannot log in until one is set" >&2
            continue
        fi
        printf '%s\n' "$password" | "${as_admin[@]}" "$mkbook" --set-password "$name" --database "$database"
    done
}

users_of_book() {
    "${psql_admin[@]}" -d "$database" -tA -c 'select username from "USER" where username is not null order by id'
}

case "$mode" in
password)
    database_exists || { echo "korvane-server-book: no database $database" >&2; exit 1; }
    set_passwords "$user"
    echo "korvane-server-book: the password of $user is set"
    ;;
guard)
    database_exists || { echo "korvane-server-book: no database $database" >&2; exit 1; }
    if [ "$("${psql_admin[@]}" -d "$database" -tAc "select to_regclass('public.\"USER\"') is not null")" != "t" ]; then
        echo "korvane-server-book: the database $database holds no book; nothing was changed" >&2
        exit 1
    fi
    previous=$("${psql_admin[@]}" -d postgres -tAc \
        "select pg_get_userbyid(datdba) from pg_database where datname = '$database'")
    "$mkbook" --server-guard | "${psql_admin[@]}" --single-transaction -d "$database" >/dev/null
    mapfile -t names < <(users_of_book)
    set_passwords "${names[@]}"
    echo "korvane-server-book: $database is guarded; its users log in with their own names and passwords."
    if [ "$previous" != "kv_${database}_owner" ]; then
        echo "korvane-server-book: the account $previous no longer reaches the book: remove its password from the tills (~/.pgpass)."
    fi
    ;;
make)
    if database_exists; then
        echo "korvane-server-book: the database $database exists already; nothing was changed" >&2
        exit 1
    fi
    "${as_admin[@]}" createdb --encoding=UTF8 --locale=C.UTF-8 --template=template0 "$database"
    made=0
    {
        if [ -n "$book" ]; then
            "$mkbook" --server-copy "$book"
        else
            "$mkbook" --server-schema
        fi
        "$mkbook" --server-guard
    } | "${psql_admin[@]}" --single-transaction -d "$database" >/dev/null || made=$?
    if [ "$made" -ne 0 ]; then
        "${as_admin[@]}" dropdb "$database"
        echo "korvane-server-book: the book could not be made; the database $database was removed again" >&2
        exit 1
    fi
    mapfile -t names < <(users_of_book)
    set_passwords "${names[@]}"
    echo "korvane-server-book: the book is ready in database $database; connect it from each till with 连接服务器帐本"
    ;;
esac
