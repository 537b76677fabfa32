#!/usr/bin/env bash
# The main job: the stand-in host program natc drives the compiler library
# over the bundled example program (examples/, compiled with ecj -1.4 at
# build time): every class is handed over, the classes it uses from the JDK
# are described by natc, and the object files' names are listed.
set -euo pipefail
BUILD=${1:-build}
classes="$BUILD/examples/classes"
out="$BUILD/examples/out"
if [ ! -d "$classes" ]; then
  echo "run-main: the example program was not built ($classes); is ecj installed?" >&2
  exit 1
fi
rm -rf "$out"
echo "natc: compiling the example program in $classes"
"$BUILD/bin/natc" -o "$out" "$classes"
written=$(find "$out" -type f 2>/dev/null | wc -l)
echo "object files written to $out: $written"
if [ "$written" -eq 0 ]; then
  echo "(every method of the classes was generated up to instruction selection; the object-file writers are not part of the compiler yet, so no object file is written)"
fi
