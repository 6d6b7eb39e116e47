#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Corpora and crash inputs are kept in fuzz-corpus/<target>/ and fuzz-corpus/crashes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true

"$root/scripts/install-deps.sh" --fuzz

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTIDEWREN_FUZZ=ON -DTIDEWREN_BUILD_TESTS=OFF -DTIDEWREN_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j2 --target tidewren_fuzzers

corpus="$root/fuzz-corpus"
crashes="$corpus/crashes"
mkdir -p "$crashes" "$corpus/seeds/stream" "$corpus/seeds/dive"
if [[ -x "$build/fuzz/tidewren_fuzz_seeds" ]]; then
  "$build/fuzz/tidewren_fuzz_seeds" "$corpus/seeds/stream" "$corpus/seeds/dive"
fi

# Longest input per target: a full dive stack's worth and more for the dive
# download, a stack's worth for the reader.
max_len() {
  case "$1" in
    fuzz_dive_download) echo 16384 ;;
    fuzz_dive_reader) echo 6600 ;;
    fuzz_dump_reader) echo 70000 ;;
    *) echo 4096 ;;
  esac
}
seeds_of() {
  case "$1" in
    fuzz_dive_reader) echo "$corpus/seeds/dive" ;;
    fuzz_stream_packet | fuzz_dive_download) echo "$corpus/seeds/stream" ;;
    *) echo "" ;;
  esac
}

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  while IFS= read -r exe; do targets+=("$(basename "$exe")"); done \
    < <(find "$build" -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort)
fi

status=0
for target in "${targets[@]}"; do
  exe=$(find "$build" -maxdepth 2 -type f -name "$target" -perm -u+x | head -n1)
  [[ -n "$exe" ]] || { echo "fuzz: no such target: $target" >&2; status=1; continue; }
  mkdir -p "$corpus/$target"
  seeds=$(seeds_of "$target")
  dict=()
  [[ -f "$root/fuzz/${target#fuzz_}.dict" ]] && dict=(-dict="$root/fuzz/${target#fuzz_}.dict")
  echo "fuzz: $target for ${seconds}s" >&2
  if ! "$exe" "$corpus/$target" ${seeds:+"$seeds"} \
      "${dict[@]}" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 \
      -artifact_prefix="$crashes/$target-" -print_final_stats=1; then
    echo "fuzz: $target found a problem; the input is in $crashes/" >&2
    status=1
  fi
done
exit $status
