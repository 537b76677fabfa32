#!/usr/bin/env python3
"""Writes the one assembler file a compiled program needs besides natcomp's
own files and the stand-in run time (test infrastructure: see
tools/run-native.sh).

    tools/native-link.py [--main CLASS] [--index FILE]... [OBJECTS...] > link.s
    tools/native-link.py --write-index FILE OBJECTS...

From the global symbols of the assembled class files (read with `readelf`
in one call; `nm` loads the linker plugins for every call and costs far
more) and of the indexes given (the symbols of objects read before, such
as the library's, which run-native.sh compiles once per option set), it
makes:
  - the type-descriptor numbers: every TDINDEX.<x> the files leave
    undefined gets a number (.set), and nat_td_table gives, by number, the
    descriptor it stands for (0 none); every class descriptor the files
    define is numbered, referenced or not;
  - the array descriptor symbols: TDINDEX.<$...$x> names an array type of as
    many levels as there are "$" (the "[" of the binary form) over the
    descriptor x; a small record (kind 5, levels, element descriptor)
    stands for it;
  - the classes to register (nat_classes): every class descriptor defined;
  - the module initialisers (nat_inits): every _0<class>_begin defined;
  - with --main, the main class's descriptor (nat_main_class), its
    main(String[]) (nat_main_method) and the program's entry `main`, which
    goes to the run time's start (nat_start: the environment block, the
    classes registered, main called through a thunk that restores ESP).
    Without --main the file has no entry (a test's own main starts).

With --write-index it only writes the symbols of OBJECTS to FILE, one a
line: "D name" for a symbol they define, "U name" for one they leave
undefined.

Errors (exit status 1, a message on standard error): a type-descriptor
number of a class no file describes, no main(String[]) in the main class,
an object file readelf cannot read, an index that cannot be read.
"""
import argparse
import re
import subprocess
import sys

DESCRIPTOR = re.compile(r"^_1[A-Za-z0-9_$]+$")
INITIALISER = re.compile(r"^_0[A-Za-z0-9_$]+_begin$")


def escaped(name):
    """A class name in the escaped form of external names."""
    out = []
    for c in name.replace(".", "/"):
        out.append("_1" if c == "_" else "_" if c == "/" else c)
    return "".join(out)


def fail(message):
    sys.stderr.write("native-link: %s\n" % message)
    sys.exit(1)


def symbols(readelf, objects):
    """(defined, undefined) global symbol names over all objects."""
    defined, undefined = set(), set()
    if not objects:
        return defined, undefined
    r = subprocess.run([readelf, "-sW"] + objects, capture_output=True, text=True)
    if r.returncode != 0:
        fail("readelf cannot read %s: %s" % (" ".join(objects), r.stderr.strip()))
    # "   Num:    Value  Size Type    Bind   Vis      Ndx Name", under a
    # "File: ..." line for each of several objects.
    for line in r.stdout.splitlines():
        parts = line.split()
        if len(parts) < 8 or not parts[0].endswith(":") or not parts[0][:-1].isdigit():
            continue
        bind, section, name = parts[4], parts[6], parts[7]
        if bind not in ("GLOBAL", "WEAK"):
            continue
        if section == "UND":
            undefined.add(name)
        else:
            defined.add(name)
    return defined, undefined


def read_index(path, defined, undefined):
    """Adds the symbols of an index that --write-index wrote."""
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail("cannot read the index %s: %s" % (path, e.strerror))
    for number, line in enumerate(lines, 1):
        parts = line.split()
        if len(parts) != 2 or parts[0] not in ("D", "U"):
            fail("%s:%d: not an index line: %s" % (path, number, line))
        (defined if parts[0] == "D" else undefined).add(parts[1])


