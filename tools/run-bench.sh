#!/usr/bin/env bash
# Runs every benchmark program found in the build.
set -euo pipefail
BUILD=${1:-build}
found=0
for f in "$BUILD"/bench/*; do
  [ -x "$f" ] || continue
  found=1
  echo "== $f"
  "$f"
done
[ $found -eq 1 ] || echo "no benchmarks yet"
