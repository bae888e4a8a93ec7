#!/usr/bin/env bash
# Builds the velmora program and runs the bundled example session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target velmora
"$build/app/velmora" "$@"
