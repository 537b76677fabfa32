#!/usr/bin/env bash
# Compiles a Java program with natcomp and runs it (test infrastructure).
#
#   tools/run-native.sh [-b BUILD] [-O OPTIONS] [-E EQUATIONS] [-n NATC] CLASSDIR MAINCLASS [ARGS...]
#   tools/run-native.sh [-b BUILD] [-O OPTIONS] [-E EQUATIONS] [-n NATC] --library
#
# CLASSDIR holds the program's class files (Java 1.4 bytecode, compiled
# against the library of the tests, tests/native/lib); MAINCLASS names the
# class with main(String[]).  OPTIONS is the option set, a list of the
# compiler's options such as NOOPTIMIZE+SPACE+ (empty or left out: the
# defaults); EQUATIONS, equations such as 'GENPROF=MIN;', go with it.  The
# steps:
#   compile   natc --messages --options=GENASM+ --options=OPTIONS
#             --equations=EQUATIONS --no-jdk -cp LIBRARY over CLASSDIR: one
#             assembler file per class of the program
#   assemble  as --32, each file
#   link-gen  tools/native-link.py: type-descriptor numbers, array
#             descriptors, the classes to register, the entry
#   link      gcc -m32 -static with the library's object and the stand-in
#             run time (libnatrt.a)
#   run       qemu-i386 with ARGS
# The program's standard output and exit status are passed through.  When
# a step before the run fails, the script says which on standard error and
# exits with 125.
#
# The library (BUILD/native/lib-classes) is compiled, assembled, linked
# into one object and indexed once per option set and kept in
# BUILD/native/libcache/<set>/ (<set> is OPTIONS, "default" when empty,
# with "@EQUATIONS" after it when there are equations, and "~<hash>" when
# NATC is not BUILD's own natc): it is made on first use under a lock and
# made again when natc, libnatcomp.so, the library's classes, this script
# or tools/native-link.py change (the objects of its classes are shared
# between the sets whose text of a class is the same: BUILD/native/
# libcache/objects/).  When the library fails a step under a
# set, the failure is kept too: every program of the set then fails at that
# step, naming the library, until one of those changes.  --library only
# makes the library of the set (status 0, or 125 naming the step that
# failed).
#
# BUILD is a build tree configured with the tests (default build/sanitize):
# it provides native/lib-classes, native/runtime/libnatrt.a and, unless -n
# names another, bin/natc.  NATIVE_WORK names a directory for the
# program's intermediate files (kept; default a temporary one, removed at
# the end), NATIVE_TIMEOUT the seconds the run may take (default 60; the
# run's status is then timeout's 124), NATIVE_BUILD_ONLY=1 stops after the
# link step (status 0 when every step passed), NATC_OPTIONS more natc switches for
# the program's classes only (after OPTIONS and EQUATIONS, so that its
# --options win; switches that change code belong in -O or -E, which the
# library gets too).
#
# Other programs call this interface as it stands (the random-program
# driver runs `tools/run-native.sh -b BUILD -O SET CLASSDIR MAIN`).
set -uo pipefail

# Every process a run starts costs (a run is about a second, and make test
# makes some thousand of them): what the shell can do itself, it does.
# Paths made absolute without a process each.
absolute() {
  local -n path=$1
  [[ $path = /* ]] || path=$PWD/$path
}
here=${BASH_SOURCE[0]%/*}
[[ ${BASH_SOURCE[0]} = */* ]] || here=.
absolute here
usage() {
  echo "usage: $0 [-b BUILD] [-O OPTIONS] [-E EQUATIONS] [-n NATC] {CLASSDIR MAINCLASS [ARGS...] | --library}" >&2
  exit 125
}
step_failed() {
  echo "run-native: step '$1' failed: $2" >&2
  exit 125
}

build=build/sanitize
options=
equations=
natc=
while [ $# -gt 0 ]; do
  case $1 in
    -b | -O | -E | -n)
      [ $# -ge 2 ] || usage
      case $1 in
        -b) build=$2 ;;
        -O) options=$2 ;;
        -E) equations=$2 ;;
        -n) natc=$2 ;;
      esac
      shift 2
      ;;
    *) break ;;
  esac
