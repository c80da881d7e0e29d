#!/usr/bin/env bash
# How long a newcomer waits for the test command: a fresh clone of this repository at COMMIT
# (default: HEAD), then `make test`, with the Debian packages already installed and an empty
# compiler cache. Prints "figure fresh_make_test_min MINUTES min". Run it on an otherwise idle
# machine:   bash bench/fresh_make_test.sh [COMMIT]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pagora-fresh.XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$repo/scripts/setup.sh"  # packages first: their download is not what is measured
git clone -q "$repo" "$work/pagora"
git -C "$work/pagora" checkout -q "${1:-HEAD}"
export CCACHE_DIR="$work/ccache"
start=$(date +%s)
if ! (cd "$work/pagora" && make test) >"$work/make-test.log" 2>&1; then
  tail -n 60 "$work/make-test.log"
  echo "make test failed" >&2
  exit 1
fi
end=$(date +%s)
awk -v seconds=$((end - start)) 'BEGIN { printf "figure fresh_make_test_min %.1f min\n", seconds / 60 }'
