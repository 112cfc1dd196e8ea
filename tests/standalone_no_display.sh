#!/usr/bin/env bash
# Started where no X display can be reached (DISPLAY unset, or naming a display that
# is not there), the standalone says in one line that it needs a display and fails
# with an error status of its own, not a crash.
set -u
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
failed=0

for display in "" ":4711"; do
    output="$(env -u DISPLAY ${display:+DISPLAY=$display} HOME="$home" ZORVIK_UPDATE_URL="http://127.0.0.1:9" \
                  timeout 30 "$app" 2>&1)"
    status=$?
    lines="$(printf '%s\n' "$output" | grep -c .)"
    case="DISPLAY=${display:-(unset)}"

    if [ "$status" -eq 0 ] || [ "$status" -ge 124 ]; then
        echo "FAIL: $case: ended with status $status" >&2
        failed=1
    elif [ "$lines" -ne 1 ] || ! printf '%s' "$output" | grep -qi "display"; then
        echo "FAIL: $case: said something other than one line about the display:" >&2
        printf '%s\n' "$output" >&2
        failed=1
    else
        echo "$case: status $status: $output"
    fi
done

exit "$failed"
