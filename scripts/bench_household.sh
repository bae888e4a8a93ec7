#!/usr/bin/env bash
# What each command costs a person on a household's book: builds the 50-account book of
# the household benchmark at each size, then times, each in a process of its own, opening
# it, Calculate (cold), Load Bank Statement of a statement half overlapping the last
# account, Add Transactions of one row, and Save; prints the growth of each per 10x of
# transactions (each command is run several times, VELMORA_BENCH_ROUNDS, default 7, and
# its median taken: a command of a few milliseconds shows one process's luck). Where ledger or hledger (Debian packages of those names) is installed, it
# checks that the Income Statement's monthly figures agree to the cent with the tool's
# monthly report of the same transactions before it prints how much longer the tool
# takes than our open + Calculate. Last, it times Load Bank Statement of 5,000 and 50,000
# transactions into an account of as many rows, alone in its book, over as many rounds.
# Usage: scripts/bench_household.sh [transactions...]   (default: 100000 1000000)
# Needs the benchmark built (scripts/build.sh household_bench). VELMORA_BENCH_DIR keeps
# the books (default: a temporary folder removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bench=$build/bench/household_bench
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
ops=(open calculate load add save)
rounds=${VELMORA_BENCH_ROUNDS:-7}
tools=()
command -v ledger >/dev/null && tools+=(ledger)
command -v hledger >/dev/null && tools+=(hledger)

if [ -n "${VELMORA_BENCH_DIR:-}" ]; then
  files=$VELMORA_BENCH_DIR
  mkdir -p "$files"
else
  files=$(mktemp -d)
  trap 'rm -rf "$files"' EXIT
fi

# Seconds of one run of a command, its output into file $1.
seconds_of() {
  local out=$1 start end
  shift
  start=$(date +%s.%N)
  "$@" >"$out" || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# Each monthly figure of the tool's report as "YYYY-MM|account|amount", amounts as the
# Income Statement shows them (the journal books a category's side of a transaction with
# the opposite sign).
monthly() {
  case $1 in
    ledger)
      ledger -f "$2" --monthly --flat register '^Category' \
        -F '%(format_date(date, "%Y-%m"))|%(account)|%(quantity(scrub(display_amount)))\n'
      ;;
    hledger)
      hledger -f "$2" balance --monthly '^Category' -O csv | tr -d '"' |
        awk -F, 'NR == 1 { for (i = 2; i <= NF; i++) month[i] = $i; next }
                 $1 != "total" { for (i = 2; i <= NF; i++) print month[i] "|" $1 "|" $i }'
      ;;
  esac | awk -F'|' '{ printf "%s|%s|%.2f\n", $1, $2, -$3 }'
}

# Whether our figures (file $1) and the tool's (file $2) agree to the cent; a month and
# category missing on one side counts as 0. Prints the first differences.
agree() {
  awk -F'|' 'NR == FNR { ours[$1 "|" $2] = $3; next } { theirs[$1 "|" $2] = $3 }
    END {
      bad = 0
      for (k in ours) if (sprintf("%.2f", ours[k] - theirs[k]) + 0 != 0) { if (bad++ < 5) print "  differs: " k " ours " ours[k] " theirs " theirs[k] + 0 }
      for (k in theirs) if (!(k in ours) && sprintf("%.2f", theirs[k]) + 0 != 0) { if (bad++ < 5) print "  only theirs: " k " " theirs[k] }
      exit bad > 0
    }' "$1" "$2"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The median wall and processor seconds and the highest peak of `rounds` runs of
# "household_bench OP DIR N" (lines "OP N seconds processor peak").
median_run() {
  local runs="" r
  for ((r = 0; r < rounds; r++)); do runs+="$("$bench" "$@" | awk '{ print $3, $4, $5 }')"$'\n'; done
  printf '%s %s %s\n' "$(printf '%s' "$runs" | awk '{ print $1 }' | median)" \
    "$(printf '%s' "$runs" | awk '{ print $2 }' | median)" "$(printf '%s' "$runs" | awk '{ print $3 }' | sort -n | tail -1)"
}

echo "(medians of $rounds runs)"
declare -A took
for n in "${sizes[@]}"; do
  echo "== $n transactions"
  "$bench" build "$files" "$n" | awk '{ printf "  built in %s s (peak %s MB)\n", $3, $5 }'
  for op in "${ops[@]}"; do
    read -r wall cpu peak <<<"$(median_run "$op" "$files" "$n")"
    # A step too quick for the clock counts as a tenth of a millisecond in the growth.
    took[$op,$n]=$(echo "$wall" | awk '{ print ($1 > 0.0001 ? $1 : 0.0001) }')
    printf '  %-10s %8.4f s  (processor %8.4f s)  peak %6s MB\n' "$op" "$wall" "$cpu" "$peak"
  done
  ours=$(echo "${took[open,$n]} + ${took[calculate,$n]}" | bc -l)
  for tool in "${tools[@]}"; do
    report=$files/$tool-$n.txt
    theirs=$(seconds_of "$report" monthly "$tool" "$files/household-$n.journal")
    if agree "$files/household-$n.income" "$report"; then
      printf '  %-8s %8.3f s: %.1fx our open + Calculate (%.3f s); the Income Statement agrees\n' \
        "$tool" "$theirs" "$(echo "$theirs / $ours" | bc -l)" "$ours"
    else
      echo "  $tool: the Income Statement does NOT agree with its monthly report; no ratio" >&2
    fi
  done
done

# The analysis and load of a statement alone: n transactions, half of them already on
# the account's n rows. A 5,000 load takes a few hundredths of a second, where one
# process's luck shows, so the two sizes take turns for several rounds and the growth is
# that of the medians.
echo "== Load Bank Statement of n transactions into an account of n rows ($rounds rounds, medians)"
declare -A alone
for ((r = 0; r < rounds; r++)); do
  for n in 5000 50000; do
    alone[$n]+="$("$bench" load-alone "$files" "$n" | awk '{ print $3, $4, $5 }')"$'\n'
  done
done
declare -A middle
for n in 5000 50000; do
  middle[$n]=$(printf '%s' "${alone[$n]}" | awk '{ print $1 }' | median)
  cpu=$(printf '%s' "${alone[$n]}" | awk '{ print $2 }' | median)
  peak=$(printf '%s' "${alone[$n]}" | awk '{ print $3 }' | sort -n | tail -1)
  printf '  %-10s %8.4f s  (processor %7.4f s)  peak %6s MB\n' "$n" "${middle[$n]}" "$cpu" "$peak"
done
printf '  growth: x%.1f per 10x\n' "$(echo "${middle[50000]} / ${middle[5000]}" | bc -l)"

if [ ${#sizes[@]} -ge 2 ]; then
  echo "== growth"
  for ((i = 1; i < ${#sizes[@]}; i++)); do
    a=${sizes[i - 1]} b=${sizes[i]}
    for op in "${ops[@]}"; do
      # Per 10x of transactions, whatever the step between the sizes.
      printf '  %-10s %s -> %s: x%.1f per 10x\n' "$op" "$a" "$b" \
        "$(echo "e(l(${took[$op,$b]} / ${took[$op,$a]}) * l(10) / l($b / $a))" | bc -l)"
    done
  done
fi
