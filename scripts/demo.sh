#!/usr/bin/env bash
# Runs the product against the demo database: the application server on 127.0.0.1 and the host
# shell, which asks for a login. The database and its password survive between runs, so earlier
# releases are still there; scripts/demo.sh --reset (make demo-reset) starts afresh.
# Without a display the shell runs the scripted tour under a virtual X server instead, and the
# paths of its screenshots are printed.
# Usage: scripts/demo.sh [--reset] BUILD_DIR
set -euo pipefail

reset=no
if [ "${1:-}" = "--reset" ]; then
    reset=yes
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 [--reset] BUILD_DIR" >&2
    exit 2
fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$repo/demo-output"
db="$out/demo.db"
password_file="$out/demo-password.txt"
if [ "$reset" = yes ]; then
    rm -f "$db" "$db-wal" "$db-shm" "$password_file"
    echo "demo: the demo database was removed; the next run creates it afresh"
    exit 0
fi
build="$(cd "$1" && pwd)"
hostapp="$build/bin/hostapp"
appserver="$build/bin/appserver"

for program in "$hostapp" "$appserver"; do
    if [ ! -x "$program" ]; then
        echo "demo: $program not found; build first (make demo builds it)" >&2
        exit 1
    fi
done

mkdir -p "$out"
chmod 700 "$out"

# The password lives as long as the database: both are made together, or both again.
if [ ! -s "$db" ] || [ ! -s "$password_file" ]; then
    rm -f "$db" "$db-wal" "$db-shm"
    # Never one that holds a demo operator's code: the server refuses those.
    (umask 077 && until head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$password_file" \
        && ! grep -qiE 'admin|plan|sup' "$password_file"; do :; done)
    if ! APPSERVER_DEMO_PASSWORD="$(cat "$password_file")" \
        "$appserver" --init-demo --db "$db" >"$out/appserver-init.log" 2>&1; then
        rm -f "$db" "$db-wal" "$db-shm" "$password_file"
        echo "demo: preparing the demo database failed; see $out/appserver-init.log" >&2
        exit 1
    fi
    echo "demo: new demo database $db"
else
    echo "demo: reusing the demo database $db (make demo-reset starts afresh)"
fi
chmod 600 "$password_file"

# A private runtime folder: Qt wants one that only this user can read.
runtime="$(mktemp -d "${TMPDIR:-/tmp}/cdp31400-demo.XXXXXX")"
chmod 700 "$runtime"

server_pid="" shell_pid=""
cleanup() {
    for pid in "$shell_pid" "$server_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    server_pid="" shell_pid=""
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

server_out="$runtime/appserver.out"
: >"$server_out"
"$appserver" --serve --listen 127.0.0.1 --port 0 --db "$db" >"$server_out" 2>"$out/appserver.log" &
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
echo "demo: application server on 127.0.0.1:$server_port (log: $out/appserver.log)"

ini="$out/hostapp.ini"
cat >"$ini" <<INI
[server]
host=127.0.0.1
port=$server_port

[database]
driver=QSQLITE
path=$db

[branch]
code=0001
name=FILIAL CENTRO
mode=central

[login]
operator=PLAN

[ui]
locale=pt_BR

[modules]
dir=$build/modules

[reports]
dir=$repo/reports
INI

export XDG_RUNTIME_DIR="$runtime"
if [ -n "${DISPLAY:-}" ]; then
    echo "demo: log in as PLAN, SUP or ADMIN with the password in $password_file"
    echo "demo: the release screen is under \"Módulos\"; close the shell to stop the server"
    # In the background, so that Ctrl+C reaches the trap at once and closes the shell too.
    "$hostapp" --config "$ini" >"$out/hostapp.log" 2>&1 &
    shell_pid=$!
    status=0
    wait "$shell_pid" || status=$?
    shell_pid=""
    exit "$status"
fi

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "demo: no display, and Xvfb or xdotool is missing (scripts/install-deps.sh installs them)" >&2
    exit 1
fi
shots="$out/screenshots"
bash "$repo/scripts/tour.sh" --build "$build" --config "$ini" --password-file "$password_file" \
    --db "$db" --out "$shots" --log "$out/tour.log"
