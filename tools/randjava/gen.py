#!/usr/bin/env python3
"""Random Java 1.4 programs that terminate and print checksums of their state.

    gen.py SEED [--features LIST] [--class NAME] [-o FILE]

writes the program of SEED (the same seed and features give the same
program).  LIST switches features off or on: "-fp,-exc" leaves out floating
point and exceptions, "none,+loops,+arrays" starts from nothing; the
features are listed in FEATURES.  The program uses only what the library
of the tests (tests/native/lib) offers, never prints a floating-point
number, a message of the run time or anything that depends on identity,
and prints after each of its segments a line "segN <checksum> <statics>".
"""

import argparse
import random
import sys

import jast
from jast import B, E, N, S, X, lit

FEATURES = {
    'fp': 'float and double values, arithmetic, conversions and constants',
    'long': 'long values and arithmetic',
    'narrow': 'byte, short and char values, narrowing compound assignments',
    'casts': 'narrowing and widening casts between the primitive types',
    'side': 'assignments, compound assignments and increments inside expressions',
    'cond': 'conditional expressions and short-circuit operators with side effects',
    'loops': 'for, while and do loops, breaks and continues',
    'labels': 'labelled loops and blocks, labelled break and continue',
    'switch': 'switch statements, dense and sparse, with fall-through',
    'arrays': 'arrays of every element type',
    'multiarr': 'multi-dimensional and jagged arrays',
    'calls': 'static methods with many mixed parameters',
    'recursion': 'recursive methods with a bound on their depth',
    'objects': 'classes with fields, constructors, virtual calls, allocation',
    'iface': 'interfaces and calls through them',
    'statics': 'static fields of other classes and their initialisers',
    'exc': 'exceptions: run-time faults, throws, try/catch across calls',
    'finally': 'finally clauses, also with break, continue and return',
    'arraystore': 'stores into covariant arrays that fail their check',
    'sync': 'synchronized blocks and methods',
    'strings': 'String and StringBuffer: concatenation, appends, queries',
    'copy': 'System.arraycopy (overlapping ranges and its exceptions too) and clone() of arrays',
    'objmethods': 'overrides of equals, hashCode and toString, string conversion of objects',
    'initblocks': 'instance initialiser blocks and initialisers of instance fields',
    'nested': "the program's classes as static member classes of the main class",
    'clinit': 'static initialisers that throw: ExceptionInInitializerError, then NoClassDefFoundError',
    'modifiers': 'volatile and transient fields, strictfp methods and classes',
    'anon': 'anonymous classes of the program\'s classes and interfaces, reading final locals of their method',
    'inner': 'local classes with fields, and their inner classes reading and writing the enclosing instance\'s fields',
    'member': 'inner member classes of the program\'s classes, and anonymous classes made in their methods',
    'methlocal': 'local and anonymous classes made in instance methods of the program\'s classes, reading and '
                 'writing the enclosing object\'s fields',
    'objclone': 'clone() of objects: Cloneable classes, overrides of clone() that change the copy, and '
                'CloneNotSupportedException for the others',
    'folded': 'conditions the compiler folds: (null) == null, comparisons of float constants, x || true, '
              'x && false',
    'edgeloops': 'nests of loops over arrays with starts and bounds near the int range\'s edges, counters of every '
                 'integral type, bodies that change the counter, the bound or the array (needs loops, arrays, exc)',
    'tryflow': 'nests of try/catch/finally with labelled jumps out of loops and blocks, switches, returns and '
               'throws from every place, finally code included (needs exc)',
    'nestcond': 'methods returning deep nests of conditional expressions over live and folded conditions, '
                'of every kind of value (needs cond)',
    'stackalloc': 'methods over array locals that may or may not leave them: stores into statics, an Object[] and '
                  'a T[][], calls that keep, return or only read them, copies, loops, tries around faults '
                  '(needs arrays, exc)',
    'fpedge': 'double and float arithmetic over edge constants, conversions to and from every integral type, '
              'comparisons and NaN, Math\'s exact functions, strictfp and not, results mixed in by their bits '
              '(needs fp)',
    'fpmem': 'double and float arithmetic over array elements and fields filled with values across the exponent '
             'range and at its edges: stencils, row sums, products and quotients of several, compound assignments '
             'into them, floats and doubles mixed, strictfp and not, results mixed in by their bits (needs fp)',
}
from gen_model import (exc_depth, exc_is_sub, INT_EDGES, LONG_EDGES, DOUBLE_EDGES, FLOAT_EDGES, DIVISORS,
                       INTEGRAL, WIDER, NUMERIC, THROWS, CATCHES_XC, throws_checked, is_array, elem, base_of,
                       promote, binary, Var, Meth, Family, Cls, Ctx)
from gen_segments import Segments
from gen_flow import Flow
from gen_shapes import Shapes
from gen_fpmem import FpMem