def main():
    p = argparse.ArgumentParser(description="the link step's generated file of a compiled program")
    p.add_argument("--main", help="the main class (dotted or with slashes)")
    p.add_argument("--readelf", default="readelf")
    p.add_argument("--index", action="append", default=[], help="symbols of objects read before")
    p.add_argument("--write-index", metavar="FILE", help="only write the symbols of OBJECTS to FILE")
    p.add_argument("objects", nargs="*")
    a = p.parse_args()
    if not a.objects and not a.index:
        p.error("no objects and no index")
    defined, undefined = symbols(a.readelf, a.objects)
    if a.write_index:
        with open(a.write_index, "w") as f:
            f.writelines("D %s\n" % d for d in sorted(defined))
            f.writelines("U %s\n" % u for u in sorted(undefined - defined))
        return
    for path in a.index:
        read_index(path, defined, undefined)
    undefined -= defined

    classes = sorted(s for s in defined if DESCRIPTOR.match(s))
    inits = sorted(s for s in defined if INITIALISER.match(s))
    tdindex = sorted(s[len("TDINDEX."):] for s in undefined if s.startswith("TDINDEX."))

    numbers = {}  # descriptor symbol or array symbol -> number
    for c in classes:
        numbers[c] = len(numbers) + 1
    arrays = []
    for t in tdindex:
        if t in numbers:
            continue
        levels = len(t) - len(t.lstrip("$"))
        element = t[levels:]
        if element not in numbers:
            fail("TDINDEX.%s: no file describes the class %s" % (t, element))
        if levels == 0:
            continue
        numbers[t] = len(numbers) + 1
        arrays.append((t, levels, element))

    out = []
    w = out.append
    w("# The link step's file of a compiled program (tools/native-link.py).")
    w("        .data")
    w("        .balign 4")
    for g in ("nat_td_count", "nat_td_table", "nat_class_count", "nat_classes", "nat_init_count", "nat_inits"):
        w("        .globl  %s" % g)
    w("nat_td_count:")
    w("        .long   %d" % (len(numbers) + 1))
    w("nat_td_table:")
    w("        .long   0")
    array_labels = {t: ".Lnat_array%d" % i for i, (t, _, _) in enumerate(arrays)}
    for name, number in sorted(numbers.items(), key=lambda kv: kv[1]):
        w("        .long   %s    # %d" % (array_labels.get(name, name), number))
    w("nat_class_count:")
    w("        .long   %d" % len(classes))
    w("nat_classes:")
    for c in classes:
        w("        .long   %s" % c)
    w("nat_init_count:")
    w("        .long   %d" % len(inits))
    w("nat_inits:")
    for i in inits:
        w("        .long   %s" % i)
    # Array descriptors: two header words, then at the reference point a
    # zero word, the kind 5, the number of levels, the element descriptor.
    for t, levels, element in arrays:
        w("        .balign 4")
        w("        .long   0, 0")
        w("%s:    # %s" % (array_labels[t], t))
        w("        .long   0")
        w("        .short  5, 0")
        w("        .long   %d" % levels)
        w("        .long   %s" % element)
    for t in tdindex:
        w("        .globl  TDINDEX.%s" % t)
        w("        .set    TDINDEX.%s, %d" % (t, numbers[t]))
    if a.main:
        cls = escaped(a.main)
        descriptor = "_1" + cls
        if descriptor not in defined:
            fail("no file describes the main class %s (%s)" % (a.main, descriptor))
        candidates = ["_3%s_main" % cls, "_3%s_main___3Ljava_lang_String_2" % cls]
        method = next((c for c in candidates if c in defined), None)
        if method is None:
            fail("the main class %s has no main(String[]) (none of %s)" % (a.main, ", ".join(candidates)))
        w("        .globl  nat_main_method, nat_main_class")
        w("nat_main_method:")
        w("        .long   %s" % method)
        w("nat_main_class:")
        w("        .long   %s" % descriptor)
        w("        .text")
        w("        .globl  main")
        w("main:")
        w("        jmp     nat_start")
    w("        .section .note.GNU-stack,\"\",@progbits")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
