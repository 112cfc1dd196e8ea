#!/usr/bin/env bash
# Builds the image maker and redraws every picture in resources/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
[ -d "$build_dir" ] || ZORVIK_JOBS="${ZORVIK_JOBS:-2}" bash "$root/scripts/build.sh"
cmake --build "$build_dir" --parallel "${ZORVIK_JOBS:-2}" --target ZorvikImageMaker
"$build_dir/tools/ZorvikImageMaker_artefacts/Release/ZorvikImageMaker" "$root/resources"
