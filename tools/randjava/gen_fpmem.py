"""One more segment of a program, part of the generator (Gen): double and
float arithmetic over values read from memory -- elements of double[] and
float[] arrays, static fields and fields of an object -- filled with values
across the whole exponent range and at its edges (`fpmem`).  The methods
compute trees of + - * / over those elements and fields: stencils, sums of
rows, products of three or four of them, quotients, compound assignments
into elements and fields, floats and doubles mixed with casts, in loops
and in straight code, half of them strictfp; every result is mixed in by
its bits.  Most rounds keep the values within a few powers of two of 1,
scaled now and then by a power of two near 2^16 .. 2^512 (or its
inverse), so that a whole tree's values lie near, inside or just past a
window of exponents; the others put zeros, denormals, the largest values,
infinities, NaN and powers of two just inside and just past those windows
among them.

Like the segments of gen_shapes, it is drawn from streams of its own and
comes after the other segments, so that the rest of a seed's program is
the same with or without it; what it adds to the main class (methods,
fields and a small static member class, all named fm... or Fm...) comes
after its other members."""

import math

from jast import B, E, N, S, f32, lit

# The windows of exponents: powers of two 2^k and 2^-k, the values next
# to them, and scales that move a value of about 1 near them.
FM_WINDOWS = (16, 32, 64, 128, 256, 512)
FM_DOUBLE_EDGES = [0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
                   -2.2250738585072014e-308, 1e-310, 1.7976931348623157e308, -1.7976931348623157e308,
                   8.98846567431158e307, float('inf'), float('-inf'), float('nan'), 1.0, -1.0,
                   0.9999999999999999, 1.0000000000000002, 0.49999999999999994, 2.0, 3.0]
FM_FLOAT_EDGES = [0.0, -0.0, 1.401298464324817e-45, 1.1754943508222875e-38, 1.1754942106924411e-38,
                  3.4028234663852886e38, -3.4028234663852886e38, float('inf'), float('-inf'), float('nan'),
                  1.0, -1.0, 0.99999994, 1.0000001, 16777216.0, 16777217.0, 65536.0, 1.52587890625e-05]
FM_FLOAT_EDGES = [f32(v) for v in FM_FLOAT_EDGES]
# The double arrays and fields of the segment as a method of it names them.
FM_DARRAYS = ('a', 'b', 'fmC', 'o.c')
FM_FARRAYS = ('g', 'fmH')
FM_DFIELDS = ('fmS0', 'fmS1', 'o.x', 'o.y')
FM_FFIELDS = ('fmT0', 'o.g')
FM_CONSTS = (0.5, 2.0, 3.0, 0.1, 1.5, -1.0, 1e-3, 1e3, 65536.0, 1.52587890625e-05)


