#!/usr/bin/env bash
# The server's systemd units and logrotate file as shipped: the sandbox scores at most 3.0 in
# systemd-analyze's review, no setting is unknown to systemd, the open-files limit is above the
# server's connection cap, the template's command line starts the real server with every log
# line naming the instance, and logrotate reads its file without error.
# Usage: unit_files_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
units="$source_dir/packaging/systemd"
appserver="$build/bin/appserver"
work="$(mktemp -d)"
server_pid=""
finish() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -KILL "$server_pid"
    fi
    rm -rf "$work"
}
trap finish EXIT
export LC_ALL=C
failures=0
fail() {
    echo "unit_files_test: $*" >&2
    failures=$((failures + 1))
}
[ -x "$appserver" ] || { echo "unit_files_test: no server at $appserver" >&2; exit 1; }

# An instance of the template is reviewed as the file systemd would make of it.
cp "$units/cdp31400-appserver.service" "$work/"
cp "$units/cdp31400-appserver@.service" "$work/cdp31400-appserver@b.service"
cap="$("$appserver" --help | sed -n 's/.*--max-connections .*(default \([0-9]*\)).*/\1/p')"
[ -n "$cap" ] || fail "the server's help names no default connection cap"
bad_settings_status=0
"$appserver" --db "$work/x.db" --port not-a-port >/dev/null 2>&1 || bad_settings_status=$?
[ "$bad_settings_status" -ne 0 ] || fail "the server took a bad port"
for unit in "$work"/*.service; do
    name="${unit##*/}"
    systemd-analyze security --offline=true --no-pager "$unit" >"$work/$name.review" \
        2>"$work/$name.warnings" || true
    score="$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p' "$work/$name.review")"
    if [ -z "$score" ]; then
        fail "$name: no score: $(cat "$work/$name.warnings")"
    elif ! awk -v s="$score" 'BEGIN { exit !(s <= 3.0) }'; then
        fail "$name: exposure $score, above 3.0: $(grep '✗' "$work/$name.review")"
    fi
    if grep -Ei 'unknown|invalid|failed to parse|ignoring' "$work/$name.warnings"; then
        fail "$name: settings systemd does not take"
    fi
    limit="$(sed -n 's/^LimitNOFILE=//p' "$unit")"
    if [ -z "$limit" ] || [ -z "$cap" ] || [ "$limit" -le "$cap" ]; then
        fail "$name: LimitNOFILE=${limit:-unset} is not above the connection cap ${cap:-?}"
    fi
    grep -qx 'After=.*postgresql.service.*' "$unit" || fail "$name: not ordered after PostgreSQL"
    # Restarted until the database answers, but not in a loop over settings it refuses.
    grep -qx 'Restart=on-failure' "$unit" || fail "$name: not restarted on failure"
    [ "$(sed -n 's/^RestartPreventExitStatus=//p' "$unit")" = "$bad_settings_status" ] ||
        fail "$name: restarted after bad settings (exit status $bad_settings_status)"
done

# The template's own command line, with this build's server and a settings file of the test,
# as near the unit's sandbox as a test can come without systemd: an unprivileged user, no
# capabilities, no new privileges, and (where the kernel has it) no memory both writable and
# executable, as MemoryDenyWriteExecute= enforces.
exec_start="$(sed -n 's/^ExecStart=//p' "$units/cdp31400-appserver@.service")"
settings="$(grep -o -- '--config [^ ]*' <<<"$exec_start" | cut -d' ' -f2)"
mkdir -m 0755 "$work/state"
chown nobody:nogroup "$work/state"
chmod 0755 "$work"
printf '[server]\nport=0\n[database]\npath=%s\n' "$work/state/b.db" >"$work/b.ini"
chmod 0644 "$work/b.ini"
command_line="${exec_start//%i/b}"
command_line="${command_line//\/usr\/lib\/cdp31400\/bin\/appserver/$appserver}"
command_line="${command_line//${settings//%i/b}/$work/b.ini}"
sandbox=(setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs
    --bounding-set=-all --inh-caps=-all)
# prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN), kept across exec; prctl's number by machine.
case "$(uname -m)" in
x86_64) prctl=157 ;;
aarch64) prctl=167 ;;
*) prctl="" ;;
esac
mdwe=(perl -e "syscall($prctl, 65, 1, 0, 0, 0) == 0 or die; exec @ARGV or die")
if grep -qx 'MemoryDenyWriteExecute=yes' "$units/cdp31400-appserver@.service" &&
    [ -n "$prctl" ] && "${mdwe[@]}" true 2>/dev/null; then
    sandbox+=("${mdwe[@]}")
else
    echo "unit_files_test: this kernel cannot refuse writable and executable memory; not checked"
fi
# shellcheck disable=SC2086
(cd "$work/state" && exec "${sandbox[@]}" $command_line) >"$work/b.out" 2>"$work/b.log" &
server_pid=$!
for _ in $(seq 1 100); do
    grep -q '^listening on' "$work/b.out" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if grep -q '^listening on' "$work/b.out"; then
    # A request that the server answers fully: a refused login.
    port="$(sed -n 's/^listening on [0-9.]*:\([0-9][0-9]*\).*$/\1/p' "$work/b.out")"
    body='{"operator":"PLAN","password":"wrong-password"}'
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\nConnection: close\r\n\r\n%s' \
        "${#body}" "$body" >&3
    answer="$(timeout 10 cat <&3 || true)"
    exec 3<&-
    case "$answer" in
    "HTTP/1.1 401"*) ;;
    *) fail "the sandboxed instance did not answer the login: ${answer:0:200}" ;;
    esac
    kill -TERM "$server_pid"
    wait "$server_pid" || fail "the instance did not stop cleanly"
    server_pid=""
    [ "$(wc -l <"$work/b.log")" -ge 2 ] || fail "the instance logged almost nothing"
    if grep -v '^[0-9-]* [0-9:.]* \[b\] ' "$work/b.log"; then
        fail "log lines of the instance without its name"
    fi
else
    fail "the template's command line did not start the server: $command_line: $(cat "$work/b.log")"
fi

# logrotate reads the shipped file (a dry run with a state file of the test).
if ! logrotate -d -s "$work/logrotate.state" "$source_dir/packaging/logrotate/cdp31400-appserver" \
    >"$work/logrotate.log" 2>&1 || grep -qi 'error' "$work/logrotate.log"; then
    fail "logrotate refuses its file: $(cat "$work/logrotate.log")"
fi

if [ "$failures" -ne 0 ]; then
    echo "unit_files_test: $failures failed checks" >&2
    exit 1
fi
echo "unit_files_test: the units and the logrotate file are as they should be"
