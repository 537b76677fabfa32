#!/usr/bin/env bash
# Builds the translator's class-file fixtures and their oracles.
#   build-fixtures.sh SRCDIR ERA14DIR OUTDIR
# OUTDIR/<set>/classes and OUTDIR/<set>/javap.txt (`javap -c -v -p` of
# every class, sorted by path) for the sets
#   ecj14g, ecj14    SRCDIR/flow, SRCDIR/assign and SRCDIR/interp by ecj -1.4,
#                    with and without -g
#   javac8g, javac8  the same by javac --release 8, with and without -g
#   asm              the subroutine and stack shapes written by SRCDIR/asm/JsrGen
#                    and SRCDIR/asm/InterpGen with ASM
# OUTDIR/oracle.txt  the JVM's results of the static methods of SRCDIR/interp's
#                    loop, if and try fixtures over an input table (interp/Oracle)
# OUTDIR/binding.txt whether the JVM may dispatch each invokevirtual and
#                    invokeinterface of the ecj14g listing elsewhere (probe/BindProbe)
# OUTDIR/assign.txt  assignability of the reference types that the ecj -1.4
#                    classes (and ERA14DIR's sources) declare, as the JVM sees it
set -euo pipefail
src=$1; era14=$2; out=$3
asm=/usr/share/java/asm.jar
rm -rf "$out"
mkdir -p "$out"
sources=$(find "$src/flow" "$src/assign" "$src/interp" -name '*.java' | LC_ALL=C sort)
ecj -1.4 -g -nowarn -d "$out/ecj14g/classes" $sources >"$out/ecj14g.log" 2>&1
ecj -1.4 -nowarn -d "$out/ecj14/classes" $sources >"$out/ecj14.log" 2>&1
javac --release 8 -g -nowarn -d "$out/javac8g/classes" $sources >"$out/javac8g.log" 2>&1
javac --release 8 -nowarn -d "$out/javac8/classes" $sources >"$out/javac8.log" 2>&1
javac -nowarn -cp "$asm" -d "$out/asmgen" "$src/asm/JsrGen.java" "$src/asm/InterpGen.java" >"$out/asmgen.log" 2>&1
java -cp "$out/asmgen:$asm" JsrGen "$out/asm/classes"
java -cp "$out/asmgen:$asm" InterpGen "$out/asm/classes"
for set in ecj14g ecj14 javac8g javac8 asm; do
  (cd "$out/$set/classes" && find . -name '*.class' | LC_ALL=C sort >"$out/$set/classes.txt" &&
   xargs -d '\n' javap -J-Dfile.encoding=UTF-8 -J-Dstdout.encoding=UTF-8 -c -v -p \
     <"$out/$set/classes.txt" >"$out/$set/javap.txt")
done
ecj -1.4 -g -nowarn -d "$out/era14/classes" $(find "$era14" -name '*.java' | LC_ALL=C sort) \
  >"$out/era14.log" 2>&1
java -cp "$out/ecj14g/classes" interp.Oracle >"$out/oracle.tmp"
mv "$out/oracle.tmp" "$out/oracle.txt"
javac -nowarn -d "$out/probe" "$src/probe/AssignProbe.java" "$src/probe/BindProbe.java" >"$out/probe.log" 2>&1
java -cp "$out/probe:$out/ecj14g/classes" BindProbe "$out/ecj14g/javap.txt" >"$out/binding.tmp"
mv "$out/binding.tmp" "$out/binding.txt"
java -cp "$out/probe:$out/ecj14g/classes:$out/era14/classes" AssignProbe \
  "$out/ecj14g/classes" "$out/era14/classes" >"$out/assign.tmp"
mv "$out/assign.tmp" "$out/assign.txt"
