#!/usr/bin/env bash
# Builds the Debian packages, extracts them into a throwaway folder and runs the extracted server
# (from its package alone) and a headless shell from there: nothing of the build tree may be used.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
server_pid=""
# Processes still running with one of this run's files on their command line.
leftovers() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        if [[ "$({ tr '\0' ' ' <"$cmdline"; } 2>/dev/null)" == *"$work/"* ]]; then
            cmdline="${cmdline#/proc/}"
            echo "${cmdline%/cmdline}"
        fi
    done
}
finish() {
    local status=$? left
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid"
        wait "$server_pid" || true
    fi
    left="$(leftovers)"
    if [ -n "$left" ]; then
        echo "package_test: still running after the test: $(echo $left)" >&2
        kill -KILL $left 2>/dev/null || true
        status=1
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
fail() {
    echo "package_test: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "== $log" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

# Made by the test debian_packages (tests/packaging/build_packages.sh), which CTest runs first.
pkg="$build/test-packages"
server_deb="$(ls "$pkg"/cdp31400-appserver_*.deb 2>/dev/null | head -n 1)"
desktop_deb="$(ls "$pkg"/cdp31400-desktop_*.deb 2>/dev/null | head -n 1)"
[ -f "$server_deb" ] && [ -f "$desktop_deb" ] || fail "no two packages in $pkg"

# The server's package first and alone, as on a headless machine; the desktop's joins it for
# the shell.
root="$work/root"
dpkg-deb -x "$server_deb" "$root"
# A clean environment: none of the variables the build's tests set.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8)
run() {
    "${clean_env[@]}" "$@"
}
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cd "$work"
# Never one that holds an operator's code (ADMIN, PLAN, SUP, MARIA): the server refuses those.
password="pkg-$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
while printf '%s' "$password" | grep -qiE 'admin|plan|sup|maria'; do
    password="pkg-$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
done
run APPSERVER_DEMO_PASSWORD="$password" "$root/usr/bin/appserver" --init-demo --db "$work/demo.db" \
    >"$work/init.log" 2>&1 || fail "the extracted server could not fill the demo database"
# Not through run: $! of a backgrounded function is a subshell, not the server.
"${clean_env[@]}" "$root/usr/bin/appserver" --serve --listen 127.0.0.1 --port 0 --db "$work/demo.db" \
    >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
    port="$(sed -n 's/^listening on [0-9.]*:\([0-9][0-9]*\).*$/\1/p' "$work/server.out" | head -n 1)"
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "the extracted server stopped"
    sleep 0.1
done
[ -n "$port" ] || fail "the extracted server did not report its port"
if grep -q "$build" "/proc/$server_pid/maps"; then
    fail "the extracted server mapped a file of the build tree"
fi
grep -q "$root/usr/lib/cdp31400/appserver/libhost_core.so" "/proc/$server_pid/maps" ||
    fail "the extracted server did not load its own package's core library"

dpkg-deb -x "$desktop_deb" "$root"
# No library or module of the build tree may be found: the RUNPATHs name the packages' folders.
for elf in "$root"/usr/lib/cdp31400/bin/* "$root"/usr/lib/cdp31400/modules/*.so \
    "$root"/usr/lib/cdp31400/*.so "$root"/usr/lib/cdp31400/appserver/*.so; do
    if readelf -d "$elf" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$elf names the build tree in its RUNPATH"
    fi
done

printf '%s\n' "$password" >"$work/password.txt"
# The launcher reads the settings of its installation's etc/cdp31400 with no flag: an
# administration command on a database that only that file names.
mkdir -p "$root/etc/cdp31400"
printf '[database]\npath=%s\n' "$work/site.db" >"$root/etc/cdp31400/appserver.ini"
run "$root/usr/bin/appserver" operator add MARIA --name Maria --password-file "$work/password.txt" \
    >"$work/admin.log" 2>&1 || fail "the administration command failed"
[ -s "$work/site.db" ] || fail "the launcher did not pass the installation's settings"
rm "$root/etc/cdp31400/appserver.ini"
chmod 600 "$work/password.txt"
cat >"$work/hostapp.ini" <<INI
[server]
host=127.0.0.1
port=$port
[database]
driver=QSQLITE
path=$work/demo.db
[branch]
code=0001
mode=central
[login]
operator=PLAN
INI
# The launcher finds the module and the reports; the dynamic loader's trace shows from where.
run QT_QPA_PLATFORM=offscreen LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
    "$root/usr/bin/hostapp" --config "$work/hostapp.ini" --password-file "$work/password.txt" \
    --open PKG_CDP31400 --screenshot "$work/shot.png" >"$work/shell.log" 2>&1 ||
    fail "the extracted shell failed"
[ -s "$work/shot.png" ] || fail "the extracted shell wrote no screenshot"
grep -q "$root/usr/lib/cdp31400/modules/PKG_CDP31400.so" "$work"/ld.* ||
    fail "the shell did not load the module of the package"
if grep -h "file=" "$work"/ld.* | grep -q "$build"; then
    fail "the extracted shell loaded a file of the build tree"
fi
echo "package_test: $(basename "$server_deb") and $(basename "$desktop_deb") run from $root"
