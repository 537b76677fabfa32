#!/usr/bin/env bash
# Runs every fuzz target of the build for a set time each (FUZZ_SECONDS,
# default 60).  A crash does not end a target's time: the fuzzer is started
# again for what is left, and every crash input stays in
# BUILD/fuzz-work/<target>/artifacts.  Then, for as long, random Java
# programs (tools/randjava) run under java and under natcomp with every
# option set, FUZZ_JOBS (default 2) at a time; the program of each
# difference stays in BUILD/fuzz-work/random-java/work, and with
# FUZZ_REDUCE=1 it is reduced into BUILD/fuzz-work/random-java/findings.
# At the end a table gives each target's executions (programs for the
# random programs) and the crash files (programs with a difference) it
# wrote; the exit status is 1 when any target wrote one.
set -uo pipefail
BUILD=${1:-build}
SECONDS_EACH=${FUZZ_SECONDS:-60}

# libFuzzer with C++20's source_location needs clang 15 or later.
if ! command -v clang++-16 >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang-16 libclang-rt-16-dev
fi

rows=()
crashed=0
for launcher in "$BUILD"/fuzz/*; do
  [ -x "$launcher" ] || continue
  target=$(basename "$launcher")
  work="$BUILD/fuzz-work/$target"
  mkdir -p "$work/artifacts"
  log="$work/last-run.log"
  : >"$log"
  before=$(ls "$work/artifacts" | sort)
  executions=0
  deadline=$((SECONDS + SECONDS_EACH))
  echo "== $target: $SECONDS_EACH s"
  while [ $SECONDS -lt $deadline ]; do
    left=$((deadline - SECONDS))
    session="$work/session.log"
    "$launcher" -max_total_time="$left" -print_final_stats=1 >"$session" 2>&1
    status=$?
    cat "$session" >>"$log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$session" | tail -1)
    [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$session" | tail -1 | tr -d '#')
    executions=$((executions + ${runs:-0}))
    if [ $status -eq 0 ]; then break; fi
    if ! grep -q "Test unit written to" "$session"; then
      echo "$target: the fuzzer stopped (status $status) without a crash input:"
      tail -20 "$session"
      break
    fi
    grep -m1 -E "ERROR|SUMMARY" "$session"
  done
  new=$(comm -13 <(echo "$before") <(ls "$work/artifacts" | sort) | sed '/^$/d')
  count=$(printf '%s' "$new" | grep -c . || true)
  [ "$count" -eq 0 ] || crashed=1
  rows+=("$(printf '%-20s %10s %12s %8s' "$target" "$SECONDS_EACH" "$executions" "$count")")
  for f in $new; do rows+=("    $work/artifacts/$f"); done
done

# Random Java programs: natc and the pieces compiled programs run on are
# built in this tree when it has them (a tree configured without gcc -m32
# has not).
target=random-java
work="$BUILD/fuzz-work/$target"
if ninja -C "$BUILD" -t targets all 2>/dev/null | grep -q '^nc_native_lib:'; then
  echo "== $target: $SECONDS_EACH s"
  mkdir -p "$work"
  if cmake --build "$BUILD" --target natc nc_native_runtime nc_native_lib >"$work/build.log" 2>&1; then
    here=$(cd "$(dirname "$0")" && pwd)
    reduce=()
    [ "${FUZZ_REDUCE:-0}" = 1 ] && reduce=(--reduce)
    python3 "$here/randjava/driver.py" -b "$BUILD" -j "${FUZZ_JOBS:-2}" --seconds "$SECONDS_EACH" "${reduce[@]}" \
      --work "$work/work" --findings "$work/findings" | tee "$work/last-run.log"
    summary=$(grep -E '^[0-9]+ programs, ' "$work/last-run.log" | tail -1)
    programs=$(echo "$summary" | sed -n 's/^\([0-9]*\) programs.*/\1/p')
    differing=$(echo "$summary" | sed -n 's/.* differences in \([0-9]*\) programs.*/\1/p')
    [ "${differing:-0}" -eq 0 ] || crashed=1
    rows+=("$(printf '%-20s %10s %12s %8s' "$target" "$SECONDS_EACH" "${programs:-0}" "${differing:-0}")")
    [ "${differing:-0}" -eq 0 ] || rows+=("    $work/work")
  else
    echo "$target: building natc and the native pieces failed (see $work/build.log)"
    crashed=1
  fi
fi

if [ ${#rows[@]} -eq 0 ]; then
  echo "no fuzz targets yet"
  exit 0
fi
echo
printf '%-20s %10s %12s %8s\n' "target" "seconds" "executions" "crashes"
printf '%s\n' "${rows[@]}"
exit $crashed