class Gen(Segments, Flow, Shapes, FpMem):
    def __init__(self, seed, features=None, main='Main', small=False):
        self.r = random.Random(seed)
        # Modifiers that do not change what a program computes are drawn
        # from a stream of their own, so that the rest of the program of a
        # seed stays the same with or without them.
        self.mods = random.Random('%s-modifiers' % seed)
        # So are the anonymous classes: their segment comes last.
        self.anons = random.Random('%s-anonymous' % seed)
        self.anon_mods = random.Random('%s-anonymous-modifiers' % seed)
        self.inners = random.Random('%s-inner' % seed)
        self.inner_mods = random.Random('%s-inner-modifiers' % seed)
        self.members_r = random.Random('%s-member' % seed)
        self.member_mods = random.Random('%s-member-modifiers' % seed)
        self.methlocals_r = random.Random('%s-methlocal' % seed)
        self.methlocal_mods = random.Random('%s-methlocal-modifiers' % seed)
        self.folds = random.Random('%s-folded' % seed)
        self.edges_r = random.Random('%s-edgeloops' % seed)
        self.tries_r = random.Random('%s-tryflow' % seed)
        self.nests_r = random.Random('%s-nestcond' % seed)
        self.stacks_r = random.Random('%s-stackalloc' % seed)
        self.fps_r = random.Random('%s-fpedge' % seed)
        self.fpm_r = random.Random('%s-fpmem' % seed)
        self.seed = seed
        self.small = small
        self.f = set(features if features is not None else FEATURES)
        self.main_name = main
        self.names = {}
        self.classes = []
        self.ifaces = []
        self.families = []
        self.methods = []        # static methods (Meth) of every class
        self.callable = []       # static methods generated so far
        self.kclasses = []       # classes whose static initialiser may throw

    # --------------------------------------------------------------- basics

    def on(self, feature):
        return feature in self.f

    def name(self, prefix):
        n = self.names.get(prefix, 0)
        self.names[prefix] = n + 1
        return '%s%d' % (prefix, n)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, options):
        """One of [(weight, value)...]; options of weight 0 are left out."""
        total = sum(w for w, _ in options)
        x = self.r.random() * total
        for w, v in options:
            x -= w
            if x < 0:
                return v
        return options[-1][1]

    def prims(self):
        out = ['int', 'boolean']
        if self.on('long'):
            out.append('long')
        if self.on('narrow'):
            out += ['byte', 'short', 'char']
        if self.on('fp'):
            out += ['float', 'double']
        return out

    def value_type(self, arrays=True, refs=True):
        """A random type for a variable, field or parameter."""
        opts = [(10, 'int'), (3, 'boolean')]
        if self.on('long'):
            opts.append((5, 'long'))
        if self.on('narrow'):
            opts += [(2, 'byte'), (2, 'short'), (2, 'char')]
        if self.on('fp'):
            opts += [(3, 'double'), (2, 'float')]
        if refs and self.on('strings'):
            opts += [(2, 'String'), (1, 'StringBuffer')]
        if refs and self.on('objects') and self.concrete():
            made = self.instantiable()
            opts += [(3, self.r.choice([c for c in made if not c.iface]).name), (1, 'Object')]
            if any(c.iface for c in made):
                opts.append((1, self.r.choice([c for c in made if c.iface]).name))
        if arrays and self.on('arrays'):
            opts.append((4, 'ARRAY'))
        t = self.pick(opts)
        if t == 'ARRAY':
            t = self.value_type(arrays=False, refs=refs) + '[]'
            if self.on('multiarr') and self.chance(0.3):
                t += '[]'
                if self.chance(0.2):
                    t += '[]'
        return t

    def cls(self, name):
        for c in self.classes + self.ifaces:
            if c.name == name:
                return c
        return None

    def concrete(self):
        return [c for c in self.classes if not c.abstract]

    def instantiable(self):
        """The classes and interfaces with a concrete class below them."""
        return [c for c in self.classes + self.ifaces if any(k.is_sub(c) for k in self.concrete())]

    def assignable(self, src, dst):
        """Whether a value of static type src may be assigned to dst."""
        if src == dst:
            return True
        if src in WIDER:
            return dst in WIDER[src]
        if dst in WIDER or src == 'null':
            return src == 'null' and dst not in WIDER
        if dst == 'Object':
            return True
        if is_array(src) or is_array(dst):
            if not (is_array(src) and is_array(dst)):
                return False
            se, de = elem(src), elem(dst)
            if se in WIDER or de in WIDER or not self.on('arraystore'):
                return se == de
            return self.assignable(se, de)
        a, b = self.cls(src), self.cls(dst)
        return a is not None and b is not None and a.is_sub(b)

    def related(self, a, b):
        """Whether a cast or instanceof between reference types a and b compiles."""
        if a == 'Object' or b == 'Object':
            return True
        ca, cb = self.cls(a), self.cls(b)
        if ca is None or cb is None:
            return a == b
        if ca.iface or cb.iface:
            return True
        return ca.is_sub(cb) or cb.is_sub(ca)

    # ------------------------------------------------------------ literals

    def literal(self, t):
        r = self.r
        if t == 'boolean':
            return lit(t, r.random() < 0.5)
        if t == 'int':
            v = r.choice(INT_EDGES) if r.random() < 0.6 else r.randint(-50, 50) if r.random() < 0.6 else r.getrandbits(32)
        elif t == 'long':
            v = r.choice(LONG_EDGES) if r.random() < 0.5 else r.randint(-50, 50) if r.random() < 0.5 else r.getrandbits(64)
        elif t == 'byte':
            v = r.choice([0, 1, -1, 127, -128, 100, -100, 64]) if r.random() < 0.5 else r.getrandbits(8)
        elif t == 'short':
            v = r.choice([0, 1, -1, 32767, -32768, 255, 256, 4095]) if r.random() < 0.5 else r.getrandbits(16)
        elif t == 'char':
            v = r.choice([0, 65, 97, 122, 127, 128, 255, 0x7fff, 0x8000, 0xffff, 48]) if r.random() < 0.6 else r.getrandbits(16)
        elif t == 'double':
            v = r.choice(DOUBLE_EDGES) if r.random() < 0.6 else r.uniform(-1000, 1000) if r.random() < 0.5 else float(r.randint(-100, 100)) / 8
        elif t == 'float':
            v = r.choice(FLOAT_EDGES) if r.random() < 0.6 else r.uniform(-1000, 1000) if r.random() < 0.5 else float(r.randint(-100, 100)) / 4
        elif t == 'String':
            v = r.choice(['', 'a', 'ab', 'xyz', 'Hello', '0', '-1', 'q' * r.randint(1, 5), 'ab' + str(r.randint(0, 99))])
        else:
            raise ValueError(t)
        return lit(t, jast.norm(t, v))

    def small(self, lo=0, hi=9):
        return lit('int', self.r.randint(lo, hi))

    # ------------------------------------------------------- variable reads

    def readable(self, ctx, pred):
        """Every variable of the context whose type satisfies pred, as
        (type, builder) pairs; a builder makes a fresh read node."""
        out = []
        for v in ctx.params:
            if pred(v.t):
                out.append((v, lambda v=v: X(v.name)))
        if ctx.only_params:
            return out
        for v in ctx.locals():
            if pred(v.t):
                out.append((v, lambda v=v: X(v.name)))
        for c in [self.mainc] + (self.classes + self.ifaces if self.on('statics') or self.on('objects') else []):
            for v in c.statics:
                if pred(v.t):
                    own = c is ctx.cls
                    out.append((v, lambda v=v, c=c, own=own: X(v.name) if own else X(c.name, '.', v.name)))
        if not ctx.static and ctx.cls is not None:
            for v in ctx.cls.all_fields():
                if pred(v.t):
                    out.append((v, lambda v=v: X(ctx.self_ref, '.', v.name) if self.chance(0.3) else X(v.name)))
        return out

    def objects_with_fields(self, ctx, pred):
        """Reads o.f of non-null object variables o with a field of a type
        satisfying pred."""
        out = []
        for o, build in self.readable(ctx, lambda t: self.cls(t) is not None and not self.cls(t).iface):
            if o.nullable:
                continue
            for f in self.cls(o.t).all_fields():
                if pred(f.t):
                    out.append((f, lambda build=build, f=f: X(build(), '.', f.name)))
        return out

    def read(self, ctx, t, exact=False):
        """A read of a variable of a type assignable to t, or None."""
        pred = (lambda s: s == t) if exact else (lambda s: self.assignable(s, t))
        cands = self.readable(ctx, pred)
        if self.on('objects') and self.chance(0.3):
            cands += self.objects_with_fields(ctx, pred)
        cands = [(v, b) for v, b in cands if not v.nullable or self.unsafe(ctx)]
        if not cands:
            return None
        v, build = self.r.choice(cands)
        return E(v.t, build())

    def unsafe(self, ctx):
        """Whether an operation here may fault (exceptions are on, and
        mostly inside a try)."""
        if not self.on('exc'):
            return False
        return self.chance(0.25 if ctx.in_try else 0.006)

    # ---------------------------------------------------------- expressions

    def expr(self, ctx, t, d=3):
        """An expression of a type assignable to t."""
        if t in WIDER:
            return self.prim_expr(ctx, t, d)
        return self.ref_expr(ctx, t, d)

    def exact(self, ctx, t, d=3):
        """An expression of type exactly t (a cast where needed)."""
        e = self.expr(ctx, t, d)
        if e.t != t and t in WIDER:
            return E(t, '((', t, ') ', e, ')')
        return e

    def leaf(self, ctx, t):
        if self.chance(0.6):
            e = self.read(ctx, t, exact=self.chance(0.7))
            if e is not None:
                return e
        if t == 'boolean' and self.chance(0.7):
            # A comparison of a variable rather than a constant condition.
            v = self.read(ctx, self.r.choice([s for s in self.prims() if s != 'boolean']))
            if v is not None:
                return E('boolean', '(', v, ' ', self.r.choice(['<', '>=', '==', '!=']), ' ', self.literal(v.t), ')')
        if t in WIDER:
            return self.literal(t)
        return self.ref_expr(ctx, t, 0)

    def prim_expr(self, ctx, t, d):
        if d <= 0 or self.chance(0.25):
            return self.leaf(ctx, t)
        opts = []
        side = self.on('side')
        if t in ('int', 'long'):
            opts += [(10, self.arith), (3, self.shift), (2, self.unary)]
            if t == 'int' and self.on('strings'):
                opts.append((2, self.string_int))
            opts.append((1, self.math_call))
        elif t in ('float', 'double'):
            opts += [(10, self.arith), (1, self.unary), (1, self.math_call)]
        elif t == 'boolean':
            opts += [(8, self.compare), (3, self.logic), (1, self.unary)]
            if self.on('objects'):
                opts.append((1, self.instanceof))
            if self.on('strings'):
                opts.append((1, self.string_bool))
        else:   # byte, short, char
            opts += [(3, lambda c, t, d: self.leaf(c, t))]
            if t == 'char' and self.on('strings'):
                opts.append((2, self.string_char))
        if t != 'boolean' and (self.on('casts') or t in ('byte', 'short', 'char')):
            opts.append((3, self.cast))
        if side:
            opts += [(2, self.assign_expr), (2, self.incdec)]
        if self.on('cond'):
            opts.append((2, self.conditional))
        if self.on('calls') or self.on('objects'):
            opts.append((3, self.call_expr))
        if self.on('arrays'):
            opts += [(3, self.array_read)]
            if t == 'int':
                opts.append((2, self.array_length))
        e = self.pick(opts)(ctx, t, d)
        if e is None:
            return self.leaf(ctx, t)
        return e

    def operand(self, ctx, t, d):
        """An operand for an arithmetic operator whose result has type t:
        sometimes of a narrower type."""
        if self.chance(0.2):
            narrower = [s for s in self.prims() if s != 'boolean' and t in WIDER[s] and s != t]
            if narrower:
                return self.expr(ctx, self.r.choice(narrower), d)
        return self.expr(ctx, t, d)

    def arith(self, ctx, t, d):
        ops = ['+', '-', '*', '/', '%'] + (['&', '|', '^'] * 2 if t in ('int', 'long') else [])
        op = self.r.choice(ops + ['+', '-', '*'])
        a = self.operand(ctx, t, d - 1)
        if op in ('/', '%') and t in ('int', 'long'):
            b = self.divisor(ctx, t, d - 1)
        else:
            b = self.operand(ctx, t, d - 1)
            if op in ('/', '%') and a.t in INTEGRAL and b.t in INTEGRAL:
                # Two narrower integral operands of a floating result: the
                # division is still an integer one, whose divisor must not
                # be zero (the cast widens only its quotient).
                bt = promote(b.t)
                b = E(bt, '(', b, ' | ', lit(bt, 1), ')')
        res = binary(a.t, b.t)
        if res != t:
            return E(t, '((', t, ') (', a, ' ', op, ' ', b, '))')
        return E(t, '(', a, ' ', op, ' ', b, ')')

    def divisor(self, ctx, t, d):
        choice = self.pick([(4, 'const'), (4, 'or1'), (2 if self.unsafe(ctx) else 0, 'raw')])
        if choice == 'const':
            v = self.r.choice(DIVISORS + ([0x100000000, -0x8000000000000000, 0x7fffffffffffffff] if t == 'long' else []))
            return lit(t, jast.norm(t, v))
        b = self.operand(ctx, t, d)
        if choice == 'or1':
            one = lit(t, 1)
            return E(binary(b.t, t), '(', b, ' | ', one, ')')
        return b

    def shift(self, ctx, t, d):
        op = self.r.choice(['<<', '>>', '>>>'])
        a = self.operand(ctx, t, d - 1)
        if self.chance(0.5):
            b = lit('int', self.r.choice([0, 1, 2, 5, 7, 8, 15, 16, 24, 31, 32, 33, 63, 64, 65, -1, -31]))
        else:
            b = self.expr(ctx, self.r.choice(['int', 'long'] if self.on('long') else ['int']), d - 1)
        rt = promote(a.t)
        e = E(rt, '(', a, ' ', op, ' ', b, ')')
        if rt != t:
            return E(t, '((', t, ') ', e, ')')
        return e

    def unary(self, ctx, t, d):
        if t == 'boolean':
            return E(t, '(!', self.expr(ctx, t, d - 1), ')')
        op = self.r.choice(['-', '-', '~', '+'] if t in ('int', 'long') else ['-'])
        a = self.operand(ctx, t, d - 1)
        e = E(promote(a.t), '(', op, ' ', a, ')')
        if e.t != t:
            return E(t, '((', t, ') ', e, ')')
        return e

    def cast(self, ctx, t, d):
        src = self.r.choice([s for s in self.prims() if s != 'boolean'])
        a = self.expr(ctx, src, d - 1)
        if self.chance(0.3) and self.on('casts'):
            # A chain of casts, as in (int) (char) (byte) x.
            mid = self.r.choice([s for s in self.prims() if s != 'boolean'])
            a = E(mid, '((', mid, ') ', a, ')')
        return E(t, '((', t, ') ', a, ')')

    def folded(self, e):
        """e, or with the feature `folded` now and then a condition the
        compiler folds in its place or around it (drawn from a stream of
        its own: the rest of the program is the same without it).  ecj
        keeps the dead arm of a conditional on a condition that is
        constant without being a constant expression, and compiles x ||
        true to a test of x whose jumps all land on one instruction."""
        if not self.on('folded') or self.folds.random() >= 0.12:
            return e
        form = self.folds.randrange(6)
        if form == 0:
            return E('boolean', self.folds.choice(['((null) == null)', '((null) != null)']))
        if form == 1:
            return E('boolean', self.folds.choice(['(1.0f > 432.8f)', '(2.5f < 432.8f)']))
        if not self.on('cond'):
            return e
        if form == 2:
            return E('boolean', '(', e, ' || true)')
        if form == 3:
            return E('boolean', '(', e, ' && false)')
        if form == 4:
            return E('boolean', '((', e, ' && (null) == null) || true)')
        return E('boolean', '(', e, ' || (null) == null)')

    def compare(self, ctx, t, d):
        return self.folded(self.comparison(ctx, t, d))

    def comparison(self, ctx, t, d):
        kind = self.pick([(10, 'num'), (2, 'bool'), (2 if self.on('objects') or self.on('strings') else 0, 'ref')])
        if kind == 'bool':
            op = self.r.choice(['==', '!=', '&', '|', '^'])
            return E('boolean', '(', self.expr(ctx, 'boolean', d - 1), ' ', op, ' ', self.expr(ctx, 'boolean', d - 1), ')')
        if kind == 'ref':
            rt = self.value_type(arrays=False)
            if rt in WIDER:
                return self.compare(ctx, t, d)
            a = self.expr(ctx, rt, d - 1)
            b = self.expr(ctx, rt, d - 1) if self.chance(0.7) else E(rt, 'null')
            if rt in ('String', 'Object'):
                # Whether two strings are one object is the library's choice
                # (java's gives the same "" for every empty buffer, ours a
                # new one; an Object may hold a string): only null is
                # compared with.  The other operand is still drawn, so that
                # the rest of the program stays as it was.
                b = E(rt, 'null')
            if rt == 'Object':
                a, b = E(rt, '((Object) ', a, ')'), E(rt, '((Object) ', b, ')')
            if not self.related(a.t, b.t) and b.t != rt:
                b = E(rt, '((', rt, ') ', b, ')')
            if not self.related(a.t, b.t):
                a = E(rt, '((', rt, ') ', a, ')')
            return E('boolean', '(', a, ' ', self.r.choice(['==', '!=']), ' ', b, ')')
        a_t = self.r.choice([s for s in self.prims() if s != 'boolean'])
        b_t = a_t if self.chance(0.6) else self.r.choice([s for s in self.prims() if s != 'boolean'])
        op = self.r.choice(['<', '<=', '>', '>=', '==', '!='])
        return E('boolean', '(', self.expr(ctx, a_t, d - 1), ' ', op, ' ', self.expr(ctx, b_t, d - 1), ')')

    def logic(self, ctx, t, d):
        op = self.r.choice(['&&', '||'] if self.on('cond') else ['&', '|', '^'])
        return self.folded(E('boolean', '(', self.expr(ctx, 'boolean', d - 1), ' ', op, ' ',
                             self.expr(ctx, 'boolean', d - 1), ')'))

    def conditional(self, ctx, t, d):
        c = self.expr(ctx, 'boolean', d - 1)
        a, b = self.exact(ctx, t, d - 1), self.exact(ctx, t, d - 1)
        if t not in WIDER:
            a, b = E(t, '((', t, ') ', a, ')'), E(t, '((', t, ') ', b, ')')
        return E(t, '(', c, ' ? ', a, ' : ', b, ')')

    def math_call(self, ctx, t, d):
        if t in ('float', 'double'):
            f = self.r.choice(['abs', 'min', 'max', 'sqrt'])
            args = [self.expr(ctx, 'double', d - 1)]
            if f in ('min', 'max'):
                args.append(self.expr(ctx, 'double', d - 1))
            e = E('double', 'Math.', f, '(', *self.commas(args), ')')
        else:
            f = self.r.choice(['abs', 'min', 'max'])
            args = [self.exact(ctx, t, d - 1)]
            if f != 'abs':
                args.append(self.exact(ctx, t, d - 1))
            e = E(t, 'Math.', f, '(', *self.commas(args), ')')
        if e.t != t:
            return E(t, '((', t, ') ', e, ')')
        return e

    def listed(self, name, items):
        """The parameters or arguments of the method or constructor name: a
        list the reducer shortens at every place at once."""
        return N('cl', list(items), v=name)

    def commas(self, items):
        out = []
        for i, a in enumerate(items):
            if i:
                out.append(', ')
            out.append(a)
        return out

    # -------------------------------------------------------------- lvalues

    def lvalue(self, ctx, pred, d):
        """An assignable location whose type satisfies pred, as a fixed
        node with its type, or None."""
        cands = [(v, b) for v, b in self.readable(ctx, pred)
                 if not v.ro and (not v.nullable or self.unsafe(ctx))]
        if self.on('objects'):
            cands += self.objects_with_fields(ctx, pred)
        opts = [(3, 'var')] if cands else []
        arrays = []
        if self.on('arrays'):
            arrays = [(v, b) for v, b in self.readable(ctx, lambda s: is_array(s) and pred(base_of(s)))
                      if not v.nullable or self.unsafe(ctx)]
            if arrays:
                opts.append((2, 'elem'))
        if not opts:
            return None
        if self.pick(opts) == 'var':
            v, build = self.r.choice(cands)
            n = build()
            n.t = v.t
            return n
        v, build = self.r.choice(arrays)
        return self.element(ctx, build, v.t, base_of(v.t), d)

    def index(self, ctx, arr_node_builder, d, pure=False):
        """An index into the array that arr_node_builder reads: in range,
        or (where faults are welcome) anything."""
        if self.unsafe(ctx):
            return self.expr(ctx, 'int', d - 1)
        way = self.pick([(3, 'const0'), (5, 'mod'), (2, 'counter')])
        if way == 'counter':
            counters = [v for v in ctx.locals() if v.kind == 'counter' and v.t == 'int']
            if counters:
                c = self.r.choice(counters)
                return X('(', c.name, ' & 0x7fffffff) % ', arr_node_builder(), '.length')
            way = 'mod'
        if way == 'const0':
            return lit('int', 0)
        e = self.pure_int(ctx) if pure else self.expr(ctx, 'int', d - 1)
        return X('(', e, ' & 0x7fffffff) % ', arr_node_builder(), '.length')

    def pure_int(self, ctx):
        """An int expression without side effects (to be evaluated twice)."""
        e = self.read(ctx, 'int')
        if e is None or self.chance(0.3):
            e = self.literal('int')
        if self.chance(0.5):
            e = E('int', '(', e, ' ', self.r.choice(['+', '^', '-']), ' ', self.literal('int'), ')')
        return e

    def element(self, ctx, build, at, want, d):
        """An element of the array (type at) that build reads, down to a
        level whose type is want."""
        node = build()
        t = at
        parts = [node]
        levels = 0
        while t != want:
            prefix = list(parts)
            idx = self.index(ctx, lambda prefix=prefix: X(*[p.copy() if isinstance(p, N) else p for p in prefix]), d,
                             pure=True)
            parts = prefix + ['[', idx, ']']
            t = elem(t)
            levels += 1
        n = X(*parts)
        n.t = t
        return n

    def assign_expr(self, ctx, t, d):
        """(lv = e) or (lv op= e): its type is lv's."""
        compound = self.chance(0.6)
        lv = self.lvalue(ctx, lambda s: self.assignable(s, t) and (s in WIDER or not compound or s == 'String'), d - 1)
        if lv is None:
            return None
        lt = lv.t
        if compound:
            if lt == 'boolean':
                op = self.r.choice(['&=', '|=', '^='])
                rhs = self.expr(ctx, 'boolean', d - 1)
            elif lt == 'String':
                rhs = self.expr(ctx, self.r.choice(['int', 'String', 'char' if self.on('narrow') else 'int']), d - 1)
                return E(lt, '(', *self.string_store(ctx, lv, '+=', rhs), ')')
            else:
                op, rhs = self.compound(ctx, lt, d)
        else:
            op = '='
            rhs = self.expr(ctx, lt, d - 1)
            if lt == 'String':
                return E(lt, '(', *self.string_store(ctx, lv, '=', rhs), ')')
        return E(lt, '(', lv, ' ', op, ' ', rhs, ')')

    def string_store(self, ctx, lv, op, rhs):
        """The parts of an assignment to a String location, its value cut
        to a bounded length (a string that feeds on itself would grow
        without end): "lv = cap(lv + rhs)" for +=."""
        if op == '+=':
            # An element is not read twice (its index may have effects).
            rhs = E('String', '(', lv.copy() if '[' not in jast.text(lv) else '""', ' + ', rhs, ')')
        return [lv, ' = ', E('String', ctx.q('cap'), '(', rhs, ')')]

    def compound(self, ctx, lt, d):
        """The operator and right side of a compound assignment to a
        numeric location of type lt."""
        ops = ['+=', '-=', '*=', '/=', '%=']
        if lt in INTEGRAL:
            ops += ['&=', '|=', '^=', '<<=', '>>=', '>>>=']
        op = self.r.choice(ops)
        integral = [s for s in self.prims() if s in INTEGRAL]
        if op in ('<<=', '>>=', '>>>='):
            rhs = self.literal('int') if self.chance(0.5) else self.expr(ctx, self.r.choice(integral), d - 1)
        elif op in ('&=', '|=', '^='):
            rhs = self.expr(ctx, self.r.choice(integral), d - 1)
        elif op in ('/=', '%=') and lt in INTEGRAL:
            rhs = self.divisor(ctx, binary(lt, 'int'), d - 1)
        else:
            rhs = self.expr(ctx, self.r.choice([s for s in self.prims() if s != 'boolean']), d - 1)
        return op, rhs

    def incdec(self, ctx, t, d):
        lv = self.lvalue(ctx, lambda s: s in NUMERIC and self.assignable(s, t), d - 1)
        if lv is None:
            return None
        op = self.r.choice(['++', '--'])
        if self.chance(0.5):
            return E(lv.t, '(', lv, op, ')')
        return E(lv.t, '(', op, lv, ')')

    # -------------------------------------------------------------- strings

    def string_int(self, ctx, t, d):
        way = self.r.choice(['length', 'hash', 'index', 'compare', 'sblen', 'charat'])
        s = self.expr(ctx, 'String', d - 1)
        if way == 'length':
            return E('int', s, '.length()')
        if way == 'hash':
            return E('int', s, '.hashCode()')
        if way == 'index':
            if self.chance(0.5):
                return E('int', s, '.indexOf(', self.expr(ctx, 'char' if self.on('narrow') else 'int', d - 1), ')')
            return E('int', s, '.indexOf(', self.expr(ctx, 'String', d - 1), ')')
        if way == 'compare':
            return E('int', s, '.compareTo(', self.expr(ctx, 'String', d - 1), ')')
        if way == 'sblen':
            return E('int', self.expr(ctx, 'StringBuffer', d - 1), '.length()')
        return self.string_char(ctx, 'char', d)

    def string_char(self, ctx, t, d):
        if self.unsafe(ctx):
            s = self.expr(ctx, 'String', d - 1)
            return E('char', s, '.charAt(', self.expr(ctx, 'int', d - 1), ')')
        v = self.read(ctx, 'String', exact=True)
        if v is None:
            s = self.literal('String')
            return E('char', '(', s, ' + "!").charAt((', self.expr(ctx, 'int', d - 1), ' & 0x7fffffff) % ',
                     str(len(s.v) + 1), ')')
        # An index in range of a non-empty string: the variable read twice.
        idx = X('(', self.expr(ctx, 'int', d - 1), ' & 0x7fffffff) % (', v.copy(), '.length() + 1)')
        return E('char', '(', v, ' + "!").charAt(', idx, ')')

    def string_bool(self, ctx, t, d):
        s = self.expr(ctx, 'String', d - 1)
        f = self.r.choice(['equals', 'startsWith', 'endsWith'])
        return E('boolean', s, '.', f, '(', self.expr(ctx, 'String', d - 1), ')')

    def string_expr(self, ctx, d):
        way = self.pick([(6, 'concat'), (2, 'valueOf'), (1, 'sub'), (1, 'concatm'), (2, 'sb'), (1, 'hex')])
        if way == 'concat':
            a = self.expr(ctx, 'String', d - 1)
            other = self.r.choice(['int', 'String', 'boolean'] + (['char'] if self.on('narrow') else []) +
                                  (['long'] if self.on('long') else []))
            if self.on('objects') and self.concrete() and self.chance(0.2):
                other = self.r.choice(self.concrete()).name
            b = self.expr(ctx, other, d - 1)
            return E('String', '(', a, ' + ', b, ')') if self.chance(0.6) else E('String', '(', b, ' + ', a, ')')
        if way == 'valueOf':
            if self.on('objmethods') and self.on('objects') and self.chance(0.3):
                cands = self.objects_of_classes(ctx, True)
                if cands:
                    return E('String', 'String.valueOf(', self.r.choice(cands)[1](), ')')
            vt = self.r.choice(['int', 'boolean'] + (['char'] if self.on('narrow') else []) + (['long'] if self.on('long') else []))
            return E('String', 'String.valueOf(', self.exact(ctx, vt, d - 1), ')')
        if way == 'sub':
            if self.unsafe(ctx):
                s = self.expr(ctx, 'String', d - 1)
                return E('String', s, '.substring(', self.expr(ctx, 'int', d - 1), ')')
            s = self.read(ctx, 'String', exact=True)
            if s is None:
                s = self.literal('String')
                return E('String', s, '.substring((', self.expr(ctx, 'int', d - 1), ' & 0x7fffffff) % ',
                         str(len(s.v) + 1), ')')
            return E('String', s, '.substring((', self.expr(ctx, 'int', d - 1), ' & 0x7fffffff) % (', s.copy(),
                     '.length() + 1))')
        if way == 'concatm':
            return E('String', self.expr(ctx, 'String', d - 1), '.concat(', self.expr(ctx, 'String', d - 1), ')')
        if way == 'hex':
            return E('String', 'Integer.toHexString(', self.expr(ctx, 'int', d - 1), ')')
        return E('String', self.expr(ctx, 'StringBuffer', d - 1), '.toString()')

    def sb_expr(self, ctx, d):
        way = self.pick([(3, 'new'), (4, 'append'), (1, 'insert')])
        if way == 'new':
            if self.chance(0.5):
                return E('StringBuffer', 'new StringBuffer(', self.expr(ctx, 'String', d - 1), ')')
            return E('StringBuffer', 'new StringBuffer()')
        base = self.read(ctx, 'StringBuffer', exact=True) if self.chance(0.7) else None
        if base is None:
            base = E('StringBuffer', 'new StringBuffer()')
        else:
            # A buffer kept in a variable is cut now and then, as strings are.
            base = E('StringBuffer', ctx.q('capb'), '(', base, ')')
        if way == 'insert':
            return E('StringBuffer', base, '.insert(0, ', self.expr(ctx, 'String', d - 1), ')')
        at = self.r.choice(['int', 'String', 'boolean'] + (['char'] if self.on('narrow') else []) +
                           (['long'] if self.on('long') else []))
        n = base
        for _ in range(self.r.randint(1, 3)):
            if self.on('objmethods') and self.on('objects') and self.chance(0.15):
                cands = self.objects_of_classes(ctx, True)
                if cands:
                    n = E('StringBuffer', n, '.append(', self.r.choice(cands)[1](), ')')
                    continue
            n = E('StringBuffer', n, '.append(', self.exact(ctx, at, d - 1), ')')
        return n

    # ---------------------------------------------------------- references

    def ref_expr(self, ctx, t, d):
        if d > 0 and self.on('side') and self.chance(0.05):
            e = self.assign_expr(ctx, t, d)
            if e is not None:
                return e
        if self.chance(0.5 if d > 0 else 0.8):
            e = self.read(ctx, t, exact=self.chance(0.5))
            if e is not None:
                return e
        if t == 'String':
            if d <= 0:
                return self.literal('String')
            if self.chance(0.15) and (self.on('calls') or self.on('objects')):
                e = self.call_expr(ctx, t, d)
                if e is not None:
                    return e
            return self.string_expr(ctx, d)
        if t == 'StringBuffer':
            return self.sb_expr(ctx, max(d, 1))
        if is_array(t):
            if self.on('copy') and self.chance(0.2):
                a = self.read(ctx, t, exact=True)
                if a is not None:
                    return E(t, '((', t, ') ', a, '.clone())')
            return self.new_array(ctx, t, d)
        if ctx.no_alloc:
            return E(t, 'null')
        if d > 0 and self.on('cond') and self.chance(0.1):
            return self.conditional(ctx, t, d)
        if d > 0 and self.chance(0.15) and (self.on('calls') or self.on('objects')):
            e = self.call_expr(ctx, t, d)
            if e is not None:
                return e
        if d > 0 and self.on('arrays') and self.unsafe(ctx) and self.chance(0.3):
            e = self.array_read(ctx, t, d)
            if e is not None:
                return e
        if t == 'Object':
            opts = [(4, 'new')]
            if self.on('strings'):
                opts.append((1, 'str'))
            if self.on('arrays'):
                opts.append((1, 'arr'))
            way = self.pick(opts)
            if way == 'str':
                return E('Object', self.expr(ctx, 'String', d - 1))
            if way == 'arr':
                return E('Object', self.new_array(ctx, self.value_type(arrays=False) + '[]', d - 1))
            return self.new_object(ctx, self.r.choice(self.concrete()), d)
        c = self.cls(t)
        subs = [k for k in self.concrete() if k.is_sub(c)]
        if d > 0 and self.on('objclone') and self.chance(0.08):
            e = self.clone_expr(ctx, t)
            if e is not None:
                return e
        if d > 0 and self.chance(0.1):
            # A narrowing cast: checked where faults are welcome, guarded
            # by instanceof elsewhere.
            src = self.r.choice([k.name for k in self.classes + self.ifaces if self.related(k.name, t)] + ['Object'])
            a = self.read(ctx, src, exact=True)
            if a is not None:
                if self.unsafe(ctx):
                    return E(t, '((', t, ') ', a, ')')
                return E(t, '(', a, ' instanceof ', t, ' ? (', t, ') ', a.copy(), ' : ', self.new_object(ctx, self.r.choice(subs), d - 1), ')')
        return self.new_object(ctx, self.r.choice(subs), d)

    def new_object(self, ctx, c, d):
        if d <= 0:
            args = [self.plain(ctx, p.t) for p in c.ctor.params]
        else:
            args = [self.expr(ctx, p.t, d - 1) for p in c.ctor.params]
        return E(c.name, 'new ', c.name, '(', self.listed(c.name, args), ')')

    def plain(self, ctx, t):
        """A value of type t that makes no object of the program's classes
        (so that nested allocations end)."""
        if t in WIDER or t == 'String':
            return self.literal(t)
        if t == 'StringBuffer':
            return E(t, 'new StringBuffer()')
        if is_array(t):
            return E(t, 'new ', base_of(t), '[1]', '[]' * (t.count('[]') - 1))
        return E(t, 'null')

    def size(self, ctx, d):
        if self.unsafe(ctx):
            return X('(', self.expr(ctx, 'int', d - 1), ' % 9)')
        if self.chance(0.5):
            return lit('int', self.r.choice([1, 2, 3, 4, 5, 7, 8, 9, 13, 16]))
        return X('((', self.expr(ctx, 'int', d - 1), ' & 7) + 1)')

    def new_array(self, ctx, t, d):
        e = elem(t)
        dims = 1
        while is_array(e):
            e = elem(e)
            dims += 1
        if not is_array(elem(t)) and self.chance(0.3):
            items = [self.expr(ctx, elem(t), max(d - 2, 0)) for _ in range(self.r.randint(1, 4))]
            return E(t, 'new ', t, ' {', *self.commas(items), '}')
        c = self.cls(e)
        if self.on('arraystore') and c is not None and self.chance(0.4):
            # An array of a subclass, where stores of other objects fail.
            subs = [k for k in self.classes if k.is_sub(c) and k is not c]
            if subs:
                e = self.r.choice(subs).name
        sizes = [self.size(ctx, d) for _ in range(dims if self.chance(0.7) else self.r.randint(1, dims))]
        parts = ['new ', e]
        for s in sizes:
            parts += ['[', s, ']']
        parts.append('[]' * (dims - len(sizes)))
        return E(t, *parts)

    def array_read(self, ctx, t, d):
        arrays = [(v, b) for v, b in self.readable(ctx, lambda s: is_array(s) and self.assignable(base_of(s), t))
                  if not v.nullable or self.unsafe(ctx)]
        if not arrays:
            return None
        v, build = self.r.choice(arrays)
        el = self.element(ctx, build, v.t, base_of(v.t), d)
        return E(el.t, el)

    def array_length(self, ctx, t, d):
        arrays = [(v, b) for v, b in self.readable(ctx, is_array) if not v.nullable or self.unsafe(ctx)]
        if not arrays:
            return None
        v, build = self.r.choice(arrays)
        return E('int', build(), '.length')

    def instanceof(self, ctx, t, d):
        refs = [(v, b) for v, b in self.readable(ctx, lambda s: s not in WIDER and not is_array(s) and s not in ('String', 'StringBuffer'))]
        if not refs:
            return None
        v, build = self.r.choice(refs)
        targets = [k.name for k in self.classes + self.ifaces if self.related(v.t, k.name)]
        if v.t == 'Object' and self.on('strings'):
            targets.append('String')
        if v.t == 'Object' and self.on('arrays'):
            targets.append('int[]')
        if not targets:
            return None
        return E('boolean', '(', build(), ' instanceof ', self.r.choice(targets), ')')

    # ----------------------------------------------------------------- calls

    def call_expr(self, ctx, t, d, stmt=False):
        """A call of a method whose result is assignable to t (any result
        for a statement)."""
        cands = []
        for m in self.callable:
            if (stmt or (m.ret != 'void' and self.assignable(m.ret, t))) and self.affordable(ctx, m.cost):
                cands.append((3, ('static', m)))
        if self.on('objects'):
            made = self.instantiable()
            for f in self.families:
                if f.done and any(c.is_sub(f.root) or c is f.root for c in made) and (stmt or (f.ret != 'void' and self.assignable(f.ret, t))) and self.affordable(ctx, f.cost()):
                    cands.append((3, ('virtual', f)))
        if not cands:
            return None
        kind, m = self.pick(cands)
        # Every method is declared to throw Exception: the call is marked
        # so that an enclosing try knows its body may throw the checked XC.
        if kind == 'static':
            ctx.cost += ctx.weight * (m.cost + 1)
            args = self.args(ctx, m.params, d, m.rec)
            if m.owner is ctx.cls:
                return N('e', [m.name, '(', self.listed(m.name, args), ')'], m.ret, v=THROWS)
            return N('e', [m.owner.name, '.', m.name, '(', self.listed(m.name, args), ')'], m.ret, v=THROWS)
        f = m
        ctx.cost += ctx.weight * (f.cost() + 1)
        recv = self.receiver(ctx, f, d)
        args = self.args(ctx, f.params, d, None)
        return N('e', [recv, '.', f.name, '(', self.listed(f.name, args), ')'], f.ret, v=THROWS)

    def affordable(self, ctx, cost):
        return ctx.cost + ctx.weight * (cost + 1) <= ctx.budget

    def receiver(self, ctx, f, d):
        """An object of a class in which family f is visible."""
        root = f.root
        if not ctx.static and ctx.cls is not None and ctx.cls.is_sub(root) and self.chance(0.3):
            return X(ctx.self_ref)
        made = [c.name for c in self.instantiable() if c.is_sub(root) or c is root]
        t = root.name if root.iface and self.chance(0.6) else self.r.choice(made)
        if self.cls(t).abstract and self.chance(0.5):
            e = self.read(ctx, t)
            if e is None:
                e = self.ref_expr(ctx, t, max(d - 1, 0))
            return e
        return self.ref_expr(ctx, t, max(d - 1, 0))

    def args(self, ctx, params, d, rec):
        out = []
        for i, p in enumerate(params):
            if rec is not None and i == rec:
                if self.chance(0.5):
                    out.append(lit('int', self.r.randint(0, 6)))
                else:
                    out.append(X('(', self.expr(ctx, 'int', d - 1), ' & 7)'))
            else:
                out.append(self.expr(ctx, p.t, max(d - 1, 0)))
        return out

    # ------------------------------------------------------------ statements

    def block(self, ctx, d, n=None, pre=None):
        ctx.scopes.append([])
        stmts = list(pre or [])
        count = n if n is not None else self.r.randint(1, 4 if d > 1 else 3)
        for _ in range(count):
            if ctx.cost > ctx.budget:
                break
            s = self.stmt(ctx, d)
            ctx.cost += ctx.weight
            if s is not None:
                stmts.append(s)
        ctx.scopes.pop()
        return B(stmts)

    def stmt(self, ctx, d):
        opts = [(6, self.decl), (7, self.assign_stmt), (6, self.mix_stmt)]
        if d > 0:
            opts += [(4, self.if_stmt)]
            if self.on('loops'):
                opts.append((5, self.loop))
            if self.on('switch'):
                opts.append((2, self.switch))
            if self.on('exc'):
                opts.append((3, self.try_stmt))
            if self.on('sync'):
                opts.append((1, self.sync_stmt))
            if self.on('labels'):
                opts.append((1, self.labelled_block))
        if self.on('calls') or self.on('objects'):
            opts.append((4, self.call_stmt))
        if self.on('copy') and self.on('arrays'):
            opts.append((2, self.copy_stmt))
        if self.on('objmethods') and self.on('objects'):
            opts.append((1, self.objmethod_stmt))
        if self.on('objclone') and self.on('objects'):
            opts.append((1, self.clone_stmt))
        if self.on('clinit') and self.kclasses:
            opts.append((1, self.kclass_stmt))
        if ctx.targets:
            opts.append((2, self.jump))
        if ctx.meth is not None and ctx.meth.ret is not None:
            opts.append((1, self.return_stmt))
        if self.on('exc'):
            opts.append((1, self.throw_stmt))
        for _ in range(4):
            s = self.pick(opts)(ctx, d)
            if s is not None:
                return s
        return self.mix_stmt(ctx, d)

    def decl(self, ctx, d):
        t = self.value_type()
        init = self.expr(ctx, t, 3)
        v = Var(self.name('v'), t, 'local')
        ctx.scopes[-1].append(v)
        return S(t, ' ', v.name, ' = ', init, ';')

    def assign_stmt(self, ctx, d):
        if self.chance(0.2):
            lv = self.lvalue(ctx, lambda s: s in NUMERIC, 2)
            if lv is not None:
                op = self.r.choice(['++', '--'])
                return S(lv, op, ';') if self.chance(0.5) else S(op, lv, ';')
        lv = self.lvalue(ctx, lambda s: True, 2)
        if lv is None:
            return None
        lt = lv.t
        if lt in NUMERIC and self.chance(0.5):
            op, rhs = self.compound(ctx, lt, 3)
            return S(lv, ' ', op, ' ', rhs, ';')
        if lt == 'String':
            op = '+=' if self.chance(0.4) else '='
            rhs = self.expr(ctx, self.r.choice(['int', 'String', 'boolean']) if op == '+=' else 'String', 3)
            return S(*self.string_store(ctx, lv, op, rhs), ';')
        return S(lv, ' = ', self.expr(ctx, lt, 3), ';')

    def mix_of(self, ctx, e):
        """A statement mixing the value of e into the checksum."""
        t = e.t
        if t == 'boolean':
            return S(ctx.q('mixz'), '(', e, ');')
        if t in ('float', 'double'):
            return S(ctx.q('mixd'), '(', e, ');')
        if t in INTEGRAL:
            return S(ctx.q('mix'), '(', e, ');')
        if t == 'String':
            return S(ctx.q('mixs'), '(', e, ');')
        if t == 'StringBuffer':
            return S(ctx.q('mixs'), '(', X(e, '.toString()'), ');')
        if is_array(t):
            return S(ctx.q('mix'), '(', X(e, '.length'), ');')
        c = self.cls(t)
        if c is not None and not c.iface and c.all_fields():
            f = self.r.choice(c.all_fields())
            if f.t in INTEGRAL or f.t in ('boolean', 'float', 'double', 'String'):
                return self.mix_of(ctx, E(f.t, e, '.', f.name))
        return S(ctx.q('mixz'), '(', X(e, ' != null'), ');')

    def mix_stmt(self, ctx, d):
        if self.chance(0.5):
            e = self.read(ctx, self.value_type(), exact=True)
            if e is not None:
                return self.mix_of(ctx, e)
        t = self.r.choice(self.prims() + (['String'] if self.on('strings') else []))
        return self.mix_of(ctx, self.expr(ctx, t, 4))

    def copy_stmt(self, ctx, d):
        """System.arraycopy between arrays of the context, within one array
        now and then (overlapping ranges), where faults are welcome also
        between arrays of other types and out of range; its exceptions are
        caught on the spot."""
        if ctx.only_params:
            return None
        unsafe = self.unsafe(ctx)
        arrays = [(v, b) for v, b in self.readable(ctx, is_array) if not v.nullable or unsafe]
        if not arrays:
            return None
        v, src = self.r.choice(arrays)
        if self.chance(0.4):
            dst = src
        else:
            same = [(w, b) for w, b in arrays if w.t == v.t or (unsafe and self.chance(0.3))]
            dst = self.r.choice(same)[1]
        a, b = src(), dst()
        if unsafe and self.chance(0.5):
            sp, dp, n = (self.expr(ctx, 'int', 1) for _ in range(3))
        else:
            sp, dp = lit('int', self.r.randint(0, 2)), lit('int', self.r.randint(0, 3))
            if self.chance(0.6):
                # As many as both ranges hold (nothing, or an exception,
                # when a position lies past its array).
                n = X('Math.min(', a.copy(), '.length - ', sp.copy(), ', ', b.copy(), '.length - ', dp.copy(), ')')
            else:
                n = lit('int', self.r.randint(0, 4))
        x = self.name('x')
        call = S('System.arraycopy(', a, ', ', sp, ', ', b, ', ', dp, ', ', n, ');')
        return S('try ', B([call]), ' catch (RuntimeException ', x, ') ', B([S(ctx.q('mix'), '(', ctx.q('code'), '(', x, '));')]))

    def objects_of_classes(self, ctx, nullable_ok):
        """Reads of variables whose type is a class or an interface of the
        program (their objects are the program's own)."""
        return [(v, b) for v, b in self.readable(ctx, lambda t: self.cls(t) is not None)
                if nullable_ok or not v.nullable]

    def objmethod_stmt(self, ctx, d):
        """A call of equals, hashCode or toString of an object of the
        program, its result mixed into the checksum."""
        if ctx.only_params:
            return None
        cands = self.objects_of_classes(ctx, self.unsafe(ctx))
        if not cands:
            return None
        v, build = self.r.choice(cands)
        c = self.cls(v.t)
        way = self.pick([(3, 'equals'), (2 if not c.iface and self.hashes(c) else 0, 'hash'),
                         (2 if self.on('strings') else 0, 'str')])
        if way == 'equals':
            other = self.expr(ctx, self.r.choice([v.t, 'Object']), 2) if self.chance(0.6) else build()
            return S(ctx.q('mixz'), '(', build(), '.equals(', other, '));')
        if way == 'hash':
            return S(ctx.q('mix'), '(', build(), '.hashCode());')
        return S(ctx.q('mixs'), '(', build(), '.toString());')

    def clones(self, c):
        """Whether the objects of class c (and its subclasses) can be
        cloned: c or a class above it implements Cloneable."""
        return any(k.cloneable for k in c.chain())

    def clone_expr(self, ctx, t):
        """A copy of an object of class t made by clone(): of a class that
        is not Cloneable (its dup() throws XE) or of a null only where
        faults are welcome."""
        c = self.cls(t)
        if c is None or c.iface:
            return None
        unsafe = self.unsafe(ctx)
        if not unsafe and not self.clones(c):
            return None
        cands = [b for v, b in self.readable(ctx, lambda u: u == t) if unsafe or not v.nullable]
        if not cands:
            return None
        return E(t, '((', t, ') ', self.r.choice(cands)(), '.dup())')

    def clone_stmt(self, ctx, d):
        """A copy of an object of the program: its state, and whether it
        equals the original, mixed into the checksum."""
        if ctx.only_params or ctx.no_alloc:
            return None
        ts = sorted(set(v.t for v, _ in self.objects_of_classes(ctx, True) if not self.cls(v.t).iface))
        if not ts:
            return None
        t = self.r.choice(ts)
        e = self.clone_expr(ctx, t)
        if e is None:
            return None
        other = self.read(ctx, t, exact=True) if self.chance(0.3) else None
        if other is not None:
            return S(ctx.q('mixz'), '(', e, '.equals(', other, '));')
        return S(ctx.q('mix'), '(', e, '.hash());')

    def hashes(self, c):
        """Whether the objects of class c (and its subclasses) have a
        hashCode of their own, not the identity's."""
        return any(k.hash_code for k in c.chain())

    def kclass_stmt(self, ctx, d):
        if ctx.only_params or ctx.no_alloc:
            return None
        k = self.r.choice(self.kclasses)
        return S(ctx.q('mix'), '(', k.name, '.get(', self.expr(ctx, 'int', 2), '));')

    def guard(self, ctx, rare=False):
        """The condition of a jump, a return or a throw: true now and then."""
        way = self.pick([(5, 'mask'), (2 if not rare else 0, 'cmp'), (1 if not rare else 0, 'any')])
        if way == 'mask':
            e = self.expr(ctx, 'int', 2)
            m = 7 if rare else 3
            return E('boolean', '((', e, ' & ', str(m), ') == ', str(self.r.randint(0, m)), ')')
        if way == 'cmp':
            return self.compare(ctx, 'boolean', 2)
        return self.expr(ctx, 'boolean', 2)

    def if_stmt(self, ctx, d):
        c = self.expr(ctx, 'boolean', 3)
        then = self.block(ctx, d - 1)
        if self.chance(0.4):
            return S('if (', c, ') ', then, ' else ', self.block(ctx, d - 1))
        return S('if (', c, ') ', then)

    def call_stmt(self, ctx, d):
        e = self.call_expr(ctx, 'void', 2, stmt=True)
        if e is None:
            return None
        return N('s', [X(*e.p), ';'], v=THROWS)

    def trips(self, ctx):
        n = self.pick([(5, self.r.randint(0, 3)), (6, self.r.choice([3, 4, 5, 7, 9])), (2, self.r.choice([11, 13, 16, 17])),
                       (1, self.r.choice([31, 33, 64, 100]))])
        while n > 1 and ctx.weight * n > 3000:
            n //= 2
        return n

    def loop(self, ctx, d):
        n = self.trips(ctx)
        form = self.pick([(6, 'up'), (3, 'down'), (2, 'step'), (3, 'while'), (2, 'do'), (1, 'forever'),
                          (2 if self.on('arrays') else 0, 'array'), (1, 'nested'), (1 if self.on('long') else 0, 'long'),
                          (1 if self.on('narrow') else 0, 'char'), (1, 'two')])
        label = self.name('L') if self.on('labels') and self.chance(0.3) else None
        i = Var(self.name('i'), 'int', 'counter', ro=True)
        ctx.scopes.append([])
        outer = ctx.weight
        ctx.weight = outer * max(n, 1)
        ctx.targets.append(('loop', label))
        pre = []
        if form == 'array':
            arrays = [(v, b) for v, b in self.readable(ctx, is_array) if not v.nullable]
            if arrays:
                v, build = self.r.choice(arrays)
                ctx.weight = outer * 16
                head = X('for (int ', i.name, ' = 0; ', i.name, ' < ', build(), '.length; ', i.name, '++) ')
            else:
                form = 'up'
        if form == 'nested':
            outer_counters = [v for v in ctx.locals() if v.kind == 'counter' and v.t == 'int']
            if outer_counters:
                j = self.r.choice(outer_counters)
                ctx.weight = outer * 32
                head = X('for (int ', i.name, ' = 0; ', i.name, ' < ', j.name, '; ', i.name, '++) ')
            else:
                form = 'up'
        if form == 'up':
            a = self.r.randint(-3, 5) if self.chance(0.4) else 0
            cmp = self.r.choice(['<', '<=', '!='])
            bound = a + n - (1 if cmp == '<=' else 0)
            head = X('for (int ', i.name, ' = ', str(a), '; ', i.name, ' ', cmp, ' ', str(bound), '; ',
                     i.name, '++) ')
        elif form == 'down':
            if self.chance(0.5):
                head = X('for (int ', i.name, ' = ', str(n), '; ', i.name, ' > 0; ', i.name, '--) ')
            else:
                head = X('for (int ', i.name, ' = ', str(n), '; --', i.name, ' >= 0;) ')
        elif form == 'step':
            s = self.r.choice([2, 3, 5])
            head = X('for (int ', i.name, ' = 0; ', i.name, ' < ', str(n * s), '; ', i.name, ' += ', str(s), ') ')
        elif form == 'long':
            i.t = 'long'
            head = X('for (long ', i.name, ' = ', str(n), 'L; ', i.name, ' > 0; ', i.name, '--) ')
        elif form == 'char':
            i.t = 'char'
            head = X('for (char ', i.name, " = 'a'; ", i.name, " < 'a' + ", str(n), '; ', i.name, '++) ')
        elif form == 'two':
            # Two counters that meet halfway: n / 2 trips, rounded up.
            j = Var(self.name('i'), 'int', 'counter', ro=True)
            ctx.scopes[-1].append(j)
            head = X('for (int ', i.name, ' = 0, ', j.name, ' = ', str(n), '; ', i.name, ' < ', j.name, '; ', i.name,
                     '++, ', j.name, '--) ')
        elif form in ('while', 'do', 'forever'):
            pre = [S('int ', i.name, ' = 0;', keep=True)]
            if form == 'while':
                head = X('while (', i.name, ' < ', str(n), ') ')
                first = S(i.name, '++;', keep=True)
            elif form == 'forever':
                head = X('for (;;) ' if self.chance(0.5) else 'while (true) ')
                first = S('if (', i.name, '++ >= ', str(n), ') break;', keep=True)
            else:
                first = None
        ctx.scopes[-1].append(i)
        body = self.block(ctx, d - 1)
        if form in ('while', 'forever'):
            body.p.insert(0, first)
        ctx.targets.pop()
        ctx.scopes.pop()
        ctx.weight = outer
        lab = [label, ': '] if label else []
        if form == 'do':
            loop = S(*lab, 'do ', body, ' while (++', i.name, ' < ', str(n), ');')
        else:
            loop = S(*lab, head, body)
        if pre:
            return S(B(pre + [loop]))
        return loop

    def labelled_block(self, ctx, d):
        label = self.name('L')
        ctx.targets.append(('block', label))
        body = self.block(ctx, d - 1)
        ctx.targets.pop()
        return S(label, ': ', body)

    def jump(self, ctx, d):
        """if (c) break or continue: the innermost loop or switch, or a
        labelled statement around."""
        if ctx.in_finally:
            return None
        opts = []
        if any(k in ('loop', 'switch') for k, _ in ctx.targets):
            opts.append((4, 'break;'))
        if any(k == 'loop' for k, _ in ctx.targets):
            opts.append((3, 'continue;'))
        for k, label in ctx.targets:
            if label:
                opts.append((1, 'break %s;' % label))
                if k == 'loop':
                    opts.append((1, 'continue %s;' % label))
        if not opts:
            return None
        return S('if (', self.guard(ctx), ') ', self.pick(opts))

    def return_stmt(self, ctx, d):
        if ctx.in_finally and not self.on('finally'):
            return None
        rt = ctx.meth.ret
        if rt == 'void':
            return S('if (', self.guard(ctx, rare=True), ') return;')
        return S('if (', self.guard(ctx, rare=True), ') return ', self.expr(ctx, rt, 2), ';')

    def switch(self, ctx, d):
        st = self.r.choice(['int', 'int', 'char', 'byte', 'short'] if self.on('narrow') else ['int'])
        sel = self.exact(ctx, st, 3)
        lo, hi = {'int': (-(1 << 31), (1 << 31) - 1), 'char': (0, 65535), 'byte': (-128, 127), 'short': (-32768, 32767)}[st]
        count = self.r.randint(1, 9)
        if self.chance(0.5):
            base = self.r.randint(max(lo, -10), min(hi, 10) - count)
            values = list(range(base, base + count))
        else:
            values = set()
            while len(values) < count:
                values.add(self.r.choice([lo, hi, 0, 1, -1, 100, 1000, 1 << 15, 65535, 1 << 20, 7, 8, 9, -100,
                                          self.r.randint(-5000, 5000)]) if self.chance(0.5) else self.r.randint(lo, hi))
            values = sorted(v for v in values if lo <= v <= hi)
        self.r.shuffle(values)
        cases = []
        ctx.targets.append(('switch', None))
        default_at = self.r.randint(0, len(values)) if self.chance(0.6) else None
        labels = [str(v) if v != -(1 << 31) else '0x80000000' for v in values]
        labels = ['case %s:' % ('(%s)' % l if l.startswith('-') else l) for l in labels]
        if default_at is not None:
            labels.insert(default_at, 'default:')
        for i, l in enumerate(labels):
            ctx.scopes.append([])
            stmts = []
            for _ in range(self.r.randint(0, 2)):
                s = self.stmt(ctx, d - 1)
                if s is not None:
                    stmts.append(s)
            ctx.scopes.pop()
            if self.chance(0.7) and i < len(labels) - 1 or self.chance(0.5):
                stmts.append(S('break;'))
            cases.append(N('case', [l, N('sl', stmts)]))
        ctx.targets.pop()
        return S('switch (', sel, ') ', B(cases))

    def sync_stmt(self, ctx, d):
        lock = None
        if not ctx.static and self.chance(0.3):
            lock = X(ctx.self_ref)
        else:
            refs = [(v, b) for v, b in self.readable(ctx, lambda s: s not in WIDER) if not v.nullable]
            if refs and self.chance(0.7):
                lock = self.r.choice(refs)[1]()
            else:
                lock = X(ctx.q('lock'))
        body = self.block(ctx, d - 1)
        return S('synchronized (', lock, ') ', body)

    def throw_stmt(self, ctx, d):
        c = self.guard(ctx, rare=not ctx.in_try)
        k = self.r.randint(0, 99)
        kind = self.pick([(3, 'XE'), (1, 'XF'), (2, 'XC'), (1, 'lib'), (1, 'null')])
        if kind == 'null':
            return S('if (', c, ') throw null;')
        if kind == 'lib':
            e = self.r.choice(['ArithmeticException', 'NullPointerException', 'IllegalArgumentException',
                               'RuntimeException', 'ClassCastException'])
            return S('if (', c, ') throw new ', e, '("', str(k), '");')
        return N('s', ['if (', c, ') throw new ', kind, '(', self.expr(ctx, 'int', 2), ');'],
                 v=THROWS if kind == 'XC' else None)

    def try_stmt(self, ctx, d):
        ctx.in_try += 1
        body = self.block(ctx, d - 1)
        checked = throws_checked(body)
        ctx.in_try -= 1
        names = ['ArithmeticException', 'ArrayIndexOutOfBoundsException', 'NullPointerException',
                 'ClassCastException', 'NegativeArraySizeException', 'IndexOutOfBoundsException',
                 'RuntimeException', 'XE', 'XF', 'Exception', 'Throwable']
        if checked:
            names.append('XC')
        chosen = []
        for _ in range(self.r.randint(0, 3)):
            n = self.r.choice(names)
            if n not in chosen:
                chosen.append(n)
        chosen.sort(key=lambda n: -exc_depth(n))
        kept = []
        for n in chosen:
            if not any(exc_is_sub(n, k) for k in kept):
                kept.append(n)
        fin = self.on('finally') and (not kept or self.chance(0.4))
        if not kept and not fin:
            kept = ['RuntimeException']
        parts = ['try ', body]
        for n in kept:
            # The caught exception is used by name only (mixed in, thrown
            # again), never as a variable of the program's types.
            v = Var(self.name('x'), n, 'catch', ro=True)
            ctx.scopes.append([])
            pre = [S(ctx.q('mix'), '(', str(self.r.randint(1000, 9999)), ');')]
            if n in ('XE', 'XF', 'XC'):
                pre.append(S(ctx.q('mix'), '(', v.name, '.code);'))
            elif self.chance(0.5):
                pre.append(S(ctx.q('mix'), '(', ctx.q('code'), '(', v.name, '));'))
            blk = self.block(ctx, d - 1, n=self.r.randint(0, 2), pre=pre)
            if self.chance(0.15) and n != 'Throwable':
                blk.p.append(N('s', ['if (', self.guard(ctx, rare=True), ') throw ', v.name, ';'],
                               v=THROWS if n in ('Exception', 'Throwable', 'XC') else None))
            ctx.scopes.pop()
            parts += [' catch (', n, ' ', v.name, ') ', blk]
        if fin:
            ctx.in_finally += 1
            blk = self.block(ctx, d - 1, n=self.r.randint(1, 2))
            ctx.in_finally -= 1
            parts += [' finally ', blk]
        # What the body may throw and no clause catches goes on out.
        return N('s', parts, v=(CATCHES_XC, body) if any(exc_is_sub('XC', k) for k in kept) else None)

    # --------------------------------------------------------------- methods

    def params(self, count):
        return [Var(self.name('p'), self.value_type(), 'param') for _ in range(count)]

    def method_body(self, m, cls, static, budget, ret_expr=True, outer=(), self_ref='this'):
        ctx = Ctx(self, m, cls, static, budget)
        ctx.self_ref = self_ref
        ctx.params = list(m.params)
        ctx.scopes[0] += outer
        pre = []
        if m.rec is not None:
            d = m.params[m.rec].name
            ret = 'return;' if m.ret == 'void' else None
            if ret is None:
                pre.append(S('if (', d, ' <= 0 || ', d, ' > 6) return ', self.literal(m.ret) if m.ret in WIDER
                             else self.expr(ctx, m.ret, 1), ';'))
            else:
                pre.append(S('if (', d, ' <= 0 || ', d, ' > 6) return;'))
            # The calls of itself pass the depth it was called with: the body
            # may assign the parameter (an increment would undo the bound,
            # and the recursion end in a stack overflow, whose depth is the
            # JVM's).  The copy is no variable of the context, so the
            # random choices stay those of the program without it.
            pre.append(S('final int ', d, 'd = ', d, ';'))
        body = self.block(ctx, 3, n=self.r.randint(1, 4) if self.small else self.r.randint(2, 6), pre=pre)
        if m.rec is not None:
            # One or two calls of itself, one level less deep.
            sites = self.r.randint(1, 2)
            for _ in range(sites):
                args = self.args(ctx, m.params, 2, None)
                args[m.rec] = X(m.params[m.rec].name, 'd - 1')
                call = E(m.ret, m.name, '(', self.listed(m.name, args), ')')
                if m.ret == 'void':
                    s = S(call, ';')
                elif m.ret in WIDER or m.ret == 'String':
                    s = self.mix_of(ctx, call)
                else:
                    s = S(ctx.q('mixz'), '(', X(call, ' != null'), ');')
                # After the depth's copy (drawn as without it).
                body.p.insert(self.r.randint(len(pre) - 1, len(body.p) - 1) + 1, s)
            ctx.cost = ctx.cost * (7 if sites == 1 else 127)
        if m.ret != 'void' and ret_expr:
            body.p.append(S('return ', self.expr(ctx, m.ret, 3), ';'))
        m.cost = max(ctx.cost, 1) + len(body.p) - (1 if m.rec is not None else 0)  # the copy costs nothing
        return body

    def header(self, m, static, public=False, body=False):
        mods = self.strictfp() if body else []
        if public:
            mods.append('public ')
        if static:
            mods.append('static ')
        parts = list(mods)
        if m.sync:
            parts.append(N('opt', ['synchronized ']))
        if m.abstract:
            parts.append('abstract ')
        params = [X(p.t, ' ', p.name) for p in m.params]
        parts += [m.ret, ' ', m.name, '(', self.listed(m.name, params), ')', N('opt', [' throws Exception'])]
        return parts

    def gen_static(self, m):
        body = self.method_body(m, m.owner, True, budget=self.r.choice([200, 1000, 3000]))
        m.node = N('m', self.header(m, True, body=True) + [' ', body])
        m.owner.members.append(m.node)
        m.done = True
        self.callable.append(m)

    def gen_family(self, f):
        for c in self.classes_in_order():
            m = f.impls.get(c.name)
            if m is None:
                continue
            if m.abstract:
                m.node = N('m', self.header(m, False, public=f.root.iface) + [';'])
            else:
                body = self.method_body(m, c, False, budget=self.r.choice([200, 1000]))
                ctx = Ctx(self, m, c, False, 0)
                if self.on('objects') and self.chance(0.3):
                    sup = self.super_impl(c.sup, f)
                    if sup is not None:
                        args = [X(p.name) for p in m.params]
                        call = E(f.ret, 'super.', f.name, '(', self.listed(f.name, args), ')')
                        if f.ret == 'void':
                            body.p.insert(0, S(call, ';'))
                        else:
                            body.p.insert(0, self.mix_of(ctx, call) if f.ret in WIDER or f.ret == 'String'
                                          else S(ctx.q('mixz'), '(', X(call, ' != null'), ');'))
                        m.cost += sup.cost
                m.node = N('m', self.header(m, False, public=f.root.iface, body=True) + [' ', body])
            c.members.append(m.node)
            m.done = True
        f.done = True

    def super_impl(self, c, f):
        while c is not None:
            m = f.impls.get(c.name)
            if m is not None:
                return None if m.abstract else m
            c = c.sup
        return None

    def classes_in_order(self):
        return list(self.classes)

    # --------------------------------------------------------------- program

    def plan_classes(self):
        if not self.on('objects'):
            return
        n = self.r.randint(1, 2 if self.small else 4)
        for i in range(n):
            sup = self.r.choice(self.classes) if self.classes and self.chance(0.8) else None
            c = Cls(self.name('C'), sup)
            if sup:
                sup.subs.append(c)
            c.abstract = i == 0 and self.chance(0.4)
            self.classes.append(c)
        if not self.concrete():
            self.classes[0].abstract = False
        if self.on('iface'):
            for _ in range(self.r.randint(1, 2)):
                i = Cls(self.name('I'), iface=True)
                self.ifaces.append(i)
                impl = self.r.sample(self.classes, self.r.randint(1, len(self.classes)))
                for c in impl:
                    c.ifaces.append(i)
        for c in self.classes + self.ifaces:
            if c.iface:
                if self.on('statics') and self.chance(0.5):
                    v = Var(self.name('k'), self.value_type(), 'static', owner=c, ro=True)
                    c.statics.append(v)
                continue
            for _ in range(self.r.randint(1, 4)):
                c.fields.append(Var(self.name('f'), self.value_type(), 'field', owner=c))
            if self.on('statics'):
                for _ in range(self.r.randint(0, 2)):
                    c.statics.append(Var(self.name('t'), self.value_type(), 'static', owner=c))
        # Families: each rooted in a class or an interface.
        for c in self.classes + self.ifaces:
            for _ in range(self.r.randint(1, 2) if c.iface else self.r.randint(0, 2)):
                ret = self.value_type(arrays=False) if self.chance(0.8) else 'void'
                params = self.params(self.r.randint(0, 5))
                f = Family(self.name('im' if c.iface else 'vm'), ret, params, c)
                c.families.append(f)
                self.families.append(f)
                implementers = [k for k in self.classes if k.is_sub(c)]
                for k in implementers:
                    # Where the family is declared it has its body (or is
                    # abstract in an abstract class); below, an override now
                    # and then; a concrete class that would inherit no body
                    # gets one.
                    inherited = self.super_impl(k.sup, f) if k.sup and k.sup.is_sub(c) else None
                    declared_here = k is c or (c.iface and c in k.ifaces)
                    need = inherited is None and not k.abstract
                    if declared_here or need or self.chance(0.4):
                        m = Meth(f.name, ret, [Var(p.name, p.t, 'param') for p in params], k, False)
                        m.family = f
                        m.abstract = k.abstract and inherited is None and self.chance(0.5) and not c.iface
                        if inherited is None and k.abstract and c.iface:
                            m.abstract = False
                        m.sync = self.on('sync') and not m.abstract and self.chance(0.15)
                        f.impls[k.name] = m
        for c in self.classes:
            c.ctor = Meth(c.name, None, self.params(self.r.randint(0, 3)), c, False)
        if self.on('objmethods'):
            for c in self.classes:
                c.hash_code = self.chance(0.6 if c.sup is None else 0.3)
        if self.on('objclone'):
            for c in self.classes:
                c.cloneable = self.chance(0.5)
                c.clone_override = self.clones(c) and self.chance(0.4)

    def program(self):
        r = self.r
        self.need = set()
        self.mainc = Cls(self.main_name)
        self.plan_classes()
        if self.on('clinit'):
            self.kclasses = [Cls(self.name('K')) for _ in range(self.r.randint(1, 2))]
        self.nested = self.on('nested') and self.chance(0.5)
        # Main's static fields: a few of each kind, a lock.
        for _ in range(r.randint(3, 5) if self.small else r.randint(4, 9)):
            self.mainc.statics.append(Var(self.name('s'), self.value_type(), 'static', owner=self.mainc))
        if self.on('exc'):
            self.mainc.statics.append(Var(self.name('s'), self.value_type(arrays=False), 'static', owner=self.mainc,
                                          nullable=True))
        # The static methods and the families, callees first.
        plan = []
        for _ in range((r.randint(1, 3) if self.small else r.randint(2, 7)) if self.on('calls') else 0):
            owner = self.mainc if not self.classes or self.chance(0.7) else r.choice(self.classes)
            m = Meth(self.name('m'), self.value_type(arrays=False) if self.chance(0.85) else 'void',
                     self.params(r.randint(0, 8)), owner, True)
            if self.on('recursion') and self.chance(0.3):
                m.params.insert(0, Var(self.name('p'), 'int', 'param'))
                m.rec = 0
                if len(m.params) > 1 and self.chance(0.3):
                    m.params[0], m.params[-1] = m.params[-1], m.params[0]
                    m.rec = len(m.params) - 1
            m.sync = self.on('sync') and self.chance(0.15)
            plan.append(('static', m))
        for f in self.families:
            plan.append(('family', f))
        r.shuffle(plan)
        # Constructors first: they call nothing.
        for c in self.classes:
            self.gen_ctor(c)
        for kind, x in plan:
            if kind == 'static':
                self.gen_static(x)
            else:
                self.gen_family(x)
        segs = []
        for k in range(r.randint(2, 3) if self.small else r.randint(3, 6)):
            m = Meth('seg%d' % k, 'void', [], self.mainc, True)
            body = self.method_body(m, self.mainc, True, budget=20000)
            m.node = N('m', ['static void ', m.name, '() throws Exception ', body])
            segs.append(m.node)
        if self.on('anon') and self.on('objects'):
            segs.append(self.anon_segment(len(segs)))
        if self.on('inner') and self.on('objects'):
            segs.append(self.inner_segment(len(segs)))
        if self.on('member') and self.on('objects'):
            segs.append(self.member_segment(len(segs)))
        if self.on('methlocal') and self.on('objects'):
            segs.append(self.methlocal_segment(len(segs)))
        flows = []
        if self.on('edgeloops') and self.on('loops') and self.on('arrays') and self.on('exc'):
            flows.append(self.edgeloop_segment)
        if self.on('tryflow') and self.on('exc'):
            flows.append(self.tryflow_segment)
        if self.on('nestcond') and self.on('cond'):
            flows.append(self.nestcond_segment)
        if self.on('stackalloc') and self.on('arrays') and self.on('exc'):
            flows.append(self.stackalloc_segment)
        if self.on('fpedge') and self.on('fp'):
            flows.append(self.fpedge_segment)
        if self.small and flows:
            # A small program has one of them, chosen by a stream of its own.
            flows = [random.Random('%s-flows' % self.seed).choice(flows)]
        if self.on('fpmem') and self.on('fp'):
            # In a small program it takes the place of the one chosen now
            # and then, by a stream of its own, so that the others keep
            # their programs.
            if not self.small:
                flows.append(self.fpmem_segment)
            elif random.Random('%s-fpmem-small' % self.seed).random() < 1 / 6:
                flows = [self.fpmem_segment]
        for make in flows:
            segs.append(make(len(segs)))
        return self.assemble(segs)

    def gen_ctor(self, c):
        ctx = Ctx(self, None, c, False, 100)
        ctx.params = list(c.ctor.params)
        ctx.meth = c.ctor
        # A constructor may run in a class initialiser, while the statics
        # are not set yet: it reads its parameters only, and takes those of
        # the program's classes for possibly null.
        ctx.no_alloc = True
        ctx.only_params = True
        for p in ctx.params:
            p.nullable = p.t not in WIDER
        stmts = []
        if c.sup is not None:
            args = [self.expr(ctx, p.t, 1) for p in c.sup.ctor.params]
            stmts.append(S('super(', self.listed(c.sup.name, args), ');'))
        saved = self.f
        self.f = self.f - {'calls', 'side', 'exc'}
        for f in c.fields:
            if self.chance(0.8):
                stmts.append(S('this.', f.name, ' = ', self.expr(ctx, f.t, 2), ';'))
                f.nullable = self.cls(f.t) is not None or f.t == 'Object'
            else:
                f.nullable = f.t not in WIDER
        if c.statics and self.chance(0.5):
            s = self.r.choice(c.statics)
            if s.t in NUMERIC:
                stmts.append(S(s.name, '++;'))
        self.f = saved
        params = [X(p.t, ' ', p.name) for p in c.ctor.params]
        c.ctor.node = N('m', [c.name, '(', self.listed(c.name, params), ') ', B(stmts)])
        c.members.append(c.ctor.node)

    def static_init(self, v, owner):
        """The initialiser of a static field: literals and allocations only,
        so that no class initialiser can fail."""
        ctx = Ctx(self, None, owner, True, 10)
        ctx.only_params = True
        saved = self.f
        self.f = self.f - {'calls', 'side', 'exc', 'objects', 'cond', 'strings'} | ({'strings'} if v.t == 'String' else set())
        if v.t in WIDER or v.t == 'String':
            e = self.literal(v.t) if self.chance(0.6) else self.expr(ctx, v.t, 2)
        elif v.t == 'StringBuffer':
            e = E(v.t, 'new StringBuffer("', str(self.r.randint(0, 9)), '")')
        elif is_array(v.t):
            e = self.new_array(ctx, v.t, 1)
        elif v.t == 'Object':
            e = E(v.t, 'new Object()') if not self.concrete() else self.simple_new(self.r.choice(self.concrete()))
        else:
            c = self.cls(v.t)
            e = self.simple_new(self.r.choice([k for k in self.concrete() if k.is_sub(c)]))
        self.f = saved
        return e

    def static_block(self, c):
        """static { ... }: the class's static fields changed once more, by
        values that cannot fail."""
        stmts = []
        for v in c.statics:
            if v.nullable or v.ro or not self.chance(0.6):
                continue
            if v.t in NUMERIC and self.chance(0.5):
                stmts.append(S(v.name, self.r.choice([' += ', ' -= ', ' ^= ' if v.t in INTEGRAL else ' *= ']),
                               self.literal(v.t), ';') if self.chance(0.7) else S(v.name, '++;'))
            elif is_array(v.t) and not is_array(elem(v.t)) and (elem(v.t) in WIDER or elem(v.t) == 'String'):
                stmts.append(S(v.name, '[0] = ', self.literal(elem(v.t)), ';'))
            elif v.t in WIDER or v.t == 'String':
                stmts.append(S(v.name, ' = ', self.static_init(v, c), ';'))
        return N('m', ['static ', B(stmts)])

    def simple_new(self, c):
        return E(c.name, 'new ', c.name, '(', self.listed(c.name, [self.literal(p.t) if p.t in WIDER or p.t == 'String'
                                                             else lit(p.t, None) for p in c.ctor.params]), ')')

    def field_mods(self, final=False):
        """volatile or transient now and then (volatile never with final)."""
        if not self.on('modifiers'):
            return []
        k = self.mods.randint(0, 9)
        if k == 0 and not final:
            return [N('opt', ['volatile '])]
        if k == 1:
            return [N('opt', ['transient '])]
        return []

    def strictfp(self):
        if self.on('modifiers') and self.mods.randint(0, 4) == 0:
            return [N('opt', ['strictfp '])]
        return []

    def field_decl(self, v, owner, static):
        if v.nullable:
            return N('m', self.field_mods() + ['static ', v.t, ' ', v.name, ';'])
        init = self.static_init(v, owner)
        mods = ('static final ' if v.ro else 'static ') if static else ''
        return N('m', self.field_mods(static and v.ro) + [mods, v.t, ' ', v.name, ' = ', init, ';'])

    def state_method(self):
        """long state(): a hash of Main's static fields."""
        ctx = Ctx(self, None, self.mainc, True, 10 ** 9)
        stmts = [S('long h = 0;')]
        for v in self.mainc.statics:
            stmts.append(S('h = h * 31 + ', self.hash_of(ctx, v.t, X(v.name), True), ';'))
        stmts.append(S('return h;'))
        return N('m', ['static long state() ', B(stmts)])

    def hash_of(self, ctx, t, e, deep):
        """A long hash of the value e of type t; deep follows arrays into
        their elements and objects into hash(), which itself stays shallow
        (an object may reach itself)."""
        if t == 'boolean':
            return X('(', e, ' ? 1 : 2)')
        if t in INTEGRAL:
            return X(e)
        if t in ('float', 'double'):
            return X(ctx.q('hd'), '(', e, ')')
        if t == 'String':
            return X('(', e, ' == null ? 0 : ', e.copy(), '.hashCode())')
        if t == 'StringBuffer':
            return X('(', e, ' == null ? 0 : ', e.copy(), '.length())')
        if is_array(t):
            if not deep:
                return X('(', e, ' == null ? 0 : ', e.copy(), '.length)')
            self.need.add('h' + self.array_key(t))
            return X(ctx.q('h' + self.array_key(t)), '(', e, ')')
        c = self.cls(t)
        if deep and c is not None and not c.iface:
            return X('(', e, ' == null ? 0 : ', e.copy(), '.hash())')
        return X('(', e, ' == null ? 0 : 1)')

    def array_key(self, t):
        return t.replace('[]', 'A')

    def array_hasher(self, t):
        e = elem(t)
        key = self.array_key(t)
        item = self.hash_of(Ctx(self, None, self.mainc, True, 0), e, X('a[i]'), True)
        return N('m', ['static long h', key, '(', t, ' a) ',
                       B([S('if (a == null) return 7;'), S('long h = a.length;'),
                          S('for (int i = 0; i < a.length; i++) h = h * 31 + ', item, ';'), S('return h;')])])

    def class_node(self, c):
        head = []
        if c.iface:
            head = ['interface ', c.name]
        else:
            head += self.strictfp()
            if c.abstract:
                head.append('abstract ')
            head += ['class ', c.name]
            if c.sup:
                head.append(N('opt', [' extends ', c.sup.name]))
            impl = [i.name for i in c.ifaces] + (['Cloneable'] if c.cloneable else [])
            if impl:
                head.append(N('opt', [' implements ', ', '.join(impl)]))
        members = []
        for v in c.statics:
            if c.iface:
                members.append(N('m', [v.t, ' ', v.name, ' = ', self.static_init(v, c), ';']))
            else:
                members.append(self.field_decl(v, c, True))
        if not c.iface and c.statics and self.on('statics') and self.chance(0.5):
            members.append(self.static_block(c))
        for v in c.fields:
            if self.on('initblocks') and (v.t in WIDER or v.t == 'String') and self.chance(0.3):
                members.append(N('m', self.field_mods() + [v.t, ' ', v.name, ' = ', self.literal(v.t), ';']))
            else:
                members.append(N('m', self.field_mods() + [v.t, ' ', v.name, ';']))
        if not c.iface and self.on('initblocks') and self.chance(0.5):
            members.append(self.init_block(c))
        if c.iface:
            for f in c.families:
                params = [X(p.t, ' ', p.name) for p in f.params]
                members.append(N('m', [f.ret, ' ', f.name, '(', self.listed(f.name, params), ') throws Exception;']))
        members += c.members
        if not c.iface:
            # hash(): the object's fields, for the checksums.
            stmts = [S('long h = ', 'super.hash()' if c.sup else str(len(c.name)), ';')]
            ctx = Ctx(self, None, c, False, 0)
            for f in c.fields:
                stmts.append(S('h = h * 31 + ', self.hash_of(ctx, f.t, X(f.name), False), ';'))
            stmts.append(S('return h;'))
            members.append(N('m', ['long hash() ', B(stmts)]))
            if self.on('strings'):
                # Below a class with its own, now and then none (the
                # inherited one) or one that extends the inherited text.
                way = 'own' if c.sup is None or not self.on('objmethods') else \
                    self.pick([(3, 'own'), (2, 'none'), (2, 'super')])
                if way == 'own':
                    members.append(N('m', ['public String toString() ', B([S('return "', c.name, '" + hash();')])]))
                elif way == 'super':
                    members.append(N('m', ['public String toString() ', B([S('return super.toString() + "/', c.name,
                                                                            '" + hash();')])]))
            if self.on('objmethods'):
                members += self.object_methods(c)
            if self.on('objclone'):
                members += self.clone_methods(c)
        if self.nested:
            head = ['static '] + head
        return N('c', head + [' {', N('ml', members), '}'])

    def init_block(self, c):
        """{ ... }: an instance initialiser, run before the constructor's
        body: the fields of the class changed by values that cannot fail."""
        ctx = Ctx(self, None, c, False, 0)
        stmts = []
        for f in c.fields:
            if not self.chance(0.6):
                continue
            if f.t in NUMERIC:
                stmts.append(S(f.name, self.r.choice([' += ', ' -= ', ' = ']), self.literal(f.t), ';')
                             if self.chance(0.7) else S(f.name, '++;'))
                if self.chance(0.4):
                    stmts.append(S(ctx.q('mix'), '(', self.hash_of(ctx, f.t, X(f.name), False), ');'))
            elif f.t == 'boolean':
                stmts.append(S(f.name, ' = !', f.name, ';'))
            elif f.t == 'String':
                stmts.append(S(f.name, ' = ', self.literal('String'), ' + ', f.name, ';'))
        if self.chance(0.3):
            # A virtual call before the constructors ran: an override sees
            # the fields of its class as the initialisers left them.
            stmts.append(S(ctx.q('mix'), '(hash());'))
        return N('m', [B(stmts)])

    def object_methods(self, c):
        """equals (now and then) and hashCode (as planned) of class c."""
        out = []
        ctx = Ctx(self, None, c, False, 0)
        if self.chance(0.5):
            terms = []
            sup_eq = c.sup is not None and self.chance(0.5)
            if sup_eq:
                terms.append(X('super.equals(o)'))
            for f in c.fields:
                if f.t == 'String':
                    terms.append(X('(', f.name, ' == null ? q.', f.name, ' == null : ', f.name, '.equals(q.', f.name, '))'))
                else:
                    terms.append(X(f.name, ' == q.', f.name))
            cond = [terms[0]] if terms else ['true']
            for t in terms[1:]:
                cond += [' && ', t]
            out.append(N('m', ['public boolean equals(Object o) ', B([
                S('if (!(o instanceof ', c.name, ')) return false;'),
                S(c.name, ' q = (', c.name, ') o;'),
                S('return ', X(*cond), ';')])]))
        if c.hash_code:
            if c.sup is not None and self.hashes(c.sup) and self.chance(0.5):
                out.append(N('m', ['public int hashCode() ', B([S('return super.hashCode() * 31 + (int) hash();')])]))
            else:
                out.append(N('m', ['public int hashCode() ', B([S('long h = hash();'), S('return (int) (h ^ (h >>> 32));')])]))
        return out

    def clone_methods(self, c):
        """dup() in a root class: clone() called from inside, its checked
        exception turned into an XE; in class c, now and then an override
        of clone() that changes the copy's fields of c."""
        out = []
        if c.sup is None:
            out.append(N('m', ['Object dup() ', B([
                S('try ', B([S('return clone();')]), ' catch (CloneNotSupportedException e) ',
                  B([S('throw new XE(', str(self.r.randint(20, 60)), ');')]))])]))
        if c.clone_override:
            ctx = Ctx(self, None, c, False, 0)
            stmts = [S(c.name, ' q = (', c.name, ') super.clone();')]
            for f in c.fields:
                if not self.chance(0.6):
                    continue
                if f.t in NUMERIC:
                    stmts.append(S('q.', f.name, self.r.choice([' += ', ' -= ']), self.literal(f.t), ';'))
                elif f.t == 'boolean':
                    stmts.append(S('q.', f.name, ' = !', f.name, ';'))
                elif f.t == 'String':
                    stmts.append(S('q.', f.name, ' = ', self.literal('String'), ' + ', f.name, ';'))
            if self.chance(0.3):
                stmts.append(S(ctx.q('mix'), '(q.hash() - hash());'))
            stmts.append(S('return q;'))
            out.append(N('m', ['protected Object clone() throws CloneNotSupportedException ', B(stmts)]))
        return out

    def kclass_node(self, k):
        """A class whose static initialiser throws now and then, as the
        program's state is when the class is first used: the use that
        starts it meets ExceptionInInitializerError, every later one
        NoClassDefFoundError."""
        m = self.mainc.name + '.ck'
        way = self.r.choice(['throw', 'divide', 'index'])
        stmts = [S('v = v * 31 + (int) (', m, ' >>> ', str(self.r.randint(0, 40)), ');')]
        if way == 'throw':
            stmts.append(S('if ((v & 3) == ', str(self.r.randint(0, 3)), ') throw new XE(v & 15);'))
        elif way == 'divide':
            stmts.append(S('v = v / (v & 1);'))
        else:
            stmts.append(S('v = new int[v & 3][0].length + v;'))
        members = [N('m', ['static int v = ', self.literal('int'), ';']),
                   N('m', ['static ', B(stmts)]),
                   N('m', ['static int get(int a) ', B([S('return v ^ a;')])])]
        head = ['static '] if self.nested else []
        return N('c', head + ['class ', k.name, ' {', N('ml', members), '}'])

    def helpers(self):
        out = [
            N('m', ['static long ck;']),
            N('m', ['static final Object lock = new Object();']),
            N('m', ['static void mix(long v) ', B([S('ck = ck * 1000003L + v;'), S('ck ^= ck >>> 29;')])]),
            N('m', ['static void mixz(boolean b) ', B([S('mix(b ? 1231 : 1237);')])]),
            N('m', ['static void mixs(String s) ', B([S('mix(s.length());'), S('mix(s.hashCode());')])]),
            N('m', ['static String cap(String s) ', B([S('return s.length() > 40 ? s.substring(s.length() - 20) : s;')])]),
            N('m', ['static StringBuffer capb(StringBuffer b) ', B([S('if (b.length() > 40) b.setLength(20);'),
                                                                    S('return b;')])]),
        ]
        if self.on('fp'):
            out += [
                N('m', ['static void mixd(double d) ', B([S('mix(hd(d));')])]),
                # The value of a double, exactly: its sign, exponent and
                # integral mantissa, found by exact scaling by powers of two.
                N('m', ['static long hd(double d) ', B([
                    S('if (d != d) return 0x7ff80000L;'),
                    S('if (d == 0) return 1 / d < 0 ? -7 : 7;'),
                    S('long s = 1;'),
                    S('if (d < 0) { s = -1; d = -d; }'),
                    S('if (d > 1.7976931348623157E308) return s * 0x7ff00000L;'),
                    S('int e = 0;'),
                    S('while (d < 1.0) { d = d * 4294967296.0; e -= 32; }'),
                    S('while (d >= 9007199254740992.0) { d = d * 0.5; e++; }'),
                    S('while (d < 4503599627370496.0) { d = d * 2; e--; }'),
                    S('return s * ((long) d * 2053 + e);')])]),
            ]
        out.append(N('m', ['static int code(Throwable t) ', B([
            S('if (t == null) return 0;'),
            S('if (t instanceof ArithmeticException) return 1;'),
            S('if (t instanceof ArrayIndexOutOfBoundsException) return 2;'),
            S('if (t instanceof NullPointerException) return 3;'),
            S('if (t instanceof ClassCastException) return 4;'),
            S('if (t instanceof NegativeArraySizeException) return 5;'),
            S('if (t instanceof ArrayStoreException) return 10;'),
            S('if (t instanceof ExceptionInInitializerError) return 300 + code(((ExceptionInInitializerError) t).getException());'),
            S('if (t instanceof NoClassDefFoundError) return 400;'),
            S('if (t instanceof IndexOutOfBoundsException) return 6;'),
            S('if (t instanceof XE) return 100 + ((XE) t).code;'),
            S('if (t instanceof XC) return 200 + ((XC) t).code;'),
            S('if (t instanceof RuntimeException) return 7;'),
            S('if (t instanceof Exception) return 8;'),
            S('return 9;')])]))
        return out

    def assemble(self, segs):
        main = self.mainc
        members = self.helpers()
        for v in main.statics:
            members.append(self.field_decl(v, main, True))
        if self.on('statics') and self.chance(0.5):
            members.append(self.static_block(main))
        members += main.members
        members += segs
        members.append(self.state_method())
        calls = []
        for k in range(len(segs)):
            calls.append(S('try ', B([S('seg%d();' % k)]), ' catch (Throwable t) ', B([S('mix(code(t));')])))
            calls.append(S('System.out.println("seg%d " + ck + " " + state());' % k))
        members.append(N('m', ['public static void main(String[] args) ', B(calls)]))
        # The array hashers state() and hash() use (and those they use).
        done = set()
        while True:
            todo = sorted(k for k in self.need if k.startswith('h') and k not in done)
            if not todo:
                break
            for key in todo:
                done.add(key)
                t = key[1:].replace('A', '[]')
                members.append(self.array_hasher(t))
        others = [self.class_node(c) for c in self.ifaces + self.classes]
        others += [self.kclass_node(k) for k in self.kclasses]
        st = 'static ' if self.nested else ''
        others.append(N('c', [st, 'class XE extends RuntimeException {', N('ml', [
            N('m', ['int code;']), N('m', ['XE(int c) ', B([S('code = c;')])])]), '}']))
        others.append(N('c', [st, 'class XF extends XE {', N('ml', [N('m', ['XF(int c) ', B([S('super(c + 1);')])])]), '}']))
        others.append(N('c', [st, 'class XC extends Exception {', N('ml', [
            N('m', ['int code;']), N('m', ['XC(int c) ', B([S('code = c;')])])]), '}']))
        if self.nested:
            # Member classes of the main class: their names mean the same
            # everywhere in the program.
            members += others
            others = []
        classes = [N('c', ['public class ', main.name, ' {', N('ml', members), '}'])] + others
        head = N('x', ['// seed %d%s, features %s\n' % (self.seed, ' (small)' if self.small else '', ','.join(sorted(self.f)))])
        return N('prog', [head] + classes)


