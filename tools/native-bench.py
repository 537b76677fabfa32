#!/usr/bin/env python3
"""Benchmark of compiled kernels (run by `make bench`; test infrastructure).

    tools/native-bench.py --build BUILD --kernels DIR [--work DIR] [--runs N]
                          [--natc NATC] [--options SET] [--only K,...]

Each kernel K of DIR is a Java program K.java and its twin in C, k.c (the
file name in lower case), computing the same checksum.  qemu-i386 emulates
both alike, so the timed figure is a ratio within one run: the kernel
compiled by natcomp (tools/run-native.sh with the tree BUILD) against the C
kernel built with `gcc -m32 -O2 -mfpmath=387` (doubles in the x87 unit, as
natcomp keeps them), both run under qemu-i386 (best of three).  The hot
method of a kernel is its method (main aside) with the most bytecode, the
function of the same name in C (main where gcc inlined it); the
instructions of its inner loop are those of the innermost loop at the
deepest nesting (the code from a backward branch's target to the branch),
counted in natcomp's object and in gcc's program alike, static
instructions.  Of several such loops the one that runs on the kernels'
data counts: a loop without a branch to a trap (the copy of a loop that
runs when its indexes are known to stay in range) before one with such
branches, then the largest.  A pass through a loop whose counter steps by
two, indexing with the counter, runs two iterations: the report then gives
the pass's instructions over 2.
Per method of the kernel it reports the bytecode bytes (from the class
file), natcomp's x86 bytes and static instruction count (objdump -d), the
x86 bytes per bytecode byte, and, as a reference figure only, the size of
the "main code" of HotSpot C1's x86-64 code for the method (java -Xcomp
-XX:TieredStopAtLevel=1 ... -XX:CompileCommand=print).  Where natcomp
cannot compile or run a kernel yet, the report names the failing step.
--natc names another natc (the plain tree's, several times faster than the
sanitized one BUILD may hold), --options an option set as
tools/run-native.sh -O takes it (the kernels and the library get it),
--only the kernels to run (names separated by ",").
The programs of a kernel are timed in turns (natcomp's, then gcc's, and
so on for each run), so that a change of the machine's load falls on
each alike.  --against names a second natc (the compiler before a
change): the kernel is compiled by it too (with the same option set) and
its program timed in the same turns, and the report gives its time, its
ratio to gcc's and its inner loop beside natcomp's.
"""
import argparse
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def code_lengths(path):
    """{method name + descriptor: code length} of a class file."""
    data = open(path, "rb").read()
    pos = 10
    count = struct.unpack(">H", data[8:10])[0]
    pool = [None] * count
    i = 1
    while i < count:
        tag = data[pos]
        if tag == 1:
            n = struct.unpack(">H", data[pos + 1:pos + 3])[0]
            pool[i] = data[pos + 3:pos + 3 + n].decode("utf-8", "replace")
            pos += 3 + n
        elif tag in (3, 4, 9, 10, 11, 12, 17, 18):
            pos += 5
        elif tag in (5, 6):
            pos += 9
            i += 1
        elif tag in (7, 8, 16, 19, 20):
            pos += 3
        elif tag == 15:
            pos += 4
        else:
            raise ValueError("constant pool tag %d in %s" % (tag, path))
        i += 1
    pos += 6
    interfaces = struct.unpack(">H", data[pos:pos + 2])[0]
    pos += 2 + 2 * interfaces

    def members(pos, want_code):
        n = struct.unpack(">H", data[pos:pos + 2])[0]
        pos += 2
        out = {}
        for _ in range(n):
            _, name, desc, attrs = struct.unpack(">HHHH", data[pos:pos + 8])
            pos += 8
            for _ in range(attrs):
                aname, alen = struct.unpack(">HI", data[pos:pos + 6])
                if want_code and pool[aname] == "Code":
                    out[pool[name] + pool[desc]] = struct.unpack(">I", data[pos + 10:pos + 14])[0]
                pos += 6 + alen
        return pos, out

    pos, _ = members(pos, False)
    _, methods = members(pos, True)
    return methods


