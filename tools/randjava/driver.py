#!/usr/bin/env python3
"""Runs generated programs under java and under natcomp with every option
set, and compares their output and exit status.

    driver.py [-b BUILD] [-j JOBS] (--seeds A-B | --seconds S | --programs DIR) [options]

Each seed's program (gen.py) is compiled by ecj -1.4 against the library of
the tests and run by java (tools/randjava/Oracle.java keeps one JVM per
job), then compiled and run by tools/run-native.sh under each option set.
With --programs, the programs of DIR run instead (each DIR/Name.java with
its main class Name: the reduced programs of findings; each also runs
under the set its header says it was found under).  A program that ecj
does not compile, that java ends with another status than 0, or a class
of which java's verifier refuses (the oracle links every class, used or
not), is a wrong program, never a difference.  A difference is a
failing step of natcomp's pipeline, a crash, a timeout, another exit
status or other output; under a set that switches Java's checks off,
which generated programs rely on, only a failing step (README.md).  With --reduce, the program of each difference is
reduced (reduce.py) while the same difference (same option set, same kind)
stays, and written to the folder of findings with a header that says where
it came from and what java and natcomp printed.

With --expected FILE (lines "<seed or program> <set> [<kind>] <reason>",
the set "default", an option set such as "NOOPTIMIZE+", or "*" for every
set), the run fails on a difference the file does not list,
on one of another kind than listed and on a listed one that no longer
shows, so that a mended fault is noticed.  Exit status: 0 when nothing
unexpected happened, 1 otherwise, 77 when a tool is missing (1 under CI).
"""

import argparse
import os
import random
import re
import shutil
import signal
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import gen
import harness
import jast
import reduce
from harness import OPTION_SETS, difference, first_difference, set_name, set_of

TAGS = {'': 'Default', 'NOOPTIMIZE+': 'Noopt', 'SPACE+': 'Space', 'GENSTACKALLOC+': 'Stack',
        'PROCINLINE+': 'Inline', 'GENMULTIALLOC+': 'Multi', 'PROCINLINE+GENSTACKALLOC+GENMULTIALLOC+': 'Combo'}
# Which difference of a seed to reduce first: the fewer passes the set
# runs, the nearer the fault is to the code generator.
REDUCE_ORDER = ['NOOPTIMIZE+', '', 'SPACE+', 'GENSTACKALLOC+', 'PROCINLINE+', 'GENMULTIALLOC+',
                'PROCINLINE+GENSTACKALLOC+GENMULTIALLOC+']


