#!/usr/bin/env bash
# Builds the class-model fixtures and their oracles.
#   build-classmodel.sh SRCDIR OUTDIR
# OUTDIR/rt        a small java/lang runtime of our own, compiled against itself
# OUTDIR/fix       the fixtures, compiled by ecj -1.4 against that runtime
# OUTDIR/incompat  classes compiled against one version of their neighbours,
#                  with some neighbours then changed or deleted
# OUTDIR/fix.javap `javap -p -v` of every fixture class
# OUTDIR/probe.txt overriding as a reflection probe on the JVM sees it
set -euo pipefail
src=$1; out=$2
rm -rf "$out"
mkdir -p "$out/rt" "$out/fix" "$out/incompat" "$out/probe"
ecj -1.4 -nowarn -g -bootclasspath "$out/rt" -d "$out/rt" \
  $(find "$src/rt" -name '*.java' | LC_ALL=C sort) >"$out/rt.log" 2>&1
ecj -1.4 -nowarn -g -bootclasspath "$out/rt" -d "$out/fix" \
  $(find "$src/fix" -name '*.java' | LC_ALL=C sort) >"$out/fix.log" 2>&1
ecj -1.4 -nowarn -bootclasspath "$out/rt" -d "$out/incompat" \
  $(find "$src/incompat/v1" -name '*.java' | LC_ALL=C sort) >"$out/v1.log" 2>&1
ecj -1.4 -nowarn -bootclasspath "$out/rt" -classpath "$out/incompat" -d "$out/incompat" \
  $(find "$src/incompat/v2" -name '*.java' | LC_ALL=C sort) >"$out/v2.log" 2>&1
rm -f "$out/incompat/cmp/G1.class"
(cd "$out/fix" && find . -name '*.class' | sed 's|^\./||' | LC_ALL=C sort) >"$out/fix.txt"
(cd "$out/fix" && xargs -d '\n' javap -J-Dfile.encoding=UTF-8 -J-Dstdout.encoding=UTF-8 -p -v <"$out/fix.txt") \
  >"$out/fix.javap"
javac -nowarn -d "$out/probe" "$src/probe/SlotProbe.java" >"$out/probe.log" 2>&1
java -cp "$out/fix:$out/probe" SlotProbe $(sed 's/\.class$//' "$out/fix.txt" | grep -v '\$') >"$out/probe.tmp"
mv "$out/probe.tmp" "$out/probe.txt"
