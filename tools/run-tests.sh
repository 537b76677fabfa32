#!/usr/bin/env bash
# make test: builds the plain deliverables, then the sanitizer tree with
# the test programs, runs every test there, and prints how long each part
# took: wall time, and the processor time (user + system) of its processes.
#   run-tests.sh PLAIN_TREE SANITIZER_TREE JOBS
set -euo pipefail
plain=${1:-build}
sanitize=${2:-$plain/sanitize}
jobs=${3:-$(nproc)}

now() { date +%s; }
# Into VAR the processor seconds of the processes this shell has waited
# for, from its own `times` (run in this shell, not in a subshell: its
# second line, the children's user and system time as 1m2.345s).
cputime=$(mktemp)
trap 'rm -f "$cputime"' EXIT
cpu() {
  local -n total=$1
  local user sys t
  times >"$cputime"
  { read -r _ _; read -r user sys; } <"$cputime"
  total=0
  for t in "$user" "$sys"; do
    [[ $t =~ ^([0-9]+)m([0-9]+)(\.[0-9]*)?s$ ]] &&
      total=$((total + BASH_REMATCH[1] * 60 + 10#${BASH_REMATCH[2]}))
  done
}
t0=$(now); cpu c0
# The sanitizer tree is configured first: under CI a missing oracle stops
# the run here, before anything is built.
if [ ! -f "$sanitize/build.ninja" ] || [ Makefile -nt "$sanitize/build.ninja" ]; then
  cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DNC_SANITIZE=ON -DNC_TESTS=ON -DNC_PLAIN_TREE="$(realpath -m "$plain")"
fi
make --no-print-directory build BUILD="$plain" JOBS="$jobs"
t1=$(now); cpu c1
cmake --build "$sanitize" -j "$jobs"
t2=$(now); cpu c2
status=0
(cd "$sanitize" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
t3=$(now); cpu c3
printf 'times: plain build %ds, sanitizer build %ds, tests %ds, total %ds\n' \
  $((t1 - t0)) $((t2 - t1)) $((t3 - t2)) $((t3 - t0))
# shellcheck disable=SC2154  # c0..c3 are set by cpu through its name reference
printf 'processor time: plain build %ds, sanitizer build %ds, tests %ds, total %ds\n' \
  $((c1 - c0)) $((c2 - c1)) $((c3 - c2)) $((c3 - c0))
exit $status
