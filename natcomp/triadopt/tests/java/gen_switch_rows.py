#!/usr/bin/python3
"""Writes SwitchRows.java from switches.txt: one Java switch per line of the
table and a main that prints "<name> <selector> <target>" for selectors
around every label and at the extremes of int."""
import sys

MIN, MAX = -2**31, 2**31 - 1


def value(tok):
    for name, base in (("MIN", MIN), ("MAX", MAX)):
        if tok.startswith(name):
            return base + int(tok[len(name):] or "0")
    return int(tok)


def labels(tokens):
    out, i = [], 0
    while i < len(tokens):
        if tokens[i] == "@seq":
            start, count, stride = (int(t) for t in tokens[i + 1:i + 4])
            out += [(start + k * stride, start + k * stride) for k in range(count)]
            i += 4
        elif ".." in tokens[i]:
            lo, hi = tokens[i].split("..")
            out.append((value(lo), value(hi)))
            i += 1
        else:
            out.append((value(tokens[i]), value(tokens[i])))
            i += 1
    return out


def selectors(ranges):
    xs = {MIN, MIN + 1, -1, 0, 1, MAX - 1, MAX}
    for lo, hi in ranges:
        for b in (lo, hi):
            xs.update(x for x in range(b - 2, b + 3) if MIN <= x <= MAX)
    return sorted(xs)


def lit(x):
    return "Integer.MIN_VALUE" if x == MIN else str(x)


def main(table, out):
    lines = []
    for line in open(table):
        line = line.split("#")[0].split()
        if line:
            lines.append((line[0], labels(line[1:])))
    w = ["// Generated from switches.txt by gen_switch_rows.py.", "public class SwitchRows {"]
    for name, ranges in lines:
        w.append("  static int s_%s(int x) {" % name)
        w.append("    switch (x) {")
        for k, (lo, hi) in enumerate(ranges):
            w.append("      " + " ".join("case %s:" % lit(x) for x in range(lo, hi + 1)) + " return %d;" % k)
        w.append("      default: return -1;")
        w.append("    }")
        w.append("  }")
        w.append("  static void rows_%s() {" % name)
        w.append("    int[] xs = {%s};" % ", ".join(lit(x) for x in selectors(ranges)))
        w.append('    for (int i = 0; i < xs.length; i++) System.out.println("%s " + xs[i] + " " + s_%s(xs[i]));'
                 % (name, name))
        w.append("  }")
    w.append("  public static void main(String[] args) {")
    w += ["    rows_%s();" % name for name, _ in lines]
    w.append("  }")
    w.append("}")
    open(out, "w").write("\n".join(w) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
