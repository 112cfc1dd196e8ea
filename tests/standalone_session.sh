#!/usr/bin/env bash
# The standalone application keeps its session: the real program is started with a
# fresh HOME, changed through its own window with real pointer input (xdotool: the
# top bar's "<" applies a master preset, the Control module's power button is
# switched, the wheel turns the Control module's gain knob), and then
#   - ended by SIGTERM right after the last change, it comes back with every change;
#   - ended by SIGINT right after the last change, it has written them too;
#   - killed (SIGKILL) 5 s after the last change, the timer has written them.
# The states are read back from JUCE's standalone settings file and compared
# parameter by parameter with the state of a run that changed nothing.
set -u
app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/standalone_common.sh"

editor_width=1200
editor_height=540
window=""
editor_x=0
editor_y=0

# start NAME: starts the application with HOME=$work/NAME and waits for its window.
start()
{
    local home="$work/$1"
    local settings="$home/.config/Zorvik Audio/ZORVIK"
    mkdir -p "$settings"
    # Not a parameter: keeps the first-start welcome overlay off the controls.
    printf 1 > "$settings/hasSeenWelcomeScreen.settings"

    HOME="$home" ZORVIK_UPDATE_URL="http://127.0.0.1:9" "$app" >"$work/$1.log" 2>&1 &
    pid=$!

    window=""
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || fail "$1: the application exited at start-up"
        window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)"
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || fail "$1: no window after 20 s"

    # The editor sits at the bottom of the window, centred, below JUCE's title bar.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    editor_x=$((X + (WIDTH - editor_width) / 2))
    editor_y=$((Y + HEIGHT - editor_height))
    sleep 1.5
}

click_at() { xdotool mousemove --sync "$((editor_x + $1))" "$((editor_y + $2))" click 1; sleep 0.3; }
wheel_up_at() { xdotool mousemove --sync "$((editor_x + $1))" "$((editor_y + $2))" click --repeat 3 --delay 80 4; sleep 0.3; }

change_parameters()
{
    click_at 148 28        # top bar "<": the last master preset
    click_at 221 96        # Control module's power button
    wheel_up_at 182 96     # Control module's gain knob
}

# stop NAME SIGNAL: sends the signal and waits for the application to end.
stop()
{
    kill -s "$2" "$pid"
    local status=""
    for _ in $(seq 1 50); do
        if ! kill -0 "$pid" 2>/dev/null; then
            { wait "$pid"; } 2>/dev/null
            status=$?
            break
        fi
        sleep 0.2
    done
    [ -n "$status" ] || fail "$1: still running 10 s after SIG$2"
    pid=""

    if [ "$2" != KILL ] && [ "$status" -ne 0 ]; then
        cat "$work/$1.log" >&2
        fail "$1: ended with status $status after SIG$2 instead of quitting normally"
    fi
}

state() { python3 "$here/support/standalone_state.py" "$work/$1/.config/ZORVIK/ZORVIK.settings" > "$work/$1.state" || fail "$1: no state in the settings file"; }

same_state()
{
    diff -u "$work/$2.state" "$work/$1.state" >&2 || fail "$1: the state differs from $2"
}

# A run that changes nothing: the defaults to compare with.
start untouched
stop untouched TERM
state untouched

# SIGTERM right after the changes: long before the timer would write them.
start term
change_parameters
stop term TERM
state term
changed=$(diff "$work/untouched.state" "$work/term.state" | grep -c '^>')
echo "parameters changed through the window: $changed"
diff "$work/untouched.state" "$work/term.state" | grep '^>' | head -n 40
[ "$changed" -ge 3 ] || fail "the pointer input changed only $changed parameters"

# Started again, it comes back with every change (and writes them again at SIGTERM).
start term
stop term TERM
mv "$work/term.state" "$work/term-before.state"
state term
same_state term term-before

# SIGINT right after the changes.
start interrupt
change_parameters
stop interrupt INT
state interrupt
same_state interrupt term-before

# Killed without warning 5 s after the last change: the timer has written them.
start killed
change_parameters
sleep 5
stop killed KILL
state killed
same_state killed term-before

echo "the session survived SIGTERM, SIGINT and SIGKILL"
exit 0
