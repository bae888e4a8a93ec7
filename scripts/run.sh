#!/usr/bin/env bash
# Builds the velmora program and runs the bundled example session (app/examples/); extra
# arguments go to velmora (e.g. --host-version 11.0, or --script FILE for another session).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target velmora
# The example saves a book where it runs: a fresh temporary folder, not the caller's; the
# bank statements it loads lie there too.
cd "$(mktemp -d)"
cp "$root"/app/examples/statements/* .
"$build/app/velmora" --script "$root/app/examples/first-book.vms" "$@"