def best_times(cmds, expected, runs):
    """The least processor time (user and system) of the runs of each
    command, or the problem as text: [(time, problem)] in the order of
    cmds.  The commands run in turns, one run of each per round; a command
    whose output is wrong runs no more."""
    best = [None] * len(cmds)
    problems = [None] * len(cmds)
    for _ in range(runs):
        for i, cmd in enumerate(cmds):
            if problems[i] is not None:
                continue
            # The runs are this script's only children while they run: what
            # the children's times grew by is the run's.
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            r = run(cmd, timeout=600)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            elapsed = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
            if r.returncode != 0 or r.stdout != expected:
                problems[i] = "output %r, status %d (expected %r)" % (r.stdout[:80], r.returncode, expected)
                best[i] = None
                continue
            best[i] = elapsed if best[i] is None else min(best[i], elapsed)
    return list(zip(best, problems))


def c1_sizes(classes, kernel, methods):
    """{method name: C1 main code bytes} of the kernel's methods."""
    cmd = ["java", "-Xcomp", "-XX:TieredStopAtLevel=1", "-XX:+UnlockDiagnosticVMOptions",
           "-XX:CompileCommand=quiet"]
    for m in methods:
        cmd += ["-XX:CompileCommand=print,%s.%s" % (kernel, m), "-XX:CompileCommand=dontinline,%s.%s" % (kernel, m)]
    r = run(cmd + ["-cp", classes, kernel], timeout=600)
    sizes, current = {}, None
    for line in r.stdout.splitlines():
        m = re.match(r"Compiled method \(c1\).*\s%s::(\S+) \(" % re.escape(kernel), line)
        if m:
            current = m.group(1)
        m = re.match(r"\s*main code\s+\[.*\]\s*=\s*(\d+)", line)
        if m and current is not None:
            sizes[current] = int(m.group(1))
            current = None
    return sizes


def x86_sizes(obj):
    """{symbol: (bytes, instructions)} of the global code symbols of an
    object file; the code's local labels (L0, L1, ...) do not split them."""
    syms = []
    for line in run(["nm", "-n", obj]).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] == "T":
            syms.append((int(parts[0], 16), parts[2]))
    end = 0
    for line in run(["size", "-A", obj]).stdout.splitlines():
        parts = line.split()
        if parts and parts[0] == ".text":
            end = int(parts[1])
    addresses = []
    for line in run(["objdump", "-d", "--no-show-raw-insn", obj]).stdout.splitlines():
        m = re.match(r"^\s+([0-9a-f]+):\s+\S", line)
        if m:
            addresses.append(int(m.group(1), 16))
    out = {}
    for i, (addr, name) in enumerate(syms):
        nxt = syms[i + 1][0] if i + 1 < len(syms) else end
        out[name] = (nxt - addr, sum(1 for a in addresses if addr <= a < nxt))
    return out


def disassembly(path):
    """[(symbol, [(address, mnemonic, target or None, operands)])] of
    objdump -d; the code's local labels (L0, L1, ...) and trap labels do
    not split a function."""
    functions = []
    for line in run(["objdump", "-d", "--no-show-raw-insn", "-m", "i386", path]).stdout.splitlines():
        m = re.match(r"^[0-9a-f]+ <([^>]+)>:$", line)
        if m:
            # natcomp's local labels (L0, L1, ...) and the labels of its
            # traps continue the function.
            if not ((re.match(r"L\d+$", m.group(1)) or "_TRAP_" in m.group(1)) and functions):
                functions.append((m.group(1), []))
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if m and functions:
            target = re.match(r"([0-9a-f]+)\b", m.group(3)) if m.group(2).startswith(("j", "loop")) else None
            functions[-1][1].append((int(m.group(1), 16), m.group(2), int(target.group(1), 16) if target else None,
                                     m.group(3)))
    return functions


def steps_by_two(body):
    """Whether a loop's body (its instructions, the backward branch last)
    adds 2 to a register near its end that it also indexes with."""
    for _, mnemonic, _, operands in body[-5:-1]:
        m = re.match(r"add[lw]?\s+\$0x2,%(\w+)$", mnemonic + " " + operands)
        if m and any(re.search(r"\(%?\w*,%" + m.group(1) + r",\d\)", o) for _, _, _, o in body):
            return True
    return False


