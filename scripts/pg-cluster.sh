#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: "start DIR" makes a cluster in DIR (initdb), starts it
# listening on a Unix socket in DIR only (no TCP port) and prints the variables the tests read; "stop DIR"
# stops it and removes DIR; "pause DIR" stops the server at once and keeps the cluster, "resume DIR"
# starts it again (a server that goes down and comes back). The server never runs as root: when started by root it runs as the system
# account korvane-pgtest, made on first use.
set -euo pipefail

command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: pg-cluster.sh start|stop|pause|resume DIR" >&2; exit 2; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "pg-cluster: PostgreSQL's server programs are not installed" >&2; exit 1; }

as_server=()
if [ "$(id -u)" -eq 0 ]; then
    account=korvane-pgtest
    id -u "$account" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$account"
    as_server=(runuser -u "$account" --)
fi

# With KORVANE_PG_TLS (a folder holding server.crt and server.key) and KORVANE_PG_PORT the server also
# listens on 127.0.0.1 at that port and offers TLS with that certificate.
run_server() {
    local options="-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off"
    if [ -f "$dir/server.key" ]; then
        options="-c listen_addresses='127.0.0.1' -c port=$(cat "$dir/port") -c unix_socket_directories='$dir'"
        options+=" -c fsync=off -c ssl=on -c ssl_cert_file='$dir/server.crt' -c ssl_key_file='$dir/server.key'"
    fi
    "${as_server[@]}" "$bin/pg_ctl" --pgdata="$dir/data" --log="$dir/server.log" --wait \
        --options="$options" start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
}

case "$command" in
start)
    mkdir -p "$dir"
    [ ${#as_server[@]} -eq 0 ] || chown "$account" "$dir"
    "${as_server[@]}" "$bin/initdb" --pgdata="$dir/data" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
        --username=korvane >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # The tests' own account needs no password; every other login gives its password (SCRAM), as the
    # logins of a guarded book must on a shop's server.
    printf '%s\n' "local all korvane trust" "host all korvane 127.0.0.1/32 trust" \
        "local all all scram-sha-256" "host all all 127.0.0.1/32 scram-sha-256" >"$dir/data/pg_hba.conf"
    [ ${#as_server[@]} -eq 0 ] || chown "$account" "$dir/data/pg_hba.conf"
    if [ -n "${KORVANE_PG_TLS:-}" ]; then
        cp "$KORVANE_PG_TLS/server.crt" "$KORVANE_PG_TLS/server.key" "$dir/"
        echo "${KORVANE_PG_PORT:?KORVANE_PG_TLS needs KORVANE_PG_PORT}" >"$dir/port"
        chmod 600 "$dir/server.key"
        [ ${#as_server[@]} -eq 0 ] || chown "$account" "$dir/server.crt" "$dir/server.key"
    fi
    run_server
    echo "KORVANE_TEST_PGHOST=$dir"
    echo "KORVANE_TEST_PGUSER=korvane"
    ;;
pause)
    "${as_server[@]}" "$bin/pg_ctl" --pgdata="$dir/data" --mode=immediate --wait stop >/dev/null
    ;;
resume)
    run_server
    ;;
stop)
    if [ -d "$dir/data" ]; then
        "${as_server[@]}" "$bin/pg_ctl" --pgdata="$dir/data" --mode=fast --wait stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: pg-cluster.sh start|stop|pause|resume DIR" >&2
    exit 2
    ;;
esac
