#!/usr/bin/env bash
# Configures and builds both deliverables (and the tests and benchmarks) into build/.
# ZORVIK_SANITIZER=address|thread|undefined (or a list such as address,undefined) builds into build-<sanitizer>/ instead.
# ZORVIK_JOBS limits the build's parallel jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitizer="${ZORVIK_SANITIZER:-}"
build_dir="$root/build${sanitizer:+-$sanitizer}"
build_type="Release"
[ -n "$sanitizer" ] && build_type="RelWithDebInfo"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
      -DZORVIK_SANITIZER="$sanitizer" "${launcher[@]}"
cmake --build "$build_dir" --parallel "${ZORVIK_JOBS:-$(nproc)}"
