#!/usr/bin/env bash
# A private PostgreSQL server for the test suite: its data and socket in a folder of its own,
# its own port, nothing of the machine's clusters touched.
#
#   tools/test-server.sh start FOLDER   prints the server's address (postgresql://…) on stdout
#   tools/test-server.sh stop FOLDER
#
# The server trusts local connections of the user "tk710" through its socket only (no TCP).
# Run as root, the server runs as the system user "postgres" (it refuses to run as root).
set -euo pipefail

command="${1:-}"
folder="${2:-}"
[ -n "$command" ] && [ -n "$folder" ] || { echo "usage: $0 start|stop FOLDER" >&2; exit 2; }

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server programs not found (Debian package postgresql)" >&2; exit 1; }

as_server() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "$command" in
start)
    mkdir -p "$folder"
    folder="$(cd "$folder" && pwd)"
    [ "$(id -u)" = 0 ] && chown postgres "$folder"
    port=$((50000 + RANDOM % 10000))
    as_server "$bindir/initdb" -D "$folder/data" -U tk710 -A trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 \
        || { cat "$folder/initdb.log" >&2; exit 1; }
    as_server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
        -o "-c listen_addresses='' -k $folder -p $port -c fsync=off -c max_connections=50" start >/dev/null \
        || { cat "$folder/server.log" >&2; exit 1; }
    echo "$port" >"$folder/port"
    "$bindir/createdb" -h "$folder" -p "$port" -U tk710 tk710 >/dev/null
    echo "postgresql://tk710@localhost:$port/tk710?host=$folder"
    ;;
stop)
    [ -d "$folder/data" ] && as_server "$bindir/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null || true
    ;;
*)
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
    ;;
esac
