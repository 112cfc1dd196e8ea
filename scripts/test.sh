#!/usr/bin/env bash
# Installs the dependencies, builds both deliverables and runs the whole test suite.
# Tests that open windows run under virtual X displays: this one for the standalone
# program's tests, and one of its own for every other test process (tests/own_display.sh).
# ZORVIK_SANITIZER=address|thread|undefined (or a list such as address,undefined) runs the suite under that sanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"

sanitizer="${ZORVIK_SANITIZER:-}"
build_dir="$root/build${sanitizer:+-$sanitizer}"
# The thread sanitizer leaves the uninstrumented audio libraries alone (tests/tsan.supp).
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --output-on-failure --parallel "${ZORVIK_JOBS:-$(nproc)}" --timeout 600
