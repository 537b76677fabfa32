#!/usr/bin/env bash
# Extracts the java.base classes of the installed JDK into OUTDIR/java.base
# and touches OUTDIR/extracted.stamp.
#   extract-jdk.sh OUTDIR
set -euo pipefail
out=$1
jdk=$(dirname "$(readlink -f "$(command -v javac)")")/..
rm -rf "$out"
mkdir -p "$out"
"$jdk/bin/jimage" extract --dir "$out" --include 'regex:/java\.base/.*\.class' "$jdk/lib/modules"
touch "$out/extracted.stamp"
