#!/usr/bin/env bash
# Builds the class-descriptor fixtures and their oracles.
#   build-desc.sh SRCDIR OUTDIR
# OUTDIR/classes     a small runtime of our own (rt/) and the fixtures
#                    (fix/), compiled by ecj -1.4 against that runtime
# OUTDIR/classes.txt the class files, in sorted path order
# OUTDIR/javap.txt   `javap -v -p -s` of every class
# OUTDIR/hashes.txt  each class's dotted name and its String.hashCode()
set -euo pipefail
src=$1; out=$2
rm -rf "$out"
mkdir -p "$out/classes" "$out/tool"
ecj -1.4 -g -nowarn -bootclasspath "$out/classes" -d "$out/classes" \
  $(find "$src/rt" -name '*.java' | LC_ALL=C sort) >"$out/rt.log" 2>&1
ecj -1.4 -g -nowarn -bootclasspath "$out/classes" -d "$out/classes" \
  $(find "$src/fix" -name '*.java' | LC_ALL=C sort) >"$out/fix.log" 2>&1
(cd "$out/classes" && find . -name '*.class' | sed 's|^\./||' | LC_ALL=C sort) >"$out/classes.txt"
(cd "$out/classes" && xargs -d '\n' javap -J-Dfile.encoding=UTF-8 -J-Dstdout.encoding=UTF-8 -v -p -s \
  <"$out/classes.txt") >"$out/javap.tmp"
mv "$out/javap.tmp" "$out/javap.txt"
javac -nowarn -d "$out/tool" "$src/tool/DescHashes.java" >"$out/tool.log" 2>&1
java -cp "$out/tool" DescHashes $(sed -e 's/\.class$//' -e 's|/|.|g' "$out/classes.txt") >"$out/hashes.tmp"
mv "$out/hashes.tmp" "$out/hashes.txt"
