#!/usr/bin/env python3
"""Whole-compile benchmark of natc (run by `make bench`; not a test).

    tools/compile-bench.py corpus --ecj ECJ --lib LIBCLASSES --root SRC --out DIR
                                  [--seeds A-B] [--copies N]
    tools/compile-bench.py run --natc NATC --lib LIBCLASSES --corpus DIR
                               [--copies 1,4] [--jdk both|yes|no] [--keep DIR]

`corpus` builds the corpus from sources of the tree SRC: the programs of
tests/native/programs, the reduced programs of tests/random/findings and
the small programs that tools/randjava/gen.py makes for the seeds A-B
(default 1-40, `--small`: its larger programs do not all compile yet), each program in a package of its own (their classes share names),
compiled by `ecj -1.4` against the library of the tests (LIBCLASSES) into
DIR/copyK for each copy K of N (default 4).  Copy K puts every program
into the package cK.<group><program>, so that the copies can be handed over
together; the library of the tests itself (java.lang and the rest) cannot
be renamed and is handed over once, alongside every copy.

`run` compiles, with natc and its default options (object files into a
scratch folder), the library of the tests and the first copy, then the
library and the first four copies, with the JDK's classes described as
natc does by default and with --no-jdk, and prints per run the classes
handed over, their bytecode bytes (the code of every method), the
processor time of natc (user + system, its children included), the
bytecode bytes per processor second and natc's peak memory (maximum
resident set).
"""
import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def _load_native_bench():
    """tools/native-bench.py as a module (its name is no identifier)."""
    spec = importlib.util.spec_from_file_location("native_bench", os.path.join(HERE, "native-bench.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


NATIVE_BENCH = _load_native_bench()


def code_bytes(path):
    """The bytes of bytecode of every method of a class file."""
    return sum(NATIVE_BENCH.code_lengths(path).values())


def class_files(folder):
    for base, _, names in os.walk(folder):
        for n in sorted(names):
            if n.endswith(".class"):
                yield os.path.join(base, n)


def make_corpus(a):
    first, last = (int(x) for x in a.seeds.split("-"))
    programs = []  # (group, name, text)
    for group, folder in (("np", "tests/native/programs"), ("rf", "tests/random/findings")):
        d = os.path.join(a.root, folder)
        for n in sorted(os.listdir(d)):
            if n.endswith(".java"):
                programs.append((group, n[:-5], open(os.path.join(d, n)).read()))
    gen = os.path.join(a.root, "tools", "randjava", "gen.py")
    for seed in range(first, last + 1):
        text = subprocess.run([sys.executable, gen, str(seed), "--small"], check=True, capture_output=True,
                              text=True).stdout
        programs.append(("rg%d" % seed, "Main", text))
    for group, name, text in programs:
        if re.search(r"^\s*package\s", text, re.M):
            sys.exit("compile-bench: %s.java has a package already" % name)
    shutil.rmtree(a.out, ignore_errors=True)
    sources = []
    for k in range(1, a.copies + 1):
        for group, name, text in programs:
            package = "c%d.%s%s" % (k, group, name)
            d = os.path.join(a.out, "src", *package.split("."))
            os.makedirs(d, exist_ok=True)
            path = os.path.join(d, name + ".java")
            with open(path, "w") as f:
                f.write("package %s;\n%s" % (package, text))
            sources.append(path)
    classes = os.path.join(a.out, "classes")
    os.makedirs(classes)
    subprocess.run([a.ecj, "-1.4", "-nowarn", "-bootclasspath", a.lib, "-d", classes] + sources, check=True)
    for k in range(1, a.copies + 1):
        # natc hands over every class file below the folder it is given.
        os.rename(os.path.join(classes, "c%d" % k), os.path.join(a.out, "copy%d" % k))
    os.rmdir(classes)
    shutil.rmtree(os.path.join(a.out, "src"))
    n = sum(1 for _ in class_files(os.path.join(a.out, "copy1")))
    print("compile-bench: %d programs, %d classes a copy, %d copies in %s" % (len(programs), n, a.copies, a.out))


def measure(cmd, cwd):
    """(exit status, user + system seconds, peak resident KB, wall seconds, standard error)."""
    err = tempfile.TemporaryFile()
    start = time.monotonic()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=err)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    err.seek(0)
    return p.returncode, ru.ru_utime + ru.ru_stime, ru.ru_maxrss, wall, err.read().decode("utf-8", "replace")


def run(a):
    a.natc, a.lib, a.corpus = (os.path.abspath(x) for x in (a.natc, a.lib, a.corpus))
    copies = [int(c) for c in a.copies.split(",")]
    folders = [os.path.join(a.corpus, "copy%d" % k) for k in range(1, max(copies) + 1)]
    for f in folders:
        if not os.path.isdir(f):
            sys.exit("compile-bench: %s is missing (the corpus has fewer copies)" % f)
    sizes = {}
    for f in [a.lib] + folders:
        files = list(class_files(f))
        sizes[f] = (len(files), sum(code_bytes(p) for p in files))
    modes = {"both": (True, False), "yes": (True,), "no": (False,)}[a.jdk]
    failed = False
    for jdk in modes:
        for n in copies:
            given = [a.lib] + folders[:n]
            classes = sum(sizes[f][0] for f in given)
            nbytes = sum(sizes[f][1] for f in given)
            work = tempfile.mkdtemp(prefix="compile-bench-", dir=a.keep)
            cmd = [a.natc, "-o", work] + ([] if jdk else ["--no-jdk"]) + given
            status, cpu, rss, wall, err = measure(cmd, work)
            shutil.rmtree(work, ignore_errors=True)
            what = "%d cop%s, %s" % (n, "y" if n == 1 else "ies", "JDK described" if jdk else "--no-jdk")
            if status != 0:
                failed = True
                print("whole compile, %s: natc failed (exit %d):\n%s" % (what, status, err[-2000:]))
                continue
            print("whole compile, %-26s %4d classes, %7d bytecode bytes: %6.2f s CPU (%.2f s wall), "
                  "%6.1f KB/CPU s, peak %5.0f MB" % (what + ":", classes, nbytes, cpu, wall,
                                                     nbytes / 1024.0 / cpu, rss / 1024.0))
            sys.stdout.flush()
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="what", required=True)
    c = sub.add_parser("corpus")
    c.add_argument("--ecj", required=True)
    c.add_argument("--lib", required=True)
    c.add_argument("--root", required=True)
    c.add_argument("--out", required=True)
    c.add_argument("--seeds", default="1-40")
    c.add_argument("--copies", type=int, default=4)
    r = sub.add_parser("run")
    r.add_argument("--natc", required=True)
    r.add_argument("--lib", required=True)
    r.add_argument("--corpus", required=True)
    r.add_argument("--copies", default="1,4")
    r.add_argument("--jdk", default="both", choices=("both", "yes", "no"))
    r.add_argument("--keep", help="where the scratch folders go (default the system's)")
    a = ap.parse_args()
    if a.what == "corpus":
        make_corpus(a)
        return 0
    return run(a)


if __name__ == "__main__":
    sys.exit(main())
