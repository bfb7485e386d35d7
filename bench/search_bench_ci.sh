#!/bin/sh
# Runs the search benchmark on a tiny temporary tree, as a smoke test in CI:
# the timings are printed, never checked; only the paths it writes for one
# query are compared with what the tree holds.
#   sh bench/search_bench_ci.sh path/to/search_bench
set -eu
bench="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/search-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
tree="$dir/tree"
mkdir -p "$tree/docs/reports" "$tree/photos 2024/raw" "$tree/.cache/x"
i=1
while [ "$i" -le 40 ]; do
  : > "$tree/docs/report_$i.txt"
  : > "$tree/photos 2024/IMG_$i.jpg"
  : > "$tree/photos 2024/raw/IMG_$i.cr2"
  : > "$tree/.cache/x/blob$i"
  i=$((i + 1))
done
printf 'some text\n' > "$tree/docs/reports/Annual Report.PDF"
printf 'x' > "$tree/café.txt"
ln -s docs "$tree/link-to-docs"

"$bench" --tree "$tree" --runs 3 --write-paths report "$dir/paths.txt"

# 40 files report_N.txt, the folder reports and Annual Report.PDF.
count=$(grep -c . "$dir/paths.txt")
if [ "$count" -ne 42 ]; then
  echo "expected 42 paths for \"report\", got $count" >&2
  cat "$dir/paths.txt" >&2
  exit 1
fi
LC_ALL=C sort -c "$dir/paths.txt"