def inner_loop_instructions(code):
    """The static instructions of one iteration of the deepest innermost
    loop of a function's code that runs on the kernels' data (None without
    a loop); a float when a pass runs two iterations."""
    loops = [(t, a) for a, _, t, _ in code if t is not None and t <= a and t >= code[0][0]]
    if not loops:
        return None
    innermost = [l for l in loops if not any(o != l and l[0] <= o[0] and o[1] <= l[1] for o in loops)]
    depth = lambda l: sum(1 for o in loops if o[0] <= l[0] and l[1] <= o[1])
    body = lambda l: [i for i in code if l[0] <= i[0] <= l[1]]
    # The targets of branches to natcomp's traps (named by their labels).
    traps = {t for _, _, t, operands in code if t is not None and "_TRAP_" in operands}
    checked = lambda l: any(t in traps for _, _, t, _ in body(l))
    best = max(innermost, key=lambda l: (depth(l), not checked(l), len(body(l))))
    n = len(body(best))
    return n / 2 if steps_by_two(body(best)) else n


def hot_loop(path, pattern):
    """inner_loop_instructions of the first function whose name matches."""
    for name, code in disassembly(path):
        if re.match(pattern, name) and code:
            return inner_loop_instructions(code)
    return None


def loop_figure(n):
    return "-" if n is None else ("%g" % n)


