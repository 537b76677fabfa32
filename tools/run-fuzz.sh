#!/usr/bin/env bash
# Runs every fuzz target found in the build for a bounded time.
set -euo pipefail
BUILD=${1:-build}
found=0
for f in "$BUILD"/fuzz/*; do
  [ -x "$f" ] || continue
  found=1
  echo "== $f"
  "$f" -max_total_time="${FUZZ_SECONDS:-60}"
done
[ $found -eq 1 ] || echo "no fuzz targets yet"
