# Shared by the tests that drive the real standalone program through its window
# (sourced, not run). It gives the test a fresh work folder ($work), ends the program
# started as $pid and removes the folder however the test ends, checks for the X
# display and xdotool, and takes the desktop lock the UI tests take, so window tests
# run one at a time.
work="$(mktemp -d)"
pid=""

cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "no X display: run under xvfb-run"
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/install-dependencies.sh installs it)"

exec 9>"/tmp/zorvik-desktop.lock"
flock 9
