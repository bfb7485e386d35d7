#!/usr/bin/env bash
# Installs what is needed, builds the program (Release) and starts it.
# Arguments are passed to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNVFIND_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target nvfind
exec "$root/build/release/nvfind" "$@"