def parse_features(spec):
    feats = set(FEATURES)
    if not spec:
        return feats
    for item in spec.split(','):
        item = item.strip()
        if not item:
            continue
        if item == 'none':
            feats = set()
        elif item == 'all':
            feats = set(FEATURES)
        elif item[0] in '+-':
            name = item[1:]
            if name not in FEATURES:
                raise SystemExit('unknown feature %r (features: %s)' % (name, ', '.join(FEATURES)))
            if item[0] == '+':
                feats.add(name)
            else:
                feats.discard(name)
        else:
            if item not in FEATURES:
                raise SystemExit('unknown feature %r (features: %s)' % (item, ', '.join(FEATURES)))
            feats.add(item)
    return feats


def joined_features(argv):
    """argv with "--features LIST" written as "--features=LIST": a list
    that starts with "-" (as "-fp,-exc" does) would be taken for an
    option of its own."""
    out = []
    it = iter(argv)
    for a in it:
        if a == '--features':
            out.append('--features=' + next(it, ''))
        else:
            out.append(a)
    return out


def generate(seed, features=None, main='Main', small=False):
    """The tree of the program of this seed (a smaller one with small)."""
    return Gen(seed, features, main, small).program()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('seed', type=int)
    ap.add_argument('--features', default='', help='e.g. -fp,-exc or none,+loops')
    ap.add_argument('--class', dest='cls', default='Main')
    ap.add_argument('--small', action='store_true', help='fewer classes, methods and statements')
    ap.add_argument('-o', dest='out', help='the file to write (default standard output)')
    ap.add_argument('--list', action='store_true', help='list the features and exit')
    a = ap.parse_args(joined_features(sys.argv[1:]))
    if a.list:
        for k, v in FEATURES.items():
            print('%-10s %s' % (k, v))
        return
    src = jast.text(generate(a.seed, parse_features(a.features), a.cls, a.small))
    if a.out:
        with open(a.out, 'w') as f:
            f.write(src)
    else:
        sys.stdout.write(src)


if __name__ == '__main__':
    main()
