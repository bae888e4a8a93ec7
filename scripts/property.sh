#!/usr/bin/env bash
# Runs the whole-book property test (random command sequences, each command checked
# against its Undo) for longer than the bounded run of the test suite:
#   scripts/property.sh [FIRST_SEED] [COUNT] [STEPS]
# defaults: seed 1, 1000 sequences, 25 commands each. A failing sequence is printed with
# its seed, shrunk to the steps it needs, and as a velmora script; rerun it alone with
# scripts/property.sh SEED 1 STEPS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target book_property_test >/dev/null
VELMORA_PROPERTY_SEED=${1:-1} VELMORA_PROPERTY_COUNT=${2:-1000} VELMORA_PROPERTY_STEPS=${3:-25} \
  "$build/src/testing/book_property_test"
