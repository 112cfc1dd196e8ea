#!/bin/sh
# Runs one test process on an X display of its own, with a window manager on it.
# CTest runs the tests side by side, and on one shared display a window of one test
# can take the keyboard focus from a dialog or a text box that another test is typing
# into. The window manager (openbox) gives the display what a desktop has: title bars
# and close buttons, Alt+F4, stacking, focus given to a window as it comes up. Without
# Xvfb the test runs on the display it was given.
command -v Xvfb >/dev/null 2>&1 || exec "$@"

dir=$(mktemp -d)
mkfifo "$dir/ready"

# The server writes its display number once it accepts clients. It and the window
# manager go with this script however the script ends (CTest ends a test's whole
# process group).
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$dir/ready" >/dev/null 2>&1 &
server=$!
manager=""
trap 'kill $manager "$server" 2>/dev/null' EXIT HUP INT TERM
read -r number < "$dir/ready" || number=""

if [ -z "$number" ]; then
    rm -rf "$dir"
    kill "$server" 2>/dev/null
    trap - EXIT
    exec "$@"
fi

# Openbox as Debian configures it, not as the user running the tests has set it up.
if command -v openbox >/dev/null 2>&1; then
    mkdir -p "$dir/config"
    DISPLAY=":$number" XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >/dev/null 2>&1 &
    manager=$!

    # It names itself on the root window once it manages the screen.
    tries=0
    until DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        [ "$tries" -gt 500 ] && break
        sleep 0.01
    done
fi
rm -rf "$dir"

DISPLAY=":$number" "$@"
status=$?
kill $manager "$server" 2>/dev/null
wait 2>/dev/null
trap - EXIT
exit "$status"
