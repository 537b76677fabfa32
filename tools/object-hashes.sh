#!/bin/bash
# The object files natc writes for a fixed corpus, as one line per file:
# "<sha256>  <option set>/<corpus>/<file>".  Structure and speed work must
# leave every line as it is; a change that mends wrong code changes the
# lines of the objects it mends, and the new list is committed with it.
#
#   object-hashes.sh NATC NATIVE_DIR            print the list
#   object-hashes.sh NATC NATIVE_DIR --check F  compare with the list in F:
#                                               exit 1 with the lines that
#                                               differ
#
# NATIVE_DIR is the test build's native folder: lib-classes/ (the tests'
# library) and programs/<P>/classes of every native test program.  The
# library is compiled alone (--no-jdk), each program against it.
set -u
natc=$(readlink -f "$1")
native=$(readlink -f "$2")
check=${4:-}
[ "${3:-}" = "--check" ] || check=""
[ -x "$natc" ] || { echo "object-hashes: no natc at $natc" >&2; exit 2; }
[ -d "$native/lib-classes" ] || { echo "object-hashes: no $native/lib-classes" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# hash SET NAME natc-arguments...: compiles into a fresh folder and lists
# every file written (natc's exit status as a line of its own).
hash() {
  local set=$1 name=$2
  shift 2
  local out="$work/$set/$name"
  mkdir -p "$out"
  local options=()
  [ "$set" = default ] || options=(--options="$set")
  # The object file's header names the class's source file below the
  # current directory: the binary forms are made from "/", so that the
  # list does not depend on where it is made; the assembler text (written
  # below the current directory) names the file alone.
  local from=/
  [ "$set" = GENASM+ ] && from=$out
  (cd "$from" && "$natc" "${options[@]}" --no-jdk -o "$out" "$@" >/dev/null 2>"$work/log")
  echo "status $?  $set/$name"
  (cd "$work/$set" && find "$name" -type f -print0 | sort -z | xargs -0 -r sha256sum | sed "s|  |  $set/|")
}

list() {
  local set
  for set in default GENASM+ NOOPTIMIZE+ PROCINLINE+GENSTACKALLOC+GENMULTIALLOC+; do
    hash "$set" lib "$native/lib-classes"
  done
  for dir in "$native"/programs/*/classes; do
    local p
    p=$(basename "$(dirname "$dir")")
    hash default "$p" -cp "$native/lib-classes" "$dir"
  done
}

if [ -z "$check" ]; then
  list
  exit 0
fi
list >"$work/now.txt"
if diff -u "$check" "$work/now.txt" >"$work/diff.txt"; then
  echo "object-hashes: $(wc -l <"$work/now.txt") lines as in $check"
  exit 0
fi
echo "object-hashes: the object files differ from $check:"
grep '^[-+][^-+]' "$work/diff.txt" | head -n 40
echo "(a change that mends wrong code commits the new list: tools/object-hashes.sh NATC NATIVE_DIR > $check)"
exit 1
