#!/usr/bin/env bash
# A PostgreSQL server of our own for the tests and the benchmark: a new
# cluster in DIR, reached only through the Unix socket in DIR (no TCP
# listener), run as a user other than root (the server refuses root: as
# root it runs as "postgres"). Its superuser is named after the caller, so
# libpq's default user reaches it.
#
#   scripts/pg-test-server.sh start DIR [WATCH_PID]
#   scripts/pg-test-server.sh stop DIR
#
# start makes and starts the cluster (or finds it running) and leaves a
# watcher that stops it and removes DIR once WATCH_PID (default: the
# caller) is gone, so a crashed test run leaves no server behind. Two more
# roles are made for the error cases: tallowby_pw, which must log in with
# the password "tallowby-secret", and tallowby_limited, which may connect
# but create nothing. PG_DURABLE=1 keeps the server's own settings for
# writes (fsync on), for the benchmark; the tests turn fsync off.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[[ ($cmd == start || $cmd == stop) && -n $dir ]] || {
    echo "usage: $0 start DIR [WATCH_PID] | stop DIR" >&2
    exit 2
}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x $bin/initdb ]] || {
    echo "$0: no PostgreSQL server under /usr/lib/postgresql: run scripts/deps.sh" >&2
    exit 1
}

as_server() {
    if ((EUID == 0)); then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() {
    if [[ -f $dir/data/postmaster.pid ]]; then
        as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

if [[ $cmd == stop ]]; then
    stop_server
    exit 0
fi

watch=${3:-$PPID}
if [[ -f $dir/data/postmaster.pid ]] && as_server "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    exit 0
fi
rm -rf "$dir"
mkdir -p "$dir"
if ((EUID == 0)); then chown postgres: "$dir"; fi
chmod 700 "$dir"
superuser=$(id -un)
as_server "$bin/initdb" -D "$dir/data" -U "$superuser" -A trust -E UTF8 --locale=C --no-sync \
    >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
}
cat >"$dir/data/pg_hba.conf" <<'EOF'
local all tallowby_pw scram-sha-256
local all all trust
EOF
options="-c listen_addresses= -c unix_socket_directories=$dir -c max_connections=60"
if [[ ${PG_DURABLE:-} != 1 ]]; then
    options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
fi
if ! as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "$options" -w -t 60 start \
    </dev/null >/dev/null 2>&1; then
    cat "$dir/server.log" >&2 || true
    stop_server
    exit 1
fi
psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -d postgres >/dev/null <<'SQL'
CREATE ROLE tallowby_pw LOGIN PASSWORD 'tallowby-secret';
CREATE ROLE tallowby_limited LOGIN;
SQL

# The watcher keeps none of the caller's descriptors open: a test runner
# waits for its tests' output to close.
setsid bash -c '
    while kill -0 "$0" 2>/dev/null; do sleep 1; done
    exec bash "$1" stop "$2"
' "$watch" "$(readlink -f "$0")" "$dir" </dev/null >/dev/null 2>&1 &