def escaped(name):
    return name.replace("_", "_1").replace("/", "_").replace(".", "_")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--kernels", required=True)
    p.add_argument("--work")
    p.add_argument("--runs", type=int, default=3, help="runs of each program, the least time counts")
    p.add_argument("--natc", help="the natc to compile with (default BUILD's)")
    p.add_argument("--options", default="", help="the option set of the natcomp programs")
    p.add_argument("--only", default="", help="the kernels to run, separated by ','")
    p.add_argument("--against", help="a second natc whose programs are timed in the same turns")
    a = p.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="native-bench.")
    lib = os.path.join(a.build, "native", "lib-classes")
    for tool in ("ecj", "java", "gcc", "qemu-i386", "objdump", "nm"):
        if shutil.which(tool) is None:
            print("native kernels: %s is missing" % tool)
            return 0
    if not os.path.isdir(lib):
        print("native kernels: the library of the tests is not built (%s)" % lib)
        return 0
    kernels = sorted(f[:-5] for f in os.listdir(a.kernels) if f.endswith(".java"))
    if a.only:
        wanted = set(a.only.split(","))
        unknown = wanted - set(kernels)
        if unknown:
            print("native kernels: no kernel named %s" % ", ".join(sorted(unknown)))
            return 1
        kernels = [k for k in kernels if k in wanted]
    natc_args = (["-n", a.natc] if a.natc else []) + (["-O", a.options] if a.options else [])
    rows, methods_report = [], []
    for k in kernels:
        kdir = os.path.join(work, k)
        classes = os.path.join(kdir, "classes")
        os.makedirs(classes, exist_ok=True)
        r = run(["ecj", "-1.4", "-nowarn", "-bootclasspath", lib, "-d", classes, os.path.join(a.kernels, k + ".java")])
        if r.returncode != 0:
            rows.append((k, None, None, "ecj: " + r.stdout + r.stderr, "-", None, None, None, None, None))
            continue
        expected = run(["java", "-cp", classes, k], timeout=600).stdout
        cexe = os.path.join(kdir, "c-kernel")
        r = run(["gcc", "-m32", "-O2", "-mfpmath=387", "-static", "-o", cexe, os.path.join(a.kernels, k.lower() + ".c"),
                 "-lm"])
        cproblem = "gcc: " + r.stderr if r.returncode != 0 else None

        def compiled(natc, folder):
            """The kernel compiled by natc (None: BUILD's) into folder: None,
            or the problem as text."""
            args = (["-n", natc] if natc else []) + (["-O", a.options] if a.options else [])
            env = dict(os.environ, NATIVE_WORK=folder)
            r = run([os.path.join(HERE, "run-native.sh"), "-b", a.build] + args + [classes, k], env=env, timeout=1800)
            if r.returncode != 125:
                return None
            return r.stderr.strip().splitlines()[0] if r.stderr.strip() else "run-native failed"

        native = os.path.join(kdir, "native")
        nproblem = compiled(a.natc, native)
        against = os.path.join(kdir, "against")
        aproblem = compiled(a.against, against) if a.against else "not asked for"
        cmds = [["qemu-i386", os.path.join(native, "program")], ["qemu-i386", os.path.join(against, "program")],
                ["qemu-i386", cexe]]
        wanted = [nproblem is None, aproblem is None, cproblem is None]
        timed = iter(best_times([c for c, w in zip(cmds, wanted) if w], expected, a.runs))
        (ntime, nrun), (atime, arun), (ctime, crun) = [next(timed) if w else (None, None) for w in wanted]
        nproblem, aproblem, cproblem = nproblem or nrun, aproblem or arun, cproblem or crun
        bytecode = code_lengths(os.path.join(classes, k + ".class"))
        names = sorted({m.split("(")[0] for m in bytecode if not m.startswith("<")})
        c1 = c1_sizes(classes, k, names)
        objdir = os.path.join(native, "obj")
        objs = [f for f in os.listdir(objdir) if f.split(".")[0] == k] if os.path.isdir(objdir) else []
        x86 = x86_sizes(os.path.join(objdir, objs[0])) if objs else {}
        hot = max((m for m in bytecode if not m.startswith("<") and not m.startswith("main(")),
                  key=lambda m: bytecode[m], default=None)
        hot_name = hot.split("(")[0] if hot else "main"
        sym_pattern = r"_[0-3]%s_%s(__|$)" % (re.escape(escaped(k)), re.escape(hot_name))
        nloop = hot_loop(os.path.join(objdir, objs[0]), sym_pattern) if objs else None
        aloop = None
        if a.against:
            aobjdir = os.path.join(against, "obj")
            aobjs = [f for f in os.listdir(aobjdir) if f.split(".")[0] == k] if os.path.isdir(aobjdir) else []
            aloop = hot_loop(os.path.join(aobjdir, aobjs[0]), sym_pattern) if aobjs else None
        cloop = None
        if os.path.exists(cexe):
            cloop = hot_loop(cexe, r"%s(\.\w+)*$" % re.escape(hot_name))
            if cloop is None:
                cloop = hot_loop(cexe, r"main$")
        hot_sym = next((s for s in x86 if re.match(sym_pattern, s)), None)
        per_byte = x86[hot_sym][0] / bytecode[hot] if hot_sym and hot else None
        problem = nproblem or cproblem or (("against: " + aproblem) if a.against and aproblem else None)
        rows.append((k, ntime, ctime, problem, hot_name, nloop, cloop, per_byte, atime, aloop))
        for m, length in sorted(bytecode.items()):
            name = m.split("(")[0]
            sym = next((s for s in x86 if re.match(r"_[0-3]%s_%s(__|$)" % (re.escape(escaped(k)),
                                                                           re.escape("init" if name == "<init>" else name)), s)), None)
            size, count = x86.get(sym, (None, None))
            methods_report.append((k + "." + m, length, size, count, c1.get(name)))
    print("== native kernels: natcomp against gcc -m32 -O2, both under qemu-i386 (least processor time of %d runs)" % a.runs)
    if a.options:
        print("natcomp's option set: %s" % a.options)
    print("%-12s %10s %10s %6s  %-10s %12s %10s %9s" % ("kernel", "natcomp s", "gcc -O2 s", "ratio", "hot method",
                                                         "loop natcomp", "loop gcc", "x86/byte") +
          ("  %10s %6s %12s" % ("against s", "ratio", "loop against") if a.against else ""))
    for k, n, c, problem, hot_name, nloop, cloop, per_byte, at, aloop in rows:
        ratio = "%.2f" % (n / c) if n and c else "-"
        line = "%-12s %10s %10s %6s  %-10s %12s %10s %9s" % (
            k, "%.3f" % n if n else "-", "%.3f" % c if c else "-", ratio, hot_name,
            loop_figure(nloop), loop_figure(cloop), "%.1f" % per_byte if per_byte else "-")
        if a.against:
            line += "  %10s %6s %12s" % ("%.3f" % at if at else "-", "%.2f" % (at / c) if at and c else "-",
                                         loop_figure(aloop))
        print(line + ("   (" + problem + ")" if problem else ""))
    print("(loop: static instructions of one iteration of the hot method's inner loop; x86/byte: natcomp's code"
          " bytes of the hot method per bytecode byte)")
    print("%-40s %9s %10s %7s %10s %10s" % ("method", "bytecode", "x86 bytes", "instr", "x86/byte", "C1 bytes"))
    for m, length, size, count, c1 in methods_report:
        print("%-40s %9d %10s %7s %10s %10s" % (m, length, size if size is not None else "-",
                                               count if count is not None else "-",
                                               "%.1f" % (size / length) if size else "-", c1 if c1 else "-"))
    if a.work is None:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
