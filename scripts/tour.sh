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

# A free display of our own: Xvfb names it on the descriptor it is given. No reset when its last
# client goes: the tour starts one shell after another, and a server resetting refuses them.
display_file="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$display_file" 2>>"$log" &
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

# Nothing below sleeps for a fixed time: X delivers the key and mouse events in the order they
# were sent, so only a window still to come or still to go is waited for. The deadlines are
# backstops only.

shell_alive() {
    if [ -n "$shell_pid" ] && ! kill -0 "$shell_pid" 2>/dev/null; then
        fail "the shell stopped while waiting for $1 (see $log)"
    fi
}

# The windows the tour already knows, which a dialog of the same name is not.
known_windows() { echo " ${main:-} ${log_window:-} ${report_window:-} "; }

# The newest visible window whose name matches and that the tour does not know yet.
newest_window() {
    local id found=""
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null || true); do
        case "$(known_windows)" in
        *" $id "*) ;;
        *) found="$id" ;;
        esac
    done
    [ -n "$found" ] && echo "$found"
}

# Waits for a visible window whose name matches, and gives it the keyboard. The window awaited
# last is the one refocus waits to see gone.
last_window=""
window() {
    local name="$1" id="" deadline=$((SECONDS + 30))
    until id="$(newest_window "$name")"; do
        shell_alive "\"$name\""
        [ "$SECONDS" -lt "$deadline" ] || fail "no window \"$name\""
        # Back as soon as a window of the name shows; one the tour knows already does not count.
        timeout 1 xdotool search --sync --onlyvisible --name "$name" >/dev/null 2>&1 && sleep 0.05
    done
    xdotool windowfocus --sync "$id" 2>>"$log" || true
    last_window="$id"
    echo "$id"
}

# Waits until a window is no longer shown (a closed dialog, say).
gone() {
    local deadline=$((SECONDS + 30))
    while [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; do
        shell_alive "window $1 to close"
        [ "$SECONDS" -lt "$deadline" ] || fail "window $1 stayed open"
        sleep 0.05
    done
}

# Without a window manager nobody gives the main window the keyboard back after a dialog: once
# the dialog awaited last is gone, the main window gets it.
refocus() {
    gone "$last_window"
    last_window=""
    xdotool windowfocus --sync "$main" 2>>"$log" || true
}

# A click at a point of the main window (its layout is fixed, and without a window manager
# the window stays where it was put).
click_at() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
}

# Waits until the shell has traced a line of this kind ("dialog:", "screen:" or "answer:") with
# this text (the shell traces its dialogs, its screens and the server's answers). Only lines
# after the one awaited last count.
traced_seen=0
traced_line=""
await_trace() {
    local kind="$1" text="$2" line deadline=$((SECONDS + 30))
    while :; do
        line="$(grep -nE "^(dialog|screen|answer):" "$shell_log" | tail -n +"$((traced_seen + 1))" |
            grep -F -- "$kind" | grep -F -- "$text" | head -n 1 | cut -d: -f1 || true)"
        if [ -n "$line" ]; then
            traced_seen="$(grep -cE "^(dialog|screen|answer):" <(head -n "$line" "$shell_log"))"
            traced_line="$(sed -n "${line}p" "$shell_log")"
            say "shown: $traced_line"
            return 0
        fi
        shell_alive "\"$text\""
        [ "$SECONDS" -lt "$deadline" ] || fail "the shell did not show \"$text\""
        sleep 0.05
    done
}

# Waits until the shell has shown a dialog with this text, then for its window, which gets the
# keyboard (a dialog's window is named after the dialog's title).
await_dialog() {
    local title
    await_trace "dialog:" "$1"
    title="$(echo "$traced_line" | cut -d'|' -f2 | sed 's/^ //; s/ $//')"
    window "^$(printf '%s' "$title" | sed 's/[][\\.*^$()+?{}|]/\\&/g')\$" >/dev/null
}

# A click at a point of a window, relative to its top left corner.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Gives the keyboard back to a window the tour knows, once the dialog over it is gone.
focus_on() {
    gone "$last_window"
    last_window=""
    xdotool windowfocus --sync "$1" 2>>"$log" || true
}

