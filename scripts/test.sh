#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Which folder may include which: checked before anything is built.
python3 "$root/scripts/check_layers.py"
python3 "$root/scripts/check_layers.py" --self-test
# The account the SFTP tests sign in with (needs root; otherwise they skip).
bash "$root/scripts/server_test_user.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVFIND_SANITIZE=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The fuzz targets (index loader, RAR headers, gz header, zip directory, the
# change tracking's side files, FTP listing lines), each for a bounded time,
# in their own clang build.
bash "$root/scripts/fuzz.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
