#!/usr/bin/env bash
# Extracts the classes of the installed JDK's modules that the patterns name
# into OUTDIR/<module>/ (one folder per module) and touches
# OUTDIR/extracted.stamp.  A pattern is a module name in which "*" stands
# for any characters ("java.*": every Java SE module).
#   extract-jdk.sh OUTDIR PATTERN...
set -euo pipefail
out=$1
shift
[ $# -gt 0 ] || set -- java.base
jdk=$(dirname "$(readlink -f "$(command -v javac)")")/..
regex=""
for p in "$@"; do
  r=$(printf '%s' "$p" | sed -e 's/[.]/\\./g' -e 's/[*]/[^\/]*/g')
  regex="${regex:+$regex|}$r"
done
rm -rf "$out"
mkdir -p "$out"
"$jdk/bin/jimage" extract --dir "$out" --include "regex:/($regex)/.*\.class" "$jdk/lib/modules"
touch "$out/extracted.stamp"
