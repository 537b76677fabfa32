#!/usr/bin/env bash
# Builds one class-file corpus and its javap listing.
#   build-corpus.sh OUTDIR KIND [SOURCES... | JAR]
# KIND: ecj14 (ecj at 1.4 compliance, full debug information),
#       javac8g / javac8 (javac --release 8 with and without -g),
#       jar (the classes of a jar file).
# Writes the classes under OUTDIR/classes, and OUTDIR/javap.txt: the
# output of `javap -v -p` for every class, in sorted path order.
set -euo pipefail
out=$1; kind=$2; shift 2
rm -rf "$out"
mkdir -p "$out/classes"
case "$kind" in
  ecj14)   ecj -1.4 -g -nowarn -proceedOnError -d "$out/classes" "$@" >"$out/compile.log" 2>&1 ;;
  javac8g) javac --release 8 -g -nowarn -d "$out/classes" "$@" >"$out/compile.log" 2>&1 ;;
  javac8)  javac --release 8 -nowarn -d "$out/classes" "$@" >"$out/compile.log" 2>&1 ;;
  jar)     (cd "$out/classes" && unzip -qo "$1" '*.class') ;;
  *) echo "unknown corpus kind $kind" >&2; exit 2 ;;
esac
find "$out/classes" -name '*.class' | LC_ALL=C sort >"$out/classes.txt"
# One JVM for the whole corpus; texts are printed in UTF-8 whatever the locale.
xargs -d '\n' javap -J-Dfile.encoding=UTF-8 -J-Dstdout.encoding=UTF-8 \
  -J-Dsun.stdout.encoding=UTF-8 -v -p <"$out/classes.txt" >"$out/javap.tmp"
mv "$out/javap.tmp" "$out/javap.txt"
