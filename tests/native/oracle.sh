#!/usr/bin/env bash
# A test program and its oracle (test infrastructure).
#   oracle.sh SOURCE OUTDIR LIBCLASSES
# Compiles SOURCE (the main class is its file's name) with ecj -1.4 against
# the library of the tests into OUTDIR/classes, runs it with java (at most
# 60 seconds) and keeps its standard output (OUTDIR/expected.out) and exit
# status (OUTDIR/expected.status).
set -euo pipefail
source=$1 out=$2 lib=$3
main=$(basename "$source" .java)
rm -rf "$out"
mkdir -p "$out/classes"
ecj -1.4 -nowarn -bootclasspath "$lib" -d "$out/classes" "$source" >"$out/ecj.log" 2>&1 || {
  cat "$out/ecj.log" >&2
  exit 1
}
status=0
(cd "$out/classes" && timeout 60 java -Xss8m -cp . "$main" >../expected.out 2>../expected.err) || status=$?
echo "$status" >"$out/expected.status"
