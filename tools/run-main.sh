#!/usr/bin/env bash
# The main job: until the compiler can compile classes end to end, the
# environment self-check of the compiler library.
set -euo pipefail
BUILD=${1:-build}
exec "$BUILD/natcomp/selfcheck"