class Run:
    def __init__(self, args):
        self.a = args
        self.h = harness.Harness(args.build, java_timeout=args.java_timeout, native_timeout=args.native_timeout,
                                 plain_natc=args.plain_natc)
        self.features = gen.parse_features(args.features)
        if args.sets == 'all':
            self.sets = harness.matrix_sets()
        else:
            self.sets = [set_of(s) for s in args.sets.split(',')] if args.sets else OPTION_SETS
        self.work = os.path.abspath(args.work or os.path.join(args.build, 'randjava', 'work'))
        self.lock = threading.Lock()
        self.programs = 0
        self.native_runs = 0
        self.diffs = {}          # (seed or program, set) -> kind
        self.details = {}        # (seed or program, set) -> what differed
        self.gen_errors = {}     # seed or program -> what went wrong before natcomp
        self.reduced = found(args.findings)   # (set, kind) -> programs reduced
        self.findings = []

    def say(self, msg):
        with self.lock:
            print(msg, flush=True)

    # ------------------------------------------------------------ one seed

    def program(self, seed, main='Main'):
        return gen.generate(seed, self.features, main, self.a.small)

    def check(self, item):
        """Runs one seed (or one program, a path of a .java file) under java
        and every option set: (item, {set: kind} of its differences, java's
        outcome).  A program is named by its file: its main class."""
        if isinstance(item, int):
            seed, main = item, 'Main'
            d = os.path.join(self.work, 'seed-%d' % seed)
            text = jast.text(self.program(seed))
        else:
            main = os.path.splitext(os.path.basename(item))[0]
            seed = main
            d = os.path.join(self.work, 'program-' + main)
            with open(item) as f:
                text = f.read()
        if os.path.exists(d):
            shutil.rmtree(d)
        os.makedirs(d)
        with open(os.path.join(d, main + '.java'), 'w') as f:
            f.write(text)
        err, java = self.h.oracle(d, main)
        with self.lock:
            self.programs += 1
        if err is not None or java.status != 0:
            why = err if err is not None and err.startswith(harness.INVALID) else \
                'ecj: ' + err.strip().split('\n')[-1] if err is not None else \
                'java status %d: %s' % (java.status, java.err.strip()[-300:])
            with self.lock:
                self.gen_errors[seed] = why
            self.say('%s: the program is wrong: %s (kept in %s)' % (label(seed), why, d))
            return seed, None, None
        diffs = {}
        for s in self.sets_of(item, text):
            if self.a.compile_only:
                kind = self.h.natc(os.path.join(d, 'cls'), s, os.path.join(d, 'asm-' + set_name(s)))
                ours = harness.Outcome(125, '', kind or '', kind)
            else:
                ours = self.h.native(os.path.join(d, 'cls'), main, s)
                kind = difference(java, ours)
            with self.lock:
                self.native_runs += 1
            if kind:
                diffs[s] = (kind, ours)
        if diffs:
            with self.lock:
                for s, (kind, o) in diffs.items():
                    self.diffs[(seed, set_name(s))] = kind
                    self.details[(seed, set_name(s))] = self.detail(java, o, kind).strip(' ()')
            groups = {}
            for s, (k, o) in diffs.items():
                groups.setdefault('%s%s' % (k, self.detail(java, o, k)), []).append(set_name(s))
            self.say('%s: %s' % (label(seed), '; '.join(
                '%s under %s' % (what, 'every set' if len(sets) == len(self.sets) > 1 else ', '.join(sets))
                for what, sets in groups.items())))
        else:
            shutil.rmtree(d)
        return seed, {s: k for s, (k, _) in diffs.items()}, java

    def sets_of(self, item, text):
        """The sets an item runs under: those of the run and, for a reduced
        program, the set its header says it was found under."""
        out = list(self.sets)
        if not isinstance(item, int):
            m = re.search(r'option set (\S+)\.\n', text[:2000])
            if m and set_of(m.group(1)) not in out:
                out.append(set_of(m.group(1)))
        return out

    @staticmethod
    def detail(java, ours, kind):
        if kind == 'output':
            fd = first_difference(java.out, ours.out)
            return ' (line %d: java "%s", natcomp "%s")' % fd if fd else ''
        if ours.step:
            msg = step_message(ours)
            return '' if msg == kind else ' (%s)' % msg[-200:]
        if kind in ('crash', 'timeout') or kind.startswith('status'):
            return ' (status %d%s)' % (ours.status, ', after %d lines' % ours.out.count('\n'))
        return ''

    # ------------------------------------------------------------ reducing

    def reduce(self, seed, optset, kind):
        a = self.a
        sig = (optset, kind)
        if a.seconds and time.time() >= self.deadline:
            return
        with self.lock:
            if self.reduced.get(sig, 0) >= a.max_per_kind:
                return
            self.reduced[sig] = self.reduced.get(sig, 0) + 1
        tree = self.program(seed)
        before = jast.text(tree).count('\n')
        scratch_root = os.path.join(self.work, 'reduce-%d' % seed)
        os.makedirs(scratch_root, exist_ok=True)

        def test(text):
            d = harness.scratch(scratch_root, 'c')
            try:
                with open(os.path.join(d, 'Main.java'), 'w') as f:
                    f.write(text)
                err, java = self.h.oracle(d, 'Main')
                if err is not None or java.status != 0:
                    return False
                if kind.startswith('natc-'):
                    # natc's own failure: its compile step is enough.
                    return self.h.natc(os.path.join(d, 'cls'), optset, os.path.join(d, 'asm')) == kind
                ours = self.h.native(os.path.join(d, 'cls'), 'Main', optset)
                return difference(java, ours) == kind
            finally:
                shutil.rmtree(d, ignore_errors=True)

        self.say('seed %d: reducing the %s difference under %s' % (seed, kind, set_name(optset)))
        start = time.time()
        deadline = start + a.reduce_seconds
        if a.seconds:
            # A timed run reduces within its time.
            deadline = min(deadline, self.deadline)
        r = reduce.Reducer(tree, test, jobs=a.jobs, deadline=deadline,
                           log=(lambda m: self.say('  seed %d %s' % (seed, m))) if a.verbose else None)
        small = r.run()
        name = 'R%d%s' % (seed, TAGS.get(optset) or
                          ''.join(w.capitalize() for w in re.findall('[A-Za-z0-9]+', set_name(optset))))
        text = re.sub(r'\bMain\b', name, jast.text(small))
        # The reduced program's runs, for its header.
        d = os.path.join(scratch_root, 'final')
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name + '.java'), 'w') as f:
            f.write(text)
        err, java = self.h.oracle(d, name)
        ours = None
        if err is None:
            ours = self.h.native(os.path.join(d, 'cls'), name, optset)
            if kind.startswith('natc-') and not ours.step:
                # What natc alone says, when the whole pipeline differs.
                k = self.h.natc(os.path.join(d, 'cls'), optset, os.path.join(d, 'asm'))
                ours = harness.Outcome(125, '', k or '', k)
        header = ['// Found by tools/randjava: seed %d%s, features %s, option set %s.' %
                  (seed, ' (--small)' if a.small else '', a.features or 'all', set_name(optset)),
                  '// Reduced from %d lines in %d tests (%ds); the difference: %s.' %
                  (before, r.tests, time.time() - start, kind)]
        if java is not None and ours is not None:
            header += describe(java, ours)
        body = '\n'.join(l for l in text.split('\n') if not l.startswith('// seed ')).strip() + '\n'
        os.makedirs(a.findings, exist_ok=True)
        path = os.path.join(a.findings, name + '.java')
        with open(path, 'w') as f:
            f.write('\n'.join(header) + '\n' + body)
        shutil.rmtree(scratch_root, ignore_errors=True)
        with self.lock:
            self.findings.append(path)
        self.say('seed %d: reduced to %d lines: %s' % (seed, body.count('\n'), path))

    # ------------------------------------------------------------ the run

    def seeds(self):
        """The items to run: the seeds of the range, the programs of the
        folder (paths), or new seeds until the time is up."""
        a = self.a
        if a.programs:
            for name in sorted(os.listdir(a.programs)):
                if name.endswith('.java'):
                    yield os.path.join(a.programs, name)
            return
        if a.seeds:
            lo, _, hi = a.seeds.partition('-')
            for s in range(int(lo), int(hi or lo) + 1):
                yield s
            return
        base = a.first if a.first is not None else random.SystemRandom().randrange(1, 1 << 30)
        self.say('seeds from %d on, for %d seconds' % (base, a.seconds))
        s = base
        while time.time() < self.deadline:
            yield s
            s += 1

    def run(self):
        a = self.a
        self.deadline = time.time() + (a.seconds or 0)
        pending = []
        with ThreadPoolExecutor(a.jobs) as pool:
            seeds = self.seeds()
            while True:
                batch = []
                for s in seeds:
                    batch.append(s)
                    if len(batch) >= a.jobs * 4:
                        break
                if not batch:
                    break
                for seed, diffs, _ in pool.map(self.check, batch):
                    if diffs:
                        pending.append((seed, diffs))
                if a.reduce:
                    for seed, diffs in pending:
                        if not isinstance(seed, int):
                            continue
                        s = next(x for x in REDUCE_ORDER + self.sets if x in diffs)
                        self.reduce(seed, s, diffs[s])
                    pending = []
        self.h.close()

    def summary(self, seconds):
        kinds = {}
        for (seed, s), k in self.diffs.items():
            kinds.setdefault((s, k.split(' ')[0]), []).append(seed)
        print('%d programs, %d runs of natcomp, %d differences in %d programs, %d programs wrong' %
              (self.programs, self.native_runs, len(self.diffs), len({s for s, _ in self.diffs}), len(self.gen_errors)))
        for (s, k), seeds in sorted(kinds.items()):
            print('  %-40s %-13s %4d  %s' % (s, k, len(seeds), ' '.join(map(str, sorted(seeds)[:12]))))
        for f in self.findings:
            print('  reduced: %s' % f)
        print('%.0f seconds, %.1f seconds per program (%d at a time)' %
              (seconds, seconds / max(self.programs, 1), self.a.jobs))


    def expected_lines(self):
        """The differences seen, as lines of a file of expected
        differences ("*" for a kind seen under every set)."""
        out = []
        items = sorted({i for i, _ in self.diffs}, key=lambda i: (isinstance(i, str), i))
        for i in items:
            kinds = {}
            for s in map(set_name, self.sets):
                if (i, s) in self.diffs:
                    kinds.setdefault(self.diffs[(i, s)], []).append(s)
            for kind, sets in kinds.items():
                every = len(sets) == len(self.sets) > 1
                for s in ['*'] if every else sets:
                    out.append('%s %s [%s] %s' % (i, s, kind, self.details[(i, sets[0])] or kind))
        return out