wait_file() {
    local deadline=$((SECONDS + 10))
    until [ -s "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1 was not written"
        sleep 0.05
    done
}

keys() {
    xdotool key --delay 80 "$@"
}

type_text() {
    xdotool type --delay 60 "$1"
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
await_trace "screen:" "Liberação de Cardápio"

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
shot log
keys Escape
gone "$last_window"
log_window="$(window '^Log de cardápios não liberados')"
shot log-window

# 5. From the log, "Liberar Cardápio": the question, then SUP's authorization.
click_in "$log_window" 149 13
await_dialog "Existem cardápios fora da meta ou com restrição contratual. Deseja liberá-los?"
keys s
window '^Autorização' >/dev/null
type_text "SUP"
keys Tab
type_text "$(head -n 1 "$password_file")"
shot authorization
keys Return
await_dialog "Liberação realizada com sucesso."
keys Return
focus_on "$log_window"
keys Escape
last_window="$log_window"
refocus

# 6. The report: print preview, then saved as PDF and as text.
keys ctrl+p
report_window="$(window '^Liberação de cardápio')"
click_in "$report_window" 51 13
await_dialog "Preview | Liberação de cardápio"
shot report-preview
keys Escape
focus_on "$report_window"
pdf="$shots/report.pdf"
text="$shots/report.txt"
rm -f "$pdf" "$text"
click_in "$report_window" 86 13
await_dialog "FileSave | Salvar relatório como |"
shot save-dialog
keys ctrl+a
type_text "$pdf"
keys Return
wait_file "$pdf"
echo "tour: report as PDF $pdf"
focus_on "$report_window"
click_in "$report_window" 107 13
keys Down Return
await_dialog "FileSave | Salvar relatório como texto"
keys ctrl+a
type_text "$text"
keys Return
wait_file "$text"
echo "tour: report as text $text"
focus_on "$report_window"
keys Escape
last_window="$report_window"
refocus

# 7. The block, as the planner: refused.
click_at 226 250
keys ctrl+Return
await_dialog "Operador não tem permissão para cancelar liberação do cardápio para produção."
shot block-refused
keys Return
refocus

# A shell of its own, logged in as SUP, with no screen open yet; its dialogs go on the same trace.
supervisor_shell() {
    kill -TERM "$shell_pid" 2>/dev/null || true
    wait "$shell_pid" 2>/dev/null || true
    # The windows of the shell before are gone, and X may give their ids to the next one's.
    main="" log_window="" report_window="" last_window=""
    HOST_DIALOG_TRACE=1 "$hostapp" --config "$ini" --operator SUP >>"$shell_log" 2>&1 &
    shell_pid=$!
    window '^Login' >/dev/null
    type_text "$(head -n 1 "$password_file")"
    keys Return
    main="$(window 'Produção de Refeições')"
}

# 8. The release history, as the supervisor: the month just released, SUP named on the log's
# menus.
supervisor_shell
keys alt+m
keys Down Return
# An MDI child is no window of X's own: the shell's window keeps the keyboard.
await_trace "screen:" "Histórico"
refocus
type_text "0100"
keys Tab
type_text "$(date +%m%Y)"
keys ctrl+Return
await_trace "answer:" "getHistLiberacao"
shot history

# 9. Why a menu costs what it does, as the supervisor: this month's report of the central, its
# preview, then "Detalhar custo" (Ctrl+D) and the hospital's lunch, above its contract's ceiling,
# picked from the list of the report's menus. The release screen opens where the planner's did.
supervisor_shell
keys alt+m
keys Return
await_trace "screen:" "Liberação de Cardápio"
type_text "0100"
keys Tab
click_at 60 196
type_text "$(date +%m%Y)"
keys ctrl+p
report_window="$(window '^Liberação de cardápio')"
click_in "$report_window" 51 13
await_dialog "Preview | Liberação de cardápio"
keys Escape
focus_on "$report_window"
keys ctrl+d
await_dialog "Lookup | Detalhar custo"
type_text "0003"
keys Down Return
gone "$last_window"
await_trace "answer:" "getDetalheCusto"
window '^Detalhar custo$' >/dev/null
shot breakdown
stop_all
say "done; database $db"
