#!/usr/bin/env bash
# Runs every fuzz target found in the build for a bounded time.
set -euo pipefail
BUILD=${1:-build}

# libFuzzer with C++20's source_location needs clang 15 or later.
if ! command -v clang++-16 >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang-16 libclang-rt-16-dev
fi
found=0
for f in "$BUILD"/fuzz/*; do
  [ -x "$f" ] || continue
  found=1
  echo "== $f"
  "$f" -max_total_time="${FUZZ_SECONDS:-60}"
done
[ $found -eq 1 ] || echo "no fuzz targets yet"
