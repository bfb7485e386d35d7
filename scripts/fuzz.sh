#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in their own build folder
# and runs each for a bounded time (FUZZ_SECONDS per target, default 25) over
# its seed files in fuzz/corpus/<target>. Fails when a fuzzer finds a crash, a
# leak or a hang; the input is left in build/fuzz. FUZZ_TARGETS picks targets
# (default: all of them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-25}"
targets="${FUZZ_TARGETS:-index_loader rar_headers gz_header zip_directory side_files ftp_listing preview_picture}"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build "$build"
cd "$build"
for target in $targets; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/$target.log"
  if "./${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "$target fuzz: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || echo done), no fault found"
  else
    tail -n 40 "$log"
    echo "$target fuzz: fault found (input left in $build)"
    exit 1
  fi
done
