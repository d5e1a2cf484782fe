#!/usr/bin/env bash
# Demonstrates the shell with the release module against a freshly made demo database.
# Usage: scripts/demo.sh BUILD_DIR
# With a display the shell runs interactively; without one it runs under a virtual X server,
# saves a screenshot to demo-output/cdp31400.png, prints its path and exits.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$repo/demo-output"
hostapp="$build/bin/hostapp"
appserver="$build/bin/appserver"
modules="$build/modules"

if [ ! -x "$hostapp" ]; then
    echo "demo: $hostapp not found; build first (make build)" >&2
    exit 1
fi

mkdir -p "$out"
db="$out/demo.db"
rm -f "$db" "$db-wal" "$db-shm"

server_pid=""
stop_server() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    server_pid=""
}
trap stop_server EXIT
trap 'exit 130' INT TERM

server_host=127.0.0.1
server_port=8400
if [ -x "$appserver" ]; then
    # A fresh demo password per run, kept only in a file readable by the user.
    umask 077
    password_file="$out/demo-password.txt"
    head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$password_file"
    umask 022
    export APPSERVER_DEMO_PASSWORD
    APPSERVER_DEMO_PASSWORD="$(cat "$password_file")"

    "$appserver" --init-demo --db "$db" >"$out/appserver-init.log" 2>&1 || {
        echo "demo: preparing the demo database failed; see $out/appserver-init.log" >&2
        exit 1
    }
    server_out="$out/appserver.out"
    : >"$server_out"
    "$appserver" --serve --listen "$server_host" --port 0 --db "$db" \
        >"$server_out" 2>"$out/appserver.log" &
    server_pid=$!
    server_port=""
    for _ in $(seq 1 100); do
        server_port="$(sed -n 's/^listening on [0-9.]*:\([0-9][0-9]*\).*$/\1/p' "$server_out" | head -n 1)"
        [ -n "$server_port" ] && break
        if ! kill -0 "$server_pid" 2>/dev/null; then
            echo "demo: the application server stopped; see $out/appserver.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    if [ -z "$server_port" ]; then
        echo "demo: the application server did not report its port; see $out/appserver.log" >&2
        exit 1
    fi
    echo "demo: application server on $server_host:$server_port (demo password in $password_file)"
else
    echo "demo: no appserver in $build/bin; build it first (make build)" >&2
    exit 1
fi

ini="$out/hostapp.ini"
cat >"$ini" <<INI
[server]
host=$server_host
port=$server_port

[database]
driver=QSQLITE
path=$db

[branch]
code=0001
mode=central

[login]
operator=ADMIN

[ui]
locale=pt_BR

[modules]
dir=$modules

[reports]
dir=$repo/reports
INI

if [ -n "${DISPLAY:-}" ]; then
    echo "demo: log in as ADMIN with the password in $password_file"
    "$hostapp" --config "$ini" --open PKG_CDP31400
    exit $?
fi

shot="$out/cdp31400.png"
rm -f "$shot"
if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x800x24" \
        "$hostapp" --config "$ini" --password-file "$password_file" --open PKG_CDP31400 --screenshot "$shot"
elif command -v Xvfb >/dev/null 2>&1; then
    display_number=99
    while [ -e "/tmp/.X$display_number-lock" ]; do
        display_number=$((display_number + 1))
    done
    Xvfb ":$display_number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    status=0
    DISPLAY=":$display_number" "$hostapp" --config "$ini" --password-file "$password_file" \
        --open PKG_CDP31400 --screenshot "$shot" || status=$?
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    [ "$status" -eq 0 ] || exit "$status"
else
    echo "demo: no display and no Xvfb; install xvfb (scripts/install-deps.sh)" >&2
    exit 1
fi

if [ ! -s "$shot" ]; then
    echo "demo: no screenshot was written" >&2
    exit 1
fi
echo "demo: screenshot $shot"