def label(item):
    return 'seed %d' % item if isinstance(item, int) else item


def found(folder):
    """{(set, kind): count} of the reduced programs in the folder of
    findings, from their headers: a later run reduces no more of a kind
    than the cap allows."""
    out = {}
    if not os.path.isdir(folder):
        return out
    for name in os.listdir(folder):
        if not name.endswith('.java'):
            continue
        with open(os.path.join(folder, name), errors='replace') as f:
            head = f.read(2000)
        s = re.search(r'option set (\S+)\.\n', head)
        k = re.search(r'the difference: (.*)\.\n', head)
        if s and k:
            key = (set_of(s.group(1)), k.group(1))
            out[key] = out.get(key, 0) + 1
    return out


def step_message(ours):
    """What natcomp's pipeline said about the step that failed, without the
    names of the step and the folders."""
    msg = ours.err.strip().split('\n')[-1]
    msg = re.sub(r"^run-native: step '[a-z-]+' failed: ", '', msg)
    msg = re.sub(r'^natc \(status \d+\): ', '', msg)
    return re.sub(r'^natc: compiling .*? failed: ', '', msg)


def describe(java, ours):
    """Comment lines with java's and natcomp's outcome."""
    out = []
    if ours.step:
        out.append('// natcomp: %s' % step_message(ours)[-300:])
        return out
    jl, ol = java.out.rstrip('\n').split('\n'), ours.out.rstrip('\n').split('\n')
    if len(jl) + len(ol) <= 12:
        out += ['// java (status %d):    %s' % (java.status, l) for l in jl]
        out += ['// natcomp (status %d): %s' % (ours.status, l) for l in ol]
    else:
        fd = first_difference(java.out, ours.out)
        out.append('// java status %d, natcomp status %d' % (java.status, ours.status))
        if fd:
            out.append('// line %d: java "%s", natcomp "%s"' % fd)
    err = ours.err.strip()
    if err:
        out.append('// natcomp stderr: %s' % err.split('\n')[-1][-200:])
    return out


