#!/usr/bin/env bash
# Builds the Debian package, extracts it into a throwaway folder and runs the extracted server
# and a headless shell from there: nothing of the build tree may be used.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
server_pid=""
finish() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid"
        wait "$server_pid" || true
    fi
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "package_test: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "== $log" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || fail "cpack failed"
deb="$(ls "$work"/pkg/*.deb | head -n 1)"
[ -f "$deb" ] || fail "no .deb was made"

# The package declares what it needs from Debian.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6core6 libqt6widgets6 libqt6sql6-sqlite qt6-qpa-plugins; do
    case "$depends" in
    *"$needed"*) ;;
    *) fail "Depends lacks $needed: $depends" ;;
    esac
done
contents="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/hostapp ./usr/bin/appserver ./usr/lib/cdp31400/modules/PKG_CDP31400.so \
    ./usr/share/applications/cdp31400.desktop ./usr/share/icons/hicolor/scalable/apps/cdp31400.svg \
    ./usr/share/cdp31400/examples/appserver.ini ./usr/share/cdp31400/examples/hostapp.ini \
    ./usr/share/cdp31400/reports/CDP31401.json ./usr/share/cdp31400/reports/CDP31402.json \
    ./usr/lib/systemd/system/cdp31400-appserver.service; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
# No library or module of the build tree may be found: the RUNPATHs name the package's folders.
for elf in "$root"/usr/lib/cdp31400/bin/* "$root"/usr/lib/cdp31400/modules/*.so "$root"/usr/lib/cdp31400/*.so; do
    if readelf -d "$elf" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$elf names the build tree in its RUNPATH"
    fi
done

# A clean environment: none of the variables the build's tests set.
run() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 "$@"
}
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cd "$work"
password="pkg-$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
run APPSERVER_DEMO_PASSWORD="$password" "$root/usr/bin/appserver" --init-demo --db "$work/demo.db" \
    >"$work/init.log" 2>&1 || fail "the extracted server could not fill the demo database"
run "$root/usr/bin/appserver" --serve --listen 127.0.0.1 --port 0 --db "$work/demo.db" \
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
echo "package_test: $(basename "$deb") runs from $root"
