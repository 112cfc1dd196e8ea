#!/bin/sh
# A race in our own code fails a thread-sanitizer run with the suite's suppressions,
# however many of the audio libraries they name are loaded.
output="$("$1" 2>&1)"
status=$?
printf '%s\n' "$output" | grep -E "ThreadSanitizer|not installed|^ +#0"

if [ "$status" -ne 66 ] || ! printf '%s' "$output" | grep -q "data race" \
   || ! printf '%s' "$output" | grep -q "countWithoutALock"; then
    echo "FAIL: the race was not reported (status $status)" >&2
    exit 1
fi
exit 0