def read_expected(path):
    """{(seed or program, set): (kind, reason)} of the file of expected
    differences, lines "<seed or program> <set> [<kind>] <reason>"."""
    out = {}
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            m = re.match(r'(\S+)\s+(\S+)\s+\[([^]]+)\]\s+(\S.*)$', line)
            if not m:
                raise SystemExit('%s:%d: expected "<seed or program> <set> [<kind>] <reason>"' % (path, n))
            item, s, kind, reason = m.groups()
            if s != '*' and set_of(s) not in harness.matrix_sets():
                raise SystemExit('%s:%d: unknown option set %s' % (path, n, s))
            if (item, s) in out:
                raise SystemExit('%s:%d: %s under %s is listed twice' % (path, n, item, s))
            out[(item, s)] = (kind, reason)
    return out


def compare_expected(run, expected, items):
    """Messages for differences not expected, expected ones not seen and
    ones of another kind than listed.  "*" as the set stands for every set
    run."""
    bad = []
    items = {str(i) if isinstance(i, int) else os.path.splitext(os.path.basename(i))[0] for i in items}
    diffs = {(str(i), s): k for (i, s), k in run.diffs.items()}
    for (item, s), kind in sorted(diffs.items()):
        listed = expected.get((item, s)) or expected.get((item, '*'))
        if listed is None:
            bad.append('%s under %s: %s, and the list of expected differences does not have it' % (item, s, kind))
        elif listed[0] != kind:
            bad.append('%s under %s: %s now, listed as %s (%s)' % (item, s, kind, listed[0], listed[1]))
    gen_errors = {str(i) for i in run.gen_errors}
    for (item, s), (kind, reason) in sorted(expected.items()):
        if item not in items:
            bad.append('%s (listed under %s) is not among the programs run' % (item, s))
        elif item in gen_errors:
            continue
        elif s == '*':
            gone = [set_name(x) for x in run.sets if (item, set_name(x)) not in diffs]
            if gone:
                bad.append('%s runs as under java under %s now: list the sets it still differs under (%s)' %
                           (item, ', '.join(gone), reason))
        elif (item, s) not in diffs:
            bad.append('%s runs as under java under %s now: take it off the list (%s)' % (item, s, reason))
    for item, why in sorted(run.gen_errors.items(), key=lambda x: str(x[0])):
        bad.append('%s: the program is wrong: %s' % (label(item), why))
    return bad


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('-b', dest='build', default='build/sanitize', help='a build tree with the tests (default build/sanitize)')
    ap.add_argument('-j', dest='jobs', type=int, default=2)
    ap.add_argument('--seeds', help='a range A-B of seeds')
    ap.add_argument('--seconds', type=int, help='run new seeds for this long')
    ap.add_argument('--programs', help='run the programs (*.java, each named by its main class) of this folder')
    ap.add_argument('--first', type=int, help='the first seed of a timed run (default random)')
    ap.add_argument('--features', default='', help="the generator's features, e.g. -fp,-exc")
    ap.add_argument('--small', action='store_true', help='smaller programs')
    ap.add_argument('--sets', help='option sets, comma-separated ("default" for none; default the seven main '
                    'sets; "all": every set of tests/native/option-sets.txt)')
    ap.add_argument('--expected', help='the file of expected differences')
    ap.add_argument('--print-expected', action='store_true',
                    help='print the differences seen as lines of a file of expected differences')
    ap.add_argument('--reduce', action='store_true', help='reduce the program of each difference')
    ap.add_argument('--compile-only', action='store_true', help="natc's compile step only: its failures")
    ap.add_argument('--findings', default='findings', help='where reduced programs go')
    ap.add_argument('--max-per-kind', type=int, default=3, help='reductions per option set and kind')
    ap.add_argument('--reduce-seconds', type=int, default=3600)
    ap.add_argument('--plain-natc', help='the natc that compiles under the sets other than the defaults')
    ap.add_argument('--work', help='scratch folder (default BUILD/randjava/work)')
    ap.add_argument('--java-timeout', type=int, default=30)
    ap.add_argument('--native-timeout', type=int, default=30)
    ap.add_argument('-v', dest='verbose', action='store_true')
    a = ap.parse_args(gen.joined_features(sys.argv[1:]))
    if [bool(a.seeds), bool(a.seconds), bool(a.programs)].count(True) != 1:
        ap.error('give one of --seeds, --seconds and --programs')
    run = Run(a)
    missing = run.h.missing()
    if missing:
        print('missing: %s' % ', '.join(missing))
        sys.exit(1 if os.environ.get('CI') == 'true' else 77)
    t0 = time.time()

    def stop(signum, _frame):
        # The runs are process groups of their own: they end with the driver.
        harness.end_runs()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    run.run()
    run.summary(time.time() - t0)
    if a.print_expected:
        print('\n'.join(run.expected_lines()))
    if a.expected:
        items = set(run.seeds()) if a.seeds or a.programs else set()
        bad = compare_expected(run, read_expected(a.expected), items)
        for b in bad:
            print('FAIL: ' + b)
        sys.exit(1 if bad else 0)
    sys.exit(1 if run.diffs or run.gen_errors else 0)


if __name__ == '__main__':
    main()
