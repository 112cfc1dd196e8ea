#!/usr/bin/env bash
# The standalone application starts on a machine without an audio device and keeps
# running; it is given a fresh HOME so it never sees a real user's settings.
set -u
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run" >&2
    exit 1
fi

# It takes the desktop lock the UI tests take, so window tests run one at a time.
exec 9>"/tmp/zorvik-desktop.lock"
flock 9

HOME="$home" ZORVIK_UPDATE_URL="http://127.0.0.1:9" "$app" &
pid=$!
sleep 5

if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the application exited early with status $?" >&2
    exit 1
fi

kill "$pid"
wait "$pid" 2>/dev/null
exit 0