class FpMem:
    # ---------------------------------------------------------------- fpmem

    def fpmem_segment(self, k):
        """seg<k>: rounds of fmFill(r), which fills the arrays and fields
        from the pools of values (scaled by a power of two in some rounds),
        and of calls of the methods fm<n>(a, b, g, o, p, n) over them, with
        the arrays passed in another order each call (the same array as
        two of them now and then); the results and then every element and
        field are mixed in by their bits."""
        saved = self.r, self.names
        self.r, self.names = self.fpm_r, dict(self.names)
        try:
            main = self.mainc
            r = self.r
            n = r.randint(4, 9)
            main.members += [
                N('m', ['static long fmD(double d) ',
                        B([S('return d != d ? 0x7ff8000000000000L : Double.doubleToLongBits(d);')])]),
                N('m', ['static int fmF(float f) ', B([S('return f != f ? 0x7fc00000 : Float.floatToIntBits(f);')])]),
                N('m', ['static class FmO ', B([S('double x, y;'), S('float g;'), S('double[] c = new double[', str(n),
                                                                                  '];')])]),
                N('m', ['static double[] fmA = new double[', str(n), '], fmB = new double[', str(n),
                        '], fmC = new double[', str(n), '];']),
                N('m', ['static float[] fmG = new float[', str(n), '], fmH = new float[', str(n), '];']),
                N('m', ['static double fmS0, fmS1;']),
                N('m', ['static float fmT0;']),
                N('m', ['static FmO fmO = new FmO();']),
            ]
            self.fm_pools()
            main.members.append(self.fm_fill(n))
            main.members.append(N('m', ['static long fmHash() ', B([
                S('long h = 0;'),
                S('for (int i = 0; i < fmA.length; i++) h = h * 31 + fmD(fmA[i]) + 3 * fmD(fmB[i]) + 5 * fmD(fmC[i])'
                  ' + 7 * fmD(fmO.c[i]) + 11 * fmF(fmG[i]) + 13 * fmF(fmH[i]);'),
                S('return h * 31 + fmD(fmS0) + 3 * fmD(fmS1) + 5 * fmF(fmT0) + 7 * fmD(fmO.x) + 11 * fmD(fmO.y)'
                  ' + 13 * fmF(fmO.g);')])]))
            names = [self.fm_method(n) for _ in range(r.randint(1, 2) if self.small else r.randint(4, 8))]
            calls = []
            darrs = ['fmA', 'fmB', 'fmC', 'fmO.c']
            for name in names:
                a = r.choice(darrs)
                b = a if self.chance(0.2) else r.choice([x for x in darrs if x != a])
                g = r.choice(['fmG', 'fmH'])
                p = 'fmV[(r + %d) %% fmV.length]' % r.randrange(8) if self.chance(0.7) else \
                    'fmX[(r * %d + 1) %% fmX.length]' % r.randint(1, 7)
                calls.append(S('mix(', name, '(', a, ', ', b, ', ', g, ', fmO, ', p, ', r));'))
            rounds = r.randint(4, 6) if self.small else r.randint(8, 12)
            body = [S('for (int r = 0; r < ', str(rounds), '; r++) ',
                      B([S('fmFill(r);')] + calls + [S('mix(fmHash());')]))]
            return N('m', ['static void seg%d() throws Exception ' % k, B(body)])
        finally:
            self.r, self.names = saved

    # The pools: fmV (doubles within 2^-14 .. 2^14), fmX (edges), fmP
    # (scales: 1 and powers of two near the windows' edges), fmW and fmY
    # (floats near 1, float edges).

    def fm_double_near(self, lo, hi):
        """A double of random mantissa and sign, its exponent in [lo, hi]."""
        r = self.r
        v = math.ldexp(r.getrandbits(52) | (1 << 52), r.randint(lo, hi) - 52)
        return -v if self.chance(0.3) else v

    def fm_window_edge(self):
        """A power of two 2^k or 2^-k of a window, the double next to it on
        either side, or a random value just inside or just past it."""
        r = self.r
        k = r.choice(FM_WINDOWS) * r.choice([1, -1])
        v = math.ldexp(1.0, k)
        c = r.randrange(5)
        if c == 1:
            v = math.nextafter(v, 0.0)
        elif c == 2:
            v = math.nextafter(v, math.inf)
        elif c == 3:
            v = math.ldexp(r.getrandbits(52) | (1 << 52), k - 1 - 52)
        elif c == 4:
            v = math.ldexp(r.getrandbits(52) | (1 << 52), k - 52)
        return -v if self.chance(0.3) else v

    def fm_pools(self):
        r = self.r
        main = self.mainc
        near = [self.fm_double_near(-14, 14) for _ in range(r.randint(8, 14))]
        near += r.sample([1.0, 0.5, 3.0, 0.1, -1.0, 1.0000000000000002, 0.9999999999999999, 10.0], 3)
        r.shuffle(near)
        edges = r.sample(FM_DOUBLE_EDGES, r.randint(5, 9))
        edges += [self.fm_window_edge() for _ in range(r.randint(4, 8))]
        edges += [self.fm_double_near(-1074, 1023) for _ in range(r.randint(1, 3))]
        r.shuffle(edges)
        scales = [1.0] * r.randint(2, 4)
        for _ in range(r.randint(3, 6)):
            e = r.choice(FM_WINDOWS) + r.choice([-2, -1, -1, 0, 0, 1])
            scales.append(math.ldexp(r.choice([1.0, 1.0, 1.5, 0.75]), e * r.choice([1, -1])))
        r.shuffle(scales)
        fnear = [f32(math.ldexp(r.getrandbits(23) | (1 << 23), r.randint(-10, 10) - 23) * r.choice([1, 1, -1]))
                 for _ in range(r.randint(5, 9))]
        fedges = r.sample(FM_FLOAT_EDGES, r.randint(4, 8))
        fedges += [f32(math.ldexp(1.0, r.choice([16, 32, 64, 126, 127]) * r.choice([1, -1]))) for _ in range(2)]
        for t, name, vals in (('double', 'fmV', near), ('double', 'fmX', edges), ('double', 'fmP', scales),
                              ('float', 'fmW', fnear), ('float', 'fmY', fedges)):
            main.members.append(N('m', ['static final ', t, '[] ', name, ' = {',
                                        *self.commas([lit(t, v) for v in vals]), '};']))

    def fm_fill(self, n):
        """fmFill(r): every element and field from the pools.  In the even
        rounds only values near 1 (times the round's scales); in the odd
        ones an edge every few elements.  Some rounds then turn one array
        into a geometric sweep through the exponents, or set another to
        the negated values of one, a last bit apart (sums that cancel)."""
        r = self.r

        def pick(near, edge, scale, i):
            q = r.randint(2, 6)
            mul, off = r.choice([1, 2, 3, 5, 7]), r.randrange(7)
            val = '%s[(%s * %d + r * %d + %d) %% %s.length]' % (near, i, mul, r.randint(1, 5), off, near)
            if scale:
                val += ' * fmP[(r + %d) %% fmP.length]' % r.randrange(5)
            return '(r & 1) == 1 && (%s + r) %% %d == 0 ? %s[(%s + r * %d) %% %s.length] : %s' % (
                i, q, edge, i, r.randint(1, 5), edge, val)

        loop = [S(a, '[i] = ', pick('fmV', 'fmX', True, 'i'), ';') for a in ('fmA', 'fmB', 'fmC', 'fmO.c')]
        loop += [S(a, '[i] = ', pick('fmW', 'fmY', False, 'i'), ';') for a in ('fmG', 'fmH')]
        body = [S('for (int i = 0; i < ', str(n), '; i++) ', B(loop))]
        body += [S(f, ' = ', pick('fmV', 'fmX', True, str(j)), ';') for j, f in enumerate(('fmS0', 'fmS1', 'fmO.x', 'fmO.y'))]
        body += [S(f, ' = ', pick('fmW', 'fmY', False, str(j)), ';') for j, f in enumerate(('fmT0', 'fmO.g'))]
        ratio = lit('double', math.ldexp(r.choice([1.0, 1.5, -1.25, 0.875]), r.choice([-97, -61, -37, 29, 53, 83, 127])))
        a = r.choice(['fmA', 'fmB', 'fmC', 'fmO.c'])
        body.append(S('if (r %% 4 == %d) ' % r.randrange(4),
                      B([S('for (int i = 1; i < ', str(n), '; i++) ', B([S(a, '[i] = ', a, '[i - 1] * ', ratio, ';')]))])))
        a, b = r.sample(['fmA', 'fmB', 'fmC', 'fmO.c'], 2)
        body.append(S('if (r %% 3 == %d) ' % r.randrange(3),
                      B([S('for (int i = 0; i < ', str(n), '; i++) ',
                           B([S(b, '[i] = -', a, '[i] * ', r.choice(['1.0000000000000002', '0.9999999999999999']), ';')]))])))
        return N('m', ['static void fmFill(int r) ', B(body)])

    # ------------------------------------------------------------ methods

    def fm_method(self, n):
        r = self.r
        name = self.name('fm')
        # The locals' initialisers read no local.
        ctx = {'n': n, 'idx': None, 'stencil': None, 'loops': 0, 'dl': ['p'], 'fl': ['g[0]'], 'iv': ['n']}
        body = [S('double d0 = ', self.fm_dleaf(ctx), ', d1 = ', lit('double', self.fm_double_near(-3, 3)), ';'),
                S('float f0 = ', self.fm_fleaf(ctx), ';'),
                S('long h = 0;')]
        ctx['dl'], ctx['fl'] = ['d0', 'd1', 'p'], ['f0']
        for _ in range(r.randint(2, 5) if self.small else r.randint(3, 7)):
            body.append(self.fm_stmt(ctx, 0))
        body.append(S('return h * 31 + fmD(d0) + 3 * fmD(d1) + 5 * fmF(f0);'))
        head = ['static '] + (['strictfp '] if self.chance(0.5) else [])
        self.mainc.members.append(N('m', head + ['long ', name, '(double[] a, double[] b, float[] g, FmO o, double p, int n) ',
                                                 B(body)]))
        return name

    def fm_index(self, ctx):
        if ctx['idx'] is None:
            return str(self.r.randrange(ctx['n']))
        return self.r.choice(ctx['idx'])

    def fm_dleaf(self, ctx):
        return self.fm_leaf(ctx, 'double')

    def fm_fleaf(self, ctx):
        return self.fm_leaf(ctx, 'float')

    def fm_leaf(self, ctx, t):
        """A double (or float) read from memory (mostly), a local, a
        constant, or a value of the other type or an int converted."""
        r = self.r
        double = t == 'double'
        c = r.randrange(20)
        if c < 9:
            return E(t, r.choice(FM_DARRAYS if double else FM_FARRAYS), '[', self.fm_index(ctx), ']')
        if c < 12:
            return E(t, r.choice(FM_DFIELDS if double else FM_FFIELDS))
        if c < 14:
            return E(t, r.choice(ctx['dl' if double else 'fl']))
        if c < 16:
            if double and self.chance(0.5):
                return lit(t, self.fm_window_edge() if self.chance(0.5) else self.fm_double_near(-14, 14))
            return lit(t, f32(r.choice(FM_CONSTS)) if not double else r.choice(FM_CONSTS))
        if c < 19:
            return E(t, '((', t, ') ', self.fm_leaf(ctx, 'float' if double else 'double'), ')')
        return E(t, '((', t, ') ', r.choice(ctx['iv']), ')')

    def fm_chain(self, ctx, ops, count):
        """Leaves joined left to right by the operators drawn from ops."""
        x = self.fm_dleaf(ctx)
        for _ in range(count - 1):
            x = E('double', '(', x, ' ', self.r.choice(ops), ' ', self.fm_dleaf(ctx), ')')
        return x

    def fm_d(self, ctx, k):
        """A double expression of depth up to k over the leaves."""
        r = self.r
        if k <= 0 or self.chance(0.2):
            return self.fm_dleaf(ctx)
        c = r.randrange(12)
        if c < 4:
            return E('double', '(', self.fm_d(ctx, k - 1), ' ', r.choice('**++-//'), ' ', self.fm_d(ctx, k - 1), ')')
        if c == 4 and ctx['stencil'] is not None:
            # A stencil: the neighbours of an element.
            lo, hi = ctx['stencil']
            x, y = r.choice(FM_DARRAYS), r.choice(FM_DARRAYS)
            return E('double', '(', x, '[', lo, '] ', r.choice('+-'), ' ', y, '[', hi, '] * ',
                     self.fm_dleaf(ctx), ')')
        if c <= 5:
            # A product (or quotient) of three or four leaves, now and then
            # of up to nine (which only a narrow window keeps in range), or
            # a product of sums.
            if self.chance(0.2):
                x = self.fm_chain(ctx, '+-', 2)
                for _ in range(r.randint(1, 3)):
                    x = E('double', '(', x, ' ', r.choice('**/'), ' ', self.fm_chain(ctx, '+-', r.randint(1, 2)), ')')
                return x
            return self.fm_chain(ctx, '***/', r.randint(5, 9) if self.chance(0.25) else r.randint(3, 4))
        if c == 6:
            # a[i] * b[i] + c[i] * d[i]
            return E('double', '(', self.fm_chain(ctx, '*', 2), ' ', r.choice('+-'), ' ', self.fm_chain(ctx, '*', 2), ')')
        if c == 7:
            return E('double', '(', self.fm_d(ctx, k - 1), ' / ', self.fm_d(ctx, k - 1), ')')
        if c == 8:
            return E('double', '(-', self.fm_d(ctx, k - 1), ')')
        if c == 9:
            # Rounded to a float on the way.
            return E('double', '((double) (float) ', self.fm_d(ctx, k - 1), ')')
        if c == 10:
            return E('double', '(', self.fm_d(ctx, k - 1), ' ', r.choice('*+/-'), ' ', self.fm_f(ctx, k - 1), ')')
        return E('double', '(', self.fm_d(ctx, k - 1), ' ', r.choice('*+'), ' ', self.fm_chain(ctx, '*+', 2), ')')

    def fm_f(self, ctx, k):
        """A float expression of depth up to k."""
        r = self.r
        if k <= 0 or self.chance(0.3):
            return self.fm_fleaf(ctx)
        c = r.randrange(5)
        if c < 3:
            return E('float', '(', self.fm_f(ctx, k - 1), ' ', r.choice('**+-/'), ' ', self.fm_f(ctx, k - 1), ')')
        if c == 3:
            return E('float', '((float) ', self.fm_d(ctx, k - 1), ')')
        return E('float', '(', self.fm_fleaf(ctx), ' * ', self.fm_fleaf(ctx), ' * ', self.fm_fleaf(ctx), ')')

    def fm_dlval(self, ctx):
        r = self.r
        if self.chance(0.6):
            return '%s[%s]' % (r.choice(FM_DARRAYS), self.fm_index(ctx))
        if self.chance(0.6):
            return r.choice(FM_DFIELDS)
        return r.choice(['d0', 'd1'])

    def fm_flval(self, ctx):
        r = self.r
        if self.chance(0.6):
            return '%s[%s]' % (r.choice(FM_FARRAYS), self.fm_index(ctx))
        return r.choice(list(FM_FFIELDS) + ['f0'])

    def fm_stmt(self, ctx, depth):
        r = self.r
        c = r.randrange(13 if depth < 2 else 10)
        if c <= 1:
            return S('h = h * 31 + fmD(', self.fm_d(ctx, r.randint(1, 3)), ');')
        if c == 2:
            return S('h = h * 31 + fmF(', self.fm_f(ctx, r.randint(1, 2)), ');')
        if c <= 5:
            return S(self.fm_dlval(ctx), ' ', r.choice(['=', '=', '+=', '-=', '*=', '/=']), ' ',
                     self.fm_d(ctx, r.randint(1, 3)), ';')
        if c == 6:
            lv, op = self.fm_flval(ctx), r.choice(['=', '+=', '*=', '-=', '/='])
            if op == '=':
                return S(lv, ' = ', self.fm_f(ctx, 2) if self.chance(0.5) else E('float', '(float) ', self.fm_d(ctx, 2)), ';')
            # A compound assignment narrows its double or float result.
            return S(lv, ' ', op, ' ', self.fm_d(ctx, 2) if self.chance(0.5) else self.fm_f(ctx, 2), ';')
        if c == 7:
            return S('h = h * 31 + ', r.choice(['(long) ', '(int) ']), '(', self.fm_d(ctx, 2), ');')
        if c == 8:
            return S('if (', self.fm_d(ctx, 2), ' ', r.choice(['<', '<=', '>', '>=', '==', '!=']), ' ',
                     self.fm_d(ctx, 1), ') ', B([self.fm_stmt(ctx, 2)]), ' else ', B([S('h += 3;')]))
        if c == 9:
            return S('d', r.choice('01'), ' = ', self.fm_d(ctx, r.randint(1, 3)), ';')
        return self.fm_loop(ctx, depth)

    def fm_loop(self, ctx, depth):
        """A loop over the elements (stencils over the neighbours of i, or
        down, or by twos), now and then summing into a local of its own
        that is mixed in after it."""
        r = self.r
        k = ctx['loops']
        ctx['loops'] += 1
        v = 'i%d' % k
        form = r.randrange(3)
        stencil = None
        if form == 0:
            head = 'for (int %s = 1; %s < a.length - 1; %s++) ' % (v, v, v)
            idx = [v, v + ' - 1', v + ' + 1']
            stencil = (idx[1], idx[2])
        elif form == 1:
            head = 'for (int %s = a.length - 1; %s >= 0; %s--) ' % (v, v, v)
            idx = [v]
        else:
            head = 'for (int %s = %d; %s < b.length; %s += 2) ' % (v, r.randrange(2), v, v)
            idx = [v]
        saved = ctx['idx'], ctx['stencil'], list(ctx['dl']), list(ctx['iv'])
        # The indices of the enclosing loops stay valid: every array has the
        # same length.
        ctx['idx'] = idx + (saved[0] or [])
        ctx['stencil'] = stencil or saved[1]
        ctx['iv'].append(v)
        acc = None
        out = []
        if self.chance(0.45):
            acc = 's%d' % k
            out.append(S('double ', acc, ' = ', lit('double', r.choice([0.0, -0.0, 1.0])), ';'))
        body = []
        if acc is not None:
            body.append(S(acc, ' ', r.choice(['+=', '+=', '-=', '*=']), ' ', self.fm_d(ctx, r.randint(1, 2)), ';'))
            ctx['dl'].append(acc)
        body += [self.fm_stmt(ctx, depth + 1) for _ in range(r.randint(1, 3))]
        r.shuffle(body)
        out.append(S(head, B(body)))
        ctx['idx'], ctx['stencil'], ctx['dl'], ctx['iv'] = saved
        ctx['loops'] -= 1
        if acc is None:
            return out[0]
        out.append(S(self.fm_dlval(ctx), ' = ', acc, ';') if self.chance(0.4) else S('h = h * 31 + fmD(', acc, ');'))
        return S(B(out))
