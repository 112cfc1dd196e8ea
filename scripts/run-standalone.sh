#!/usr/bin/env bash
# Installs the dependencies, builds ZORVIK and starts the standalone application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"
exec "$root/build/ZORVIK_artefacts/Release/Standalone/ZORVIK" "$@"
