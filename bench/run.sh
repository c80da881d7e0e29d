#!/usr/bin/env bash
# Runs every benchmark executable in the given folder; each prints "ratio NAME VALUE" or
# "figure NAME VALUE UNIT" lines.
set -euo pipefail
dir=${1:-build-release/bench}
found=0
for exe in "$dir"/bench_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe"
done
[ "$found" = 1 ] || echo "no benchmarks built yet"
# The launch as a user meets it, against the mupdf viewer, on a screen of its own.
if [ -x "$dir/../src/pagora" ]; then
  echo "== first_page_vs_mupdf"
  python3 "$(dirname "$0")/first_page_vs_mupdf.py" "$dir/../src/pagora"
fi
