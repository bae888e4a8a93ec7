#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ (or $VELMORA_FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), as
# many at once as there are cores (or $VELMORA_FUZZ_JOBS). Corpora grow in
# build-fuzz/corpus/<target>, seeded from fuzz/seeds and the readers' test files. Exits
# non-zero when any target finds a crash, leak, timeout or out-of-memory, printing the
# path of the input that reproduces it (run the target on that file to see it again).
# The readers' targets take inputs of up to a few megabytes and start from seeds with one
# long text and many statements, so that time that grows faster than the input is found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${VELMORA_FUZZ_JOBS:-$(nproc)}

# The project's own build dependencies first: on a fresh machine configure needs them.
"$root/scripts/bootstrap.sh"
if ! command -v clang++ >/dev/null; then
  apt-get update
  apt-get install -y clang
fi
version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
if ! clang++ -fsanitize=fuzzer -x c++ - -o /dev/null <<<'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' 2>/dev/null; then
  # Debian ships libFuzzer's run time apart from the compiler.
  apt-get install -y "libclang-rt-$version-dev" || apt-get install -y "libclang-common-$version-dev"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_BENCHMARKS=OFF ${VELMORA_CMAKE_ARGS:-} >/dev/null
targets=(fuzz_formula fuzz_text_decoders fuzz_xlsx_package fuzz_xlsx_parts fuzz_ofx fuzz_qif)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

seeds=$root/fuzz/seeds
readers=$root/src/import/readers/testdata
declare -A dictionary=([fuzz_formula]=formula [fuzz_xlsx_package]=xlsx [fuzz_xlsx_parts]=xlsx [fuzz_ofx]=ofx
                       [fuzz_qif]=qif)
# Inputs of the readers may be as long as a file users open; the rest are short texts.
declare -A max_len=([fuzz_xlsx_package]=4194304 [fuzz_xlsx_parts]=4194304 [fuzz_ofx]=4194304
                    [fuzz_qif]=4194304)

# Long seeds, made here rather than kept in the tree: one text of a few hundred kilobytes
# (a shared string, an inline string, an attribute) and a statement of thousands of
# transactions, whose reading time must grow with their length and no faster.
long=$build/seeds/long
mkdir -p "$long/xlsx_parts" "$long/ofx" "$long/qif"
head -c 262144 /dev/zero | tr '\0' 'x' >"$long/letters"
echo >>"$long/letters"
awk 'NR == FNR { long = $0; next }
     { sub(/<si><t>Date<\/t><\/si>/, "<si><t>" long "</t></si>")
       sub(/<sheet name="Cash"/, "<sheet name=\"Cash\" x=\"" long "\"") } 1' \
  "$long/letters" "$seeds/xlsx_parts/book" >"$long/xlsx_parts/long_texts"
letters=$(head -c 30000 "$long/letters")
{
  printf '<OFX><STMTRS><BANKACCTFROM><BANKID>1<ACCTID>2</BANKACCTFROM>\n<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n'
  for ((i = 0; i < 4000; ++i)); do printf '<STMTTRN><DTPOSTED>20240105<TRNAMT>-5<FITID>%d<NAME>Shop</STMTTRN>\n' "$i"; done
  printf '<STMTTRN><DTPOSTED>20240105<TRNAMT>-5<FITID>L<NAME>%s</STMTTRN>\n' "$letters"
  printf '</BANKTRANLIST><LEDGERBAL><BALAMT>1<DTASOF>20240131</LEDGERBAL></STMTRS></OFX>\n'
} >"$long/ofx/many_transactions.ofx"
{
  printf '!Type:Bank\n'
  for ((i = 0; i < 4000; ++i)); do printf 'D3/15/2024\nT-20\nPShop %d\n^\n' "$i"; done
  printf 'D3/15/2024\nT-20\nP%s\n^\n' "$letters"
} >"$long/qif/many_transactions.qif"
declare -A extra_seeds=([fuzz_ofx]="$readers $long/ofx" [fuzz_qif]="$readers $long/qif"
                        [fuzz_xlsx_parts]=$long/xlsx_parts)

# The whole-package target starts from the parts seeds, zipped.
mkdir -p "$build/seeds/xlsx_package"
VELMORA_FUZZ_KEEP_PACKAGES=$build/seeds/xlsx_package "$build/fuzz/fuzz_xlsx_parts" "$seeds"/xlsx_parts/* \
  "$long"/xlsx_parts/* >/dev/null 2>&1
extra_seeds[fuzz_xlsx_package]=$build/seeds/xlsx_package

run() {
  local target=$1 name=${1#fuzz_}
  local corpus=$build/corpus/$target artifacts=$build/findings/$target/
  mkdir -p "$corpus" "$artifacts"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$target]:-65536}"
              -artifact_prefix="$artifacts" -print_final_stats=1)
  [[ -n ${dictionary[$target]:-} ]] && args+=(-dict="$root/fuzz/dict/${dictionary[$target]}.dict")
  local dirs=("$corpus") more=()
  [[ -d $seeds/$name ]] && dirs+=("$seeds/$name")
  [[ -n ${extra_seeds[$target]:-} ]] && read -ra more <<<"${extra_seeds[$target]}" && dirs+=("${more[@]}")
  "$build/fuzz/$target" "${args[@]}" "${dirs[@]}" >"$build/$target.log" 2>&1
}

rm -rf "$build/findings"
pids=()
status=0
for target in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  run "$target" &
  pids+=("$!")
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target: clean ($(grep -E '^stat::number_of_executed_units' "$build/$target.log" | awk '{print $2}') runs," \
      "$(grep -oE 'cov: [0-9]+' "$build/$target.log" | tail -1), corpus $(ls "$build/corpus/$target" | wc -l))"
  else
    status=1
    echo "$target: FAILED, log $build/$target.log"
    for finding in "$build/findings/$target"/*; do
      [[ -e $finding ]] && echo "  reproducer: $finding"
    done
  fi
done
exit $status
