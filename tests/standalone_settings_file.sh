#!/usr/bin/env bash
# The standalone keeps its settings file in a folder of its own, ~/.config/ZORVIK/. A
# file that an older build left at ~/.config/ZORVIK.settings is carried over at the
# first start with everything in it (the device setup, the input-mute choice, the
# state, the window position) and removed; an older file found after that is left as
# it is and read no more.
set -u
app="$1"
probe="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/standalone_common.sh"

home="$work/home"
older="$home/.config/ZORVIK.settings"
current="$home/.config/ZORVIK/ZORVIK.settings"
# Not a setting of the file: keeps the first-start welcome overlay away.
mkdir -p "$home/.config/Zorvik Audio/ZORVIK"
printf 1 > "$home/.config/Zorvik Audio/ZORVIK/hasSeenWelcomeScreen.settings"

# A JACK server of a name nobody runs, so the saved setup cannot be opened here.
export JACK_DEFAULT_SERVER="zorvik-absent-$$"

# older_file MODULES X Y: a settings file as an older build wrote it.
older_file()
{
    mkdir -p "$(dirname "$older")"
    HOME="$home" "$probe" settings "$older" "$1" || fail "the probe wrote no settings file"
    sed -i "s#</PROPERTIES>#<VALUE name=\"windowX\" val=\"$2\"/><VALUE name=\"windowY\" val=\"$3\"/></PROPERTIES>#" "$older"
}

values() { python3 "$here/support/standalone_state.py" --all "$1" || fail "$1 holds no readable settings"; }

# run NAME: starts the program, waits for its window and quits it with SIGTERM.
run()
{
    HOME="$home" ZORVIK_UPDATE_URL="http://127.0.0.1:9" "$app" > "$work/$1.log" 2>&1 &
    pid=$!
    local window=""
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || fail "$1: the application exited at start-up"
        window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)"
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || fail "$1: no window after 20 s"
    sleep 1
    kill -TERM "$pid"
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || { cat "$work/$1.log" >&2; fail "$1: ended with status $status"; }
}

older_file on 123 87
values "$older" > "$work/older.values"
grep -q '^windowX 123$' "$work/older.values" && grep -q '^shouldMuteInput 0$' "$work/older.values" \
    && grep -q 'deviceType="JACK"' "$work/older.values" || fail "the older file is not as the test meant it"

run first
[ -f "$current" ] || fail "no settings file at ~/.config/ZORVIK/ZORVIK.settings"
[ ! -e "$older" ] || fail "the older file is still there after it was carried over"
values "$current" > "$work/first.values"
diff -u "$work/older.values" "$work/first.values" >&2 || fail "the carried-over file lost or changed values"

# Carried over once: an older file that turns up later changes nothing.
older_file off 300 200
run second
[ -f "$older" ] || fail "an older file found after the first carry-over was removed"
values "$current" > "$work/second.values"
diff -u "$work/older.values" "$work/second.values" >&2 || fail "an older file was carried over a second time"

echo "the older file was carried over with every value, once"
exit 0
