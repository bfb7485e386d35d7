#!/usr/bin/env bash
# Builds the index loader's fuzz target with clang and libFuzzer in its own
# build folder and runs it for a bounded time (FUZZ_SECONDS, default 45) over
# the seed files in fuzz/corpus/index_loader. Fails when the fuzzer finds a
# crash, a leak or a hang; the input is left in build/fuzz.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-45}"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build "$build"
work="$build/corpus"
mkdir -p "$work"
cd "$build"
log="$build/fuzz.log"
if ./index_loader_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work" "$root/fuzz/corpus/index_loader" >"$log" 2>&1; then
  echo "index loader fuzz: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || echo done), no fault found"
else
  tail -n 40 "$log"
  echo "index loader fuzz: fault found (input left in $build)"
  exit 1
fi
