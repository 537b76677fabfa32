#!/usr/bin/env bash
# make test: builds the plain deliverables, then the sanitizer tree with
# the test programs, runs every test there, and prints how long each part
# took.
#   run-tests.sh PLAIN_TREE SANITIZER_TREE JOBS
set -euo pipefail
plain=${1:-build}
sanitize=${2:-$plain/sanitize}
jobs=${3:-$(nproc)}

now() { date +%s; }
t0=$(now)
# The sanitizer tree is configured first: under CI a missing oracle stops
# the run here, before anything is built.
if [ ! -f "$sanitize/build.ninja" ] || [ Makefile -nt "$sanitize/build.ninja" ]; then
  cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DNC_SANITIZE=ON -DNC_TESTS=ON -DNC_PLAIN_TREE="$(realpath -m "$plain")"
fi
make --no-print-directory build BUILD="$plain" JOBS="$jobs"
t1=$(now)
cmake --build "$sanitize" -j "$jobs"
t2=$(now)
status=0
(cd "$sanitize" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
t3=$(now)
printf 'times: plain build %ds, sanitizer build %ds, tests %ds, total %ds\n' \
  $((t1 - t0)) $((t2 - t1)) $((t3 - t2)) $((t3 - t0))
exit $status