done
library_only=false
if [ "${1:-}" = "--library" ] && [ $# -eq 1 ]; then
  library_only=true
elif [ $# -lt 2 ]; then
  usage
fi
classdir=${1:-}
mainclass=${2:-}
[ $# -ge 2 ] && shift 2

# An option set is a list of names each followed by + or -.
[[ $options =~ ^([A-Za-z_][A-Za-z0-9_]*[+-])*$ ]] ||
  step_failed setup "bad option set '$options' (names each followed by + or -, e.g. NOOPTIMIZE+SPACE+)"

own_natc=$build/bin/natc
natc=${natc:-$own_natc}
lib=$build/native/lib-classes
runtime=$build/native/runtime/libnatrt.a
[ -x "$natc" ] || step_failed setup "no natc in ${natc%/natc} (build the tree first)"
[ -d "$lib" ] || step_failed setup "no library classes in $lib (build the tree with the tests)"
[ -f "$runtime" ] || step_failed setup "no run time in $runtime (build the tree with the tests)"
$library_only || [ -d "$classdir" ] || step_failed setup "$classdir is no directory"

absolute natc
absolute own_natc
absolute lib
# natc loads the compiler library beside its own file (links resolved).
real_natc=$natc
[ -L "$natc" ] && real_natc=$(readlink -f "$natc")
natclib=${NATC_LIBRARY:-${real_natc%/*}/libnatcomp.so}
switches=(--messages --options=GENASM+)
[ -n "$options" ] && switches+=("--options=$options")
[ -n "$equations" ] && switches+=("--equations=$equations")

# Runs natc in DIR (it writes assembler files below the current directory,
# one folder per package) with the set's switches and ARGS, its messages in
# LOG; fails the compile step, naming WHAT, unless it wrote assembler
# files: status 1 with the failure ("compile" and the message) in
# `failure`.  A natc built with the address sanitizer must leave the loaded
# library's thread-local storage alone (other builds ignore the variable).
compile() {
  local dir=$1 log=$2 what=$3 status back=$PWD
  shift 3
  cd "$dir" || { failure="compile cannot enter $dir"; return 1; }
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" \
    "$natc" "${switches[@]}" --no-jdk "$@" >"$log" 2>&1
  status=$?
  cd "$back" || { failure="compile cannot enter $back"; return 1; }
  if [ $status -ne 0 ]; then
    # The status tells a refusal (1) from the end of the process on a fault
    # (9) or a crash (a signal).
    # natc's messages without its warnings, notes and the paths of the
    # files it wrote for the classes that did compile.
    failure="compile natc$what (status $status): $(grep -v '^Warning \|^Note \|^/' "$log" | tail -n 5)"
    return 1
  fi
  local -a written
  assembler_files written "$dir"
  if [ ${#written[@]} -eq 0 ]; then
    failure="compile natc$what wrote no assembler file"
    return 1
  fi
}

# The assembler files below DIR (*.asm, *.s) into the array named VAR, in
# the byte order of their paths.
assembler_files() {
  local -n files=$1
  local LC_ALL=C
  local -a asm dot_s
  shopt -s globstar nullglob
  asm=("$2"/**/*.asm)
  dot_s=("$2"/**/*.s)
  shopt -u globstar nullglob
  files=("${asm[@]}" "${dot_s[@]}")
  if [ ${#asm[@]} -gt 0 ] && [ ${#dot_s[@]} -gt 0 ]; then
    mapfile -t files < <(printf '%s\n' "${files[@]}" | sort)
  fi
}

# Assembles every assembler file below ASMDIR into OBJDIR; the objects in
# the array `objects`, or status 1 with the failure ("assemble" and the
# message) in `failure`.
assemble() {
  local asmdir=$1 objdir=$2 log=$3 s o
  local -a sources
  objects=()
  assembler_files sources "$asmdir"
  for s in "${sources[@]}"; do
    o=${s#"$asmdir/"}
    o=$objdir/${o//\//.}.o
    if ! as --32 -o "$o" "$s" >"$log" 2>&1; then
      failure="assemble as --32 $s: $(head -n 5 "$log")"
      return 1
    fi
    objects+=("$o")
  done
}

# ---------------------------------------------------------------------------
# The library of the set

set_name=${options:-default}
if [ -n "$equations" ]; then
  set_name+="@${equations//;/,}"
  set_name=${set_name//[^A-Za-z0-9_+=,.@-]/_}
fi
if [ "$natc" != "$own_natc" ]; then
  # A short hash of natc's path (FNV-1a), computed in the shell.
  hash=2166136261
  for ((i = 0; i < ${#natc}; i++)); do
    printf -v c '%d' "'${natc:i:1}"
    hash=$(((hash ^ c) * 16777619 & 0xffffffff))
  done
  printf -v hash '%08x' "$hash"
  set_name+="~$hash"
fi
cache_root=$build
absolute cache_root
cache_root+=/native/libcache
cache=$cache_root/$set_name
[ -d "$cache_root" ] || mkdir -p "$cache_root" || step_failed setup "cannot make $cache_root"

# What the library's compiled form depends on: the set, natc and the
# compiler library it loads, the library's classes (the tree compiles them
# into a fresh directory and touches its stamp), this script and the link
# step's generator.  Read by one stat: it is checked on every run.
library_key() {
  printf 'options=%s\nequations=%s\nenvironment=%s|%s\n' "$options" "$equations" "${NATCOMP_OPTIONS-}" \
    "${NATCOMP_EQUATIONS-}"
  local stamp=()
  [ -f "$lib.stamp" ] && stamp=("$lib.stamp")
  stat -L -c '%n %s %Y %i' "$natc" "$natclib" "$lib" "${stamp[@]}" "$here/run-native.sh" "$here/native-link.py" 2>&1
}

# Assembles the library's files below ASMDIR like `assemble`, each once
# for every set: most classes read the same under many sets, and an
# assembler file of the same path and text gives the same object, which is
# kept in the tree's libcache/objects/ under the text's checksum and path
# (one md5sum for all files; `as` only for a text not seen before).
assemble_library() {
  local asmdir=$1 log=$2 sum path o store=$cache_root/objects
  local -a sources
  objects=()
  assembler_files sources "$asmdir"
  mkdir -p "$store" || { failure="assemble cannot make $store"; return 1; }
  while read -r sum path; do
    o=$store/$sum.${path//\//.}.o
    if [ ! -f "$o" ]; then
      if ! as --32 -o "$o.$$" "$asmdir/$path" >"$log" 2>&1; then
        rm -f "$o.$$"
        failure="assemble as --32 $asmdir/$path: $(head -n 5 "$log")"
        return 1
      fi
      mv -f "$o.$$" "$o"
    fi
    objects+=("$o")
  done < <(cd "$asmdir" && md5sum -- "${sources[@]#"$asmdir/"}")
  [ ${#objects[@]} -eq ${#sources[@]} ] || { failure="assemble md5sum over $asmdir failed"; return 1; }
}

# Makes the library in a fresh directory, then puts it in place: lib.o
# (every class linked into one object), lib.index (its symbols), the
# assembler text and natc's messages; or "failed" (the step and message).
make_library() {
  local tmp=$cache.tmp.$$ failure= objects
  rm -rf "$tmp"
  mkdir -p "$tmp/asm"
  if compile "$tmp/asm" "$tmp/compile.log" " on the library under '$set_name'" "$lib"; then
    if assemble_library "$tmp/asm" "$tmp/assemble.log"; then
      if ! ld -m elf_i386 -r -o "$tmp/lib.o" "${objects[@]}" >"$tmp/ld.log" 2>&1; then
        failure="link ld -r of the library under '$set_name': $(head -n 5 "$tmp/ld.log")"
      elif ! "$python" -S "$here/native-link.py" --write-index "$tmp/lib.index" "$tmp/lib.o" 2>"$tmp/index.log"; then
        failure="link-gen $(cat "$tmp/index.log")"
      fi
    fi
  fi
  [ -n "$failure" ] && printf '%s\n' "$failure" >"$tmp/failed"
  printf '%s\n' "$key" >"$tmp/key"
  rm -rf "$cache"
  mv "$tmp" "$cache"
}

# The Python interpreter itself: a version manager's shim in front of it
# can cost seconds a call, so it is asked once per tree where the
# interpreter is (NATIVE_PYTHON names one instead).
python=${NATIVE_PYTHON:-}
if [ -z "$python" ]; then
  [ -f "$cache_root/python" ] && read -r python <"$cache_root/python"
  if [ ! -x "$python" ]; then
    python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null)
    [ -x "$python" ] || step_failed setup "no python3"
    printf '%s\n' "$python" >"$cache_root/python.$$" && mv "$cache_root/python.$$" "$cache_root/python"
  fi
fi

key=$(library_key)
cached_key() {
  local cached=
  [ -f "$cache/key" ] && IFS= read -r -d '' cached <"$cache/key"
  [ "$cached" = "$key"$'\n' ]
}
# The lock: exclusive while the library is checked and made, shared while
# a program links against it (most runs find the library made: one flock).
exec 9>"$cache.lock"
ready=false
flock -s 9
if cached_key; then
  ready=true
else
  for _ in 1 2 3; do
    flock -x 9
    cached_key || make_library
    flock -s 9
    if cached_key; then
      ready=true
      break
    fi
  done
fi
$ready || step_failed setup "the library under '$set_name' keeps changing in $cache"
if [ -f "$cache/failed" ]; then
  read -r failed_step failed_message <"$cache/failed"
  step_failed "$failed_step" "$failed_message$(tail -n +2 "$cache/failed" | sed 's/^/ /' | tr -d '\n')"
fi
$library_only && exit 0

# ---------------------------------------------------------------------------
# The program

if [ -n "${NATIVE_WORK:-}" ]; then
  work=$NATIVE_WORK
  [ -e "$work" ] && rm -rf "$work"
  mkdir -p "$work/asm" "$work/obj" || step_failed setup "cannot make $work"
else
  # A fresh directory of this process (mkdir without -p fails on one that
  # is there already).
  work=${TMPDIR:-/tmp}/run-native.$$.$SRANDOM
  mkdir -m 700 "$work" "$work/asm" "$work/obj" || step_failed setup "cannot make $work"
  trap 'rm -rf "$work"' EXIT
fi
absolute work
absolute classdir

# compile
failure=
# shellcheck disable=SC2086
compile "$work/asm" "$work/compile.log" "" -cp "$lib" ${NATC_OPTIONS:-} "$classdir" ||
  step_failed "${failure%% *}" "${failure#* }"

# assemble
assemble "$work/asm" "$work/obj" "$work/assemble.log" || step_failed "${failure%% *}" "${failure#* }"

# link-gen
if ! "$python" -S "$here/native-link.py" --main "$mainclass" --index "$cache/lib.index" "${objects[@]}" \
  >"$work/link.s" 2>"$work/link-gen.log"; then
  step_failed link-gen "$(cat "$work/link-gen.log")"
fi
if ! as --32 -o "$work/link.o" "$work/link.s" >"$work/link-gen.log" 2>&1; then
  step_failed link-gen "as --32 link.s: $(head -n 5 "$work/link-gen.log")"
fi

# link (with gold when there is one: several times faster than ld.bfd,
# which loads every linker plugin it finds)
linker=()
command -v ld.gold >/dev/null && linker=(-fuse-ld=gold)
if ! gcc -m32 -static "${linker[@]}" -o "$work/program" "${objects[@]}" "$work/link.o" "$cache/lib.o" "$runtime" -lm \
  >"$work/link.log" 2>&1; then
  step_failed link "$(head -n 10 "$work/link.log")"
fi
exec 9>&-
[ "${NATIVE_BUILD_ONLY:-0}" = 1 ] && exit 0

# run
timeout "${NATIVE_TIMEOUT:-60}" qemu-i386 "$work/program" "$@"
