#!/usr/bin/env bash
# Runs the whole-book property tests (random command sequences, each command checked
# against its Undo; the same sequences saved and reopened; a few books recomputed by
# LibreOffice) for longer than the bounded run of the test suite:
#   scripts/property.sh [FIRST_SEED] [COUNT] [STEPS]
#   scripts/property.sh --minutes MINUTES [FIRST_SEED] [BATCH] [STEPS]
# The first form runs COUNT sequences from FIRST_SEED (defaults: seed 1, 1000 sequences,
# 25 commands each). The second runs batches of BATCH seeds (default 200) one after the
# other from FIRST_SEED until MINUTES have passed (VELMORA_PROPERTY_MINUTES does the
# same). Both end with the totals: sequences, commands, faults, seconds.
# VELMORA_PROPERTY_LIBREOFFICE sets how many seeds of each batch LibreOffice recomputes
# (default 1). A failing sequence is printed with its seed, shrunk to the steps it needs,
# and as a velmora script; rerun it alone with scripts/property.sh SEED 1 STEPS.
#
# --host, before either form, runs the property test of the host's own Undo instead
# (src/platform/app/undo_property_test.cc: typing, pastes and clears on a sheet of every
# kind of cell, each undone, and on that sheet protected with some cells unlocked); its
# failing runs are printed shrunk to their steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
target=book_property_test
binary=src/testing/book_property_test
filter=*
if [[ ${1:-} == --host ]]; then
  target=platform_app_test
  binary=src/platform/app/platform_app_test
  filter=HostUndoPropertyTest.*
  shift
fi
minutes=${VELMORA_PROPERTY_MINUTES:-}
if [[ ${1:-} == --minutes ]]; then
  minutes=${2:?"--minutes needs a number of minutes"}
  shift 2
fi
first=${1:-1}
if [[ -n $minutes ]]; then count=${2:-200}; else count=${2:-1000}; fi
steps=${3:-25}
"$root/scripts/build.sh" --target "$target" >/dev/null

sequences=0 commands=0 faults=0 batches=0
start=$SECONDS
log=$(mktemp)
trap 'rm -f "$log"' EXIT
seed=$first
while :; do
  status=0
  VELMORA_PROPERTY_SEED=$seed VELMORA_PROPERTY_COUNT=$count VELMORA_PROPERTY_STEPS=$steps \
    "$build/$binary" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
  # Each test prints "property run: N sequences, M commands"; each faulty sequence is one
  # failed expectation.
  read -r s c < <(awk '/^property run:/ { s += $3; c += $5 } END { print s + 0, c + 0 }' "$log")
  f=$(grep -c ': Failure$' "$log" || true)
  if [[ $status -ne 0 || $f -ne 0 ]]; then
    cat "$log"
    [[ $f -eq 0 ]] && f=1  # a crash or an error outside the expectations
  fi
  sequences=$((sequences + s)) commands=$((commands + c)) faults=$((faults + f)) batches=$((batches + 1))
  echo "seeds $seed..$((seed + count - 1)): $s sequences, $c commands, $f faults ($((SECONDS - start)) s so far)"
  seed=$((seed + count))
  [[ -z $minutes ]] && break
  ((SECONDS - start >= minutes * 60)) && break
done
echo "totals: $sequences sequences, $commands commands, $faults faults, $((SECONDS - start)) seconds" \
  "($batches batches from seed $first, $steps steps each)"
[[ $faults -eq 0 ]]
