#!/usr/bin/env bash
# The scripted tour of a planner's month, on the real shell under a virtual X server, driven with
# real key events (xdotool). The headless demo and the end-to-end test both run it.
# Usage: scripts/tour.sh --build DIR --config HOSTAPP.INI --password-file FILE --db DEMO.DB
#                        --out SHOTS_DIR [--log FILE] [--probe PROGRAM]
# The shell must find a running server through HOSTAPP.INI. Prints each screenshot's path once.
set -euo pipefail

build="" ini="" password_file="" db="" shots="" log="/dev/null" probe=""
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build="$2" ;;
    --config) ini="$2" ;;
    --password-file) password_file="$2" ;;
    --db) db="$2" ;;
    --out) shots="$2" ;;
    --log) log="$2" ;;
    --probe) probe="$2" ;;
    *)
        echo "tour: unknown argument $1" >&2
        exit 2
        ;;
    esac
    shift 2
done
for required in build ini password_file db shots; do
    if [ -z "${!required}" ]; then
        echo "tour: --${required//_/-} is required" >&2
        exit 2
    fi
done
[ -n "$probe" ] || probe="$build/bin/e2e_display_probe"
hostapp="$build/bin/hostapp"
mkdir -p "$shots"
# The folder holds one tour: pictures of an earlier one would be taken for this one's.
rm -f "$shots"/*.png "$shots"/report.pdf "$shots"/report.txt
: >"$log"

say() { echo "tour: $*" >>"$log"; }
fail() {
    echo "tour: $*" >&2
    say "FAILED: $*"
    if [ -n "${DISPLAY:-}" ] && [ -x "$probe" ]; then
        "$probe" shot "$shots/failure.png" >/dev/null 2>&1 && echo "tour: the screen then: $shots/failure.png" >&2
    fi
    exit 1
}

xvfb_pid="" shell_pid="" own_runtime=""
stop_all() {
    for pid in "$shell_pid" "$xvfb_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    shell_pid="" xvfb_pid=""
    [ -z "$own_runtime" ] || rm -rf "$own_runtime"
    own_runtime=""
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# A free display of our own: Xvfb names it on the descriptor it is given.
display_file="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$display_file" 2>>"$log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
display_number="$(head -n 1 "$display_file")"
rm -f "$display_file"
[ -n "$display_number" ] || fail "Xvfb did not start"
export DISPLAY=":$display_number"
export QT_QPA_PLATFORM=xcb
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/cdp31400-tour.XXXXXX")"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    own_runtime="$XDG_RUNTIME_DIR"
fi
say "display $DISPLAY"

shot() {
    local file="$shots/$1.png"
    "$probe" shot "$file" >>"$log" 2>&1 || fail "screenshot $1 failed"
    echo "tour: screenshot $file"
}

# Waits for a visible window whose name matches, and gives it the keyboard.
window() {
    local name="$1" id=""
    for _ in $(seq 1 150); do
        id="$(xdotool search --onlyvisible --name "$name" 2>/dev/null | tail -n 1 || true)"
        [ -n "$id" ] && break
        if [ -n "$shell_pid" ] && ! kill -0 "$shell_pid" 2>/dev/null; then
            fail "the shell stopped while waiting for \"$name\" (see $log)"
        fi
        sleep 0.2
    done
    [ -n "$id" ] || fail "no window \"$name\""
    xdotool windowfocus --sync "$id" 2>>"$log" || true
    sleep 0.3
    echo "$id"
}

# Without a window manager nobody gives the main window the keyboard back after a dialog.
refocus() {
    sleep 0.3
    xdotool windowfocus --sync "$main" 2>>"$log" || true
    sleep 0.3
}

# A click at a point of the main window (its layout is fixed, and without a window manager
# the window stays where it was put).
click_at() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
    sleep 0.5
}

# Waits until the shell has shown a dialog with this text (the shell traces its dialogs).
# Only dialogs after the one awaited last count.
dialogs_seen=0
await_dialog() {
    local text="$1" line
    for _ in $(seq 1 75); do
        line="$(grep -nF "dialog:" "$shell_log" | tail -n +"$((dialogs_seen + 1))" |
            grep -F -- "$text" | head -n 1 | cut -d: -f1 || true)"
        if [ -n "$line" ]; then
            dialogs_seen="$(grep -cF "dialog:" <(head -n "$line" "$shell_log"))"
            say "dialog shown: $text"
            sleep 0.5
            return 0
        fi
        sleep 0.2
    done
    fail "the shell did not show \"$text\""
}

# A click at a point of a window, relative to its top left corner.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.5
}

# Gives the keyboard to the window created last (a message box has no name of its own).
focus_newest() {
    local id
    id="$(xdotool search --onlyvisible --name . 2>/dev/null | tail -n 1)"
    xdotool windowfocus --sync "$id" 2>>"$log" || true
    sleep 0.3
}

wait_file() {
    for _ in $(seq 1 50); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    fail "$1 was not written"
}

keys() {
    xdotool key --delay 80 "$@"
    sleep 0.4
}

type_text() {
    xdotool type --delay 60 "$1"
    sleep 0.3
}

shell_log="$shots/shell.log"
: >"$shell_log"
HOST_DIALOG_TRACE=1 "$hostapp" --config "$ini" >"$shell_log" 2>&1 &
shell_pid=$!

# 1. The real login dialog, the operator proposed by the settings.
window '^Login' >/dev/null
type_text "$(head -n 1 "$password_file")"
keys Return
main="$(window 'Produção de Refeições')"
say "main window $main"

# 2. The module from the "Módulos" menu.
keys alt+m
keys Return
sleep 2

# 3. Central typed; branches and services ticked through F9; the month from its lookup.
type_text "0100"
keys Tab
keys Right
keys F9
window '^Filial Agregada' >/dev/null
# The first four branches: one within every target, one outside, two restricted.
keys Tab
keys space Down space Down space Down space
shot branch-search
keys Return
refocus
# The month: next month typed, then F9; the lookup opens on the month typed, and the planner
# goes up to this month.
click_at 60 196
type_text "$(date -d "$(date +%Y-%m-15) +1 month" +%m%Y)"
keys F9
window '^Mês' >/dev/null
shot month-lookup
keys Up Return
refocus
# Services: "Lista" clicked, F9, every service of the chosen branches.
click_at 243 209
keys F9
window '^Serviço' >/dev/null
keys Tab
for _ in $(seq 1 13); do
    xdotool key space Down
done
sleep 0.4
shot service-search
keys Return
refocus
shot release-screen
# The screen's help: the planner's guide at the screen's section.
keys F1
window '^Ajuda' >/dev/null
shot help
keys Escape
refocus

# 4. The release: menus outside their target, so the log opens, with its preview.
keys ctrl+Return
await_dialog "Preview | Log de cardápios não liberados"
sleep 1
shot log
keys Escape
log_window="$(window '^Log de cardápios não liberados')"
shot log-window

# 5. From the log, "Liberar Cardápio": the question, then SUP's authorization.
click_in "$log_window" 149 13
await_dialog "Existem cardápios fora da meta ou com restrição contratual. Deseja liberá-los?"
focus_newest
keys s
window '^Autorização' >/dev/null
type_text "SUP"
keys Tab
type_text "$(head -n 1 "$password_file")"
shot authorization
keys Return
await_dialog "Liberação realizada com sucesso."
focus_newest
keys Return
sleep 0.5
xdotool windowfocus --sync "$log_window" 2>>"$log" || true
sleep 0.3
keys Escape
refocus

# 6. The report: print preview, then saved as PDF and as text.
keys ctrl+p
report_window="$(window '^Liberação de cardápio')"
click_in "$report_window" 51 13
await_dialog "Preview | Liberação de cardápio"
sleep 1
shot report-preview
keys Escape
xdotool windowfocus --sync "$report_window" 2>>"$log" || true
pdf="$shots/report.pdf"
text="$shots/report.txt"
rm -f "$pdf" "$text"
click_in "$report_window" 86 13
await_dialog "FileSave | Salvar relatório como |"
focus_newest
shot save-dialog
keys ctrl+a
type_text "$pdf"
keys Return
wait_file "$pdf"
echo "tour: report as PDF $pdf"
xdotool windowfocus --sync "$report_window" 2>>"$log" || true
click_in "$report_window" 107 13
keys Down Return
await_dialog "FileSave | Salvar relatório como texto"
focus_newest
keys ctrl+a
type_text "$text"
keys Return
wait_file "$text"
echo "tour: report as text $text"
xdotool windowfocus --sync "$report_window" 2>>"$log" || true
keys Escape
refocus

# 7. The block, as the planner: refused.
click_at 226 250
keys ctrl+Return
await_dialog "Operador não tem permissão para cancelar liberação do cardápio para produção."
shot block-refused
keys Return
refocus

# 8. The release history, as the supervisor: the month just released, SUP named on the log's
# menus. A shell of its own, logged in as SUP; its dialogs go on the same trace.
kill -TERM "$shell_pid" 2>/dev/null || true
wait "$shell_pid" 2>/dev/null || true
HOST_DIALOG_TRACE=1 "$hostapp" --config "$ini" --operator SUP >>"$shell_log" 2>&1 &
shell_pid=$!
window '^Login' >/dev/null
type_text "$(head -n 1 "$password_file")"
keys Return
main="$(window 'Produção de Refeições')"
keys alt+m
keys Down Return
# An MDI child is no window of X's own: the shell's window keeps the keyboard.
sleep 2
refocus
type_text "0100"
keys Tab
type_text "$(date +%m%Y)"
keys ctrl+Return
sleep 2
shot history
stop_all
say "done; database $db"
