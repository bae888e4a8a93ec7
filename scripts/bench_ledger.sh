#!/usr/bin/env bash
# Times ledger and hledger (Debian packages of those names), where installed, on the
# transactions of the Calculate benchmark's generated books written as a plain-text
# journal, asking each for its monthly report by category, beside our Calculate of the
# same book (cold: every figure written), and prints the ratio.
# Usage: scripts/bench_ledger.sh [transactions...]   (default: 10000 100000 1000000)
# Needs the benchmark program built (scripts/build.sh --target income_calc_bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bench=$build/bench/income_calc_bench
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
tools=()
command -v ledger >/dev/null && tools+=(ledger)
command -v hledger >/dev/null && tools+=(hledger)
if [ ${#tools[@]} -eq 0 ]; then
  echo "neither ledger nor hledger is installed; nothing to compare with." >&2
  exit 1
fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT

# The best of $runs wall-clock runs, in seconds.
best_of() {
  local runs=$1 best=""
  shift
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# The monthly report by category of each tool.
report() {
  case $1 in
    ledger) ledger -f "$2" --monthly --flat register '^Category' ;;
    hledger) hledger -f "$2" balance --monthly '^Category' ;;
  esac
}

# Our Calculate, cold, in seconds: the mean of the benchmark's iterations.
ours() {
  "$bench" --benchmark_filter="BM_CalculateCold/$1/" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_CalculateCold/ { print $3 / 1000 }'
}

printf '%-10s %-8s %12s %12s %10s\n' size tool theirs_s ours_s ratio
for n in "${sizes[@]}"; do
  journal=$files/generated_$n.journal
  "$bench" --journal="$journal" "$n"
  mine=$(ours "$n")
  for tool in "${tools[@]}"; do
    # A million transactions take the tools minutes: one run is enough there.
    theirs=$(best_of "$([ "$n" -ge 1000000 ] && echo 1 || echo 3)" report "$tool" "$journal")
    printf '%-10s %-8s %12.3f %12.3f %10.1f\n' "$n" "$tool" "$theirs" "$mine" "$(echo "$theirs / $mine" | bc -l)"
  done
done
