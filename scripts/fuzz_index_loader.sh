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
./index_loader_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work" "$root/fuzz/corpus/index_loader" 2>&1 | tail -n 20
exit "${PIPESTATUS[0]}"
