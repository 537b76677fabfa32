#!/usr/bin/env bash
# Compiles a Java program with natcomp and runs it (test infrastructure).
#
#   tools/run-native.sh [-b BUILD] CLASSDIR MAINCLASS [ARGS...]
#
# CLASSDIR holds the program's class files (Java 1.4 bytecode, compiled
# against the library of the tests, tests/native/lib); MAINCLASS names the
# class with main(String[]).  The steps:
#   compile   natc --messages --options=GENASM+ --no-jdk over the library's classes and
#             CLASSDIR: one assembler file per class
#   assemble  as --32, each file
#   link-gen  tools/native-link.py: type-descriptor numbers, array
#             descriptors, the classes to register, the entry
#   link      gcc -m32 -static with the stand-in run time (libnatrt.a)
#   run       qemu-i386 with ARGS
# The program's standard output and exit status are passed through.  When
# a step before the run fails, the script says which on standard error and
# exits with 125.
#
# BUILD is a build tree configured with the tests (default build/sanitize):
# it provides bin/natc, native/lib-classes and native/runtime/libnatrt.a.
# NATIVE_WORK names a directory for the intermediate files (kept; default a
# temporary one, removed at the end), NATIVE_TIMEOUT the seconds the run may
# take (default 60; the run's status is then timeout's 124), NATC_OPTIONS
# more natc switches.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=build/sanitize
if [ "${1:-}" = "-b" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [-b BUILD] CLASSDIR MAINCLASS [ARGS...]" >&2; exit 125; }
  build=$2
  shift 2
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [-b BUILD] CLASSDIR MAINCLASS [ARGS...]" >&2
  exit 125
fi
classdir=$1
mainclass=$2
shift 2

step_failed() {
  echo "run-native: step '$1' failed: $2" >&2
  exit 125
}

natc=$build/bin/natc
lib=$build/native/lib-classes
runtime=$build/native/runtime/libnatrt.a
[ -x "$natc" ] || step_failed setup "no natc in $build/bin (build the tree first)"
[ -d "$lib" ] || step_failed setup "no library classes in $lib (build the tree with the tests)"
[ -f "$runtime" ] || step_failed setup "no run time in $runtime (build the tree with the tests)"
[ -d "$classdir" ] || step_failed setup "$classdir is no directory"

if [ -n "${NATIVE_WORK:-}" ]; then
  work=$NATIVE_WORK
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/run-native.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/asm" "$work/obj"
work=$(cd "$work" && pwd)

# compile: natc writes assembler files into the current directory, one
# folder per package, so it runs in asm/ with absolute paths.  A natc built
# with the address sanitizer must leave the loaded library's thread-local
# storage alone (other builds ignore the variable).
abs() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
natc=$(abs "$natc") lib=$(abs "$lib") classdir=$(abs "$classdir")
# shellcheck disable=SC2086
(cd "$work/asm" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" \
  "$natc" --messages --options=GENASM+ --no-jdk ${NATC_OPTIONS:-} "$lib" "$classdir") >"$work/compile.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  # The status tells a refusal (1) from the end of the process on a fault
  # (9) or a crash (a signal).
  step_failed compile "natc (status $status): $(grep -v '^Warning \|^Note ' "$work/compile.log" | tail -n 5)"
fi
mapfile -t sources < <(find "$work/asm" -type f \( -name '*.asm' -o -name '*.s' \) | LC_ALL=C sort)
[ ${#sources[@]} -gt 0 ] || step_failed compile "natc wrote no assembler file"

# assemble
objects=()
for s in "${sources[@]}"; do
  o=$work/obj/$(printf '%s' "${s#"$work/asm/"}" | tr '/' '.').o
  if ! as --32 -o "$o" "$s" >"$work/assemble.log" 2>&1; then
    step_failed assemble "as --32 $s: $(head -n 5 "$work/assemble.log")"
  fi
  objects+=("$o")
done

# link-gen
if ! python3 "$here/native-link.py" --main "$mainclass" "${objects[@]}" >"$work/link.s" 2>"$work/link-gen.log"; then
  step_failed link-gen "$(cat "$work/link-gen.log")"
fi
if ! as --32 -o "$work/link.o" "$work/link.s" >"$work/link-gen.log" 2>&1; then
  step_failed link-gen "as --32 link.s: $(head -n 5 "$work/link-gen.log")"
fi

# link
if ! gcc -m32 -static -o "$work/program" "${objects[@]}" "$work/link.o" "$runtime" -lm >"$work/link.log" 2>&1; then
  step_failed link "$(head -n 10 "$work/link.log")"
fi

# run
timeout "${NATIVE_TIMEOUT:-60}" qemu-i386 "$work/program" "$@"
