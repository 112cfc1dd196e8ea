#!/usr/bin/env bash
# The standalone window keeps the size that holds the fixed editor: it tells the window
# manager that its smallest and largest sizes are that size, and when it is given another
# size anyway (xdotool resizes it as a window manager would, without asking), it goes
# back to its own.
set -u
app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/standalone_common.sh"
command -v xprop >/dev/null || fail "xprop is missing"

HOME="$work" ZORVIK_UPDATE_URL="http://127.0.0.1:9" "$app" &
pid=$!

window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the window did not appear"

size_of() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p'; }

# Waits until the window shows the given size; fails after about five seconds.
wait_for_size()
{
    for _ in $(seq 1 50); do
        [ "$(size_of)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the window is $(size_of), not $1"
}

# Settled once the limits are given.
limits=""
for _ in $(seq 1 50); do
    limits="$(xprop -id "$window" WM_NORMAL_HINTS)"
    echo "$limits" | grep -q "program specified maximum size" && break
    sleep 0.1
done

own="$(size_of)"
width="${own%x*}"
height="${own#*x}"
[ "$width" -ge 1200 ] && [ "$height" -ge 540 ] || fail "the window ($own) is smaller than the editor"

echo "$limits" | grep -q "program specified minimum size: $width by $height" || fail "no minimum size of $own: $limits"
echo "$limits" | grep -q "program specified maximum size: $width by $height" || fail "no maximum size of $own: $limits"

for forced in "900 450" "1400 700" "1200 540"; do
    xdotool windowsize "$window" $forced
    wait_for_size "$own" "after a resize to $forced"
done

kill "$pid"
wait "$pid" 2>/dev/null
pid=""
exit 0
