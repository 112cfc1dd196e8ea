#!/bin/sh
# Runs one test process on an X display of its own. CTest runs the tests side by side,
# and on one shared display a window of one test can take the keyboard focus from a
# dialog or a text box that another test is typing into. Without Xvfb the test runs on
# the display it was given.
command -v Xvfb >/dev/null 2>&1 || exec "$@"

dir=$(mktemp -d)
mkfifo "$dir/ready"

# The server writes its display number once it accepts clients. It goes with this
# script however the script ends (CTest ends a test's whole process group).
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$dir/ready" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT HUP INT TERM
read -r number < "$dir/ready" || number=""
rm -rf "$dir"

if [ -z "$number" ]; then
    kill "$server" 2>/dev/null
    trap - EXIT
    exec "$@"
fi

DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
trap - EXIT
exit "$status"
