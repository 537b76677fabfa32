"""Two more segments of a program, part of the generator (Gen): methods over
arrays that may or may not leave them, for the stack allocation of arrays
(`stackalloc`), and floating-point arithmetic at the edges of the float
and double ranges, each result mixed in by its bits (`fpedge`).  Like the
segments of gen_flow, each is drawn from streams of its own and comes
after the other segments, so that the rest of a seed's program is the same
with or without them; what they add to the main class (methods, fields
with names no other part of the generator makes: sa..., fp...) comes after
its other members."""

from jast import B, E, N, S, X, lit

# The one-letter codes of the element types, as in the JVM's descriptors:
# the suffix of the per-type helpers and statics of the stackalloc segment.
SA_CODES = {'int': 'I', 'long': 'J', 'byte': 'B', 'char': 'C', 'short': 'S', 'double': 'D', 'float': 'F'}
SA_VARS = 4

# Doubles and floats at the edges: zeros of both signs, the largest and
# least values, the least normal and the denormals, the edges of the int
# and long ranges, 1 and its neighbours, NaN and the infinities (named).
FP_DOUBLES = [0.0, -0.0, 1.0, -1.0, 0.5, 3.0, 1e308, -1e308, 2.2250738585072014e-308, 2.225073858507201e-308,
              1e-300, 1e-160, 1e160, 1.5e154, -1.5e154, 1.0000000000000002, 0.1, 2147483647.0, 2147483648.0,
              -2147483649.0, 9.223372036854775807e18, -9.3e18, 4.503599627370497e15, 1e-320, 0.9999999999999999,
              1.7976931348623155e308, 8.98846567431158e307, 3.4028235e38, 1.401298464324817e-45, 65536.0,
              -2147483648.0, 0.49999999999999994, 2.5, -2.5, 4294967296.0]
FP_DOUBLE_NAMES = ['Double.MAX_VALUE', 'Double.MIN_VALUE', 'Double.NaN', 'Double.POSITIVE_INFINITY',
                   'Double.NEGATIVE_INFINITY']
FP_FLOATS = [0.0, -0.0, 1.0, -1.0, 0.5, 1.17549435e-38, 1e-38, 1e38, -1e38, 16777217.0, 16777216.0, 2147483648.0,
             1.0000001, 0.1, 3e-39, 1.8446744e19, -2.5, 9.223372e18, 65535.5]
FP_FLOAT_NAMES = ['Float.MAX_VALUE', 'Float.MIN_VALUE', 'Float.NaN', 'Float.POSITIVE_INFINITY',
                  'Float.NEGATIVE_INFINITY']


class Shapes:
    # ----------------------------------------------------------- stackalloc

    def stackalloc_segment(self, k):
        """seg<k>: calls of methods sa<n>(n, p), for n from 0 to 4, each
        over four array locals of one element type: arrays of constant and
        of run-time length made, copied between the locals, cleared, stored
        into statics, into an Object[] and a T[][] and read back, handed to
        calls that keep them, return one of two or only read them, copied
        by System.arraycopy and clone(), inside loops of three forms with
        break and continue, ifs, try/catch/finally around faults and
        synchronized blocks.  Which of them leave the method decides where
        an optimiser may place them.  After each call the result (or the
        exception) is mixed in, then the contents of every array the
        statics reach and of the argument."""
        saved = self.r, self.names
        self.r, self.names = self.stacks_r, dict(self.names)
        try:
            types = ['int'] * 4
            if self.on('long'):
                types += ['long'] * 2
            if self.on('narrow'):
                types += ['byte', 'char', 'short']
            if self.on('fp'):
                types += ['double', 'float']
            used = []
            calls = []
            for _ in range(self.r.randint(2, 3) if self.small else self.r.randint(5, 9)):
                t = self.r.choice(types)
                if t not in used:
                    used.append(t)
                name = self.sa_method(t)
                c = SA_CODES[t]
                calls.append(S('try ', B([S('mix(', name, '(n, saP', c, '));')]), ' catch (RuntimeException x) ',
                               B([S('mix(code(x));')])))
                calls.append(S('mix(saHash(saG', c, ') * 7 + saHash(saLast) * 5 + saHash(saKept[0]) * 3 + ',
                               'saHash(saKept[1]) + saHash(saP', c, '));'))
            self.mainc.members += self.sa_helpers(used)
            stmts = [S(t, '[] saP', SA_CODES[t], ' = {5, 6, 7};') for t in used]
            stmts.append(S('for (int n = 0; n < 5; n++) ', B(calls)))
            return N('m', ['static void seg%d() throws Exception ' % k, B(stmts)])
        finally:
            self.r, self.names = saved

    def sa_helpers(self, used):
        """Main's members the methods use: per element type a static, a
        maker, a reader, a chooser; a keeper, and a hash of any array."""
        out = [N('m', ['static Object saLast;']), N('m', ['static Object[] saKept = new Object[2];']),
               N('m', ['static void saKeep(Object a, int w) ', B([S('saKept[w] = a;')])])]
        if 'double' in used or 'float' in used:
            # The bits of a double, every NaN as one.
            out.append(N('m', ['static long saBits(double d) ',
                               B([S('return d != d ? 0x7ff8000000000000L : Double.doubleToLongBits(d);')])]))
        hash_body = [S('if (o == null) return -9;')]
        for t in used:
            c = SA_CODES[t]
            out += [
                N('m', ['static ', t, '[] saG', c, ';']),
                N('m', ['static ', t, '[] saMk', c, '(int k) ',
                        B([S(t, '[] a = new ', t, '[k];'), S('a[0] = (', t, ') k;'), S('return a;')])]),
                N('m', ['static long saSum(', t, '[] a) ',
                        B([S('if (a == null) return -9;'), S('long s = a.length;'),
                           S('for (int i = 0; i < a.length; i++) s = s * 3 + ', self.sa_long(t, 'a[i]'), ';'),
                           S('return s;')])]),
                N('m', ['static ', t, '[] saPick(', t, '[] a, ', t, '[] b, long s) ',
                        B([S('return (s & 1) == 0 ? a : b;')])])]
            hash_body.append(S('if (o instanceof ', t, '[]) return saSum((', t, '[]) o);'))
        hash_body.append(S('return -8;'))
        out.append(N('m', ['static long saHash(Object o) ', B(hash_body)]))
        return out

    @staticmethod
    def sa_long(t, e):
        """The element e of an array of t as a long (a double or a float by
        its bits)."""
        if t in ('double', 'float'):
            return X('saBits(', e, ')')
        return X(e)

    def sa_method(self, t):
        """A method sa<n>(int n, T[] p) over four locals T[] a0..a3 (and an
        Object[] O and a T[][] R), returning a long; its name."""
        name = self.name('sa')
        ctx = {'t': t, 'c': SA_CODES[t], 'loops': 0, 'budget': 10 if self.small else 18, 'tries': 0}
        body = [S('long s = ', lit('long', self.r.randint(0, 99)), ';'),
                S(t, '[][] R = new ', t, '[2][];'),
                S('Object[] O = new Object[] {p, new ', t, '[1]};')]
        for v in range(SA_VARS):
            init = self.r.choice(['null', 'p', 'new %s[%d]' % (t, self.r.randint(1, 3)),
                                  'new %s[] {%d, %d}' % (t, v, self.r.randint(0, 9))])
            body.append(S(t, '[] a', str(v), ' = ', init, ';'))
        body += self.sa_block(ctx, 0, self.r.randint(4, 10))
        fold = ' : '.join('k == %d ? a%d' % (v, v) for v in range(SA_VARS - 1)) + ' : a%d' % (SA_VARS - 1)
        body.append(S('for (int k = 0; k < ', str(SA_VARS), '; k++) ', B([
            S(t, '[] x = ', fold, ';'),
            S('if (x != null) for (int j = 0; j < x.length; j++) s = s * 31 + ', self.sa_long(t, 'x[j]'),
              '; else s += 17;')])))
        if self.chance(0.3):
            body.append(S('saLast = ', self.sa_var(), ';'))
        body.append(S('return s;'))
        head = ['static '] + (['synchronized '] if self.on('sync') and self.chance(0.1) else [])
        self.mainc.members.append(N('m', head + ['long ', name, '(int n, ', t, '[] p) ', B(body)]))
        return name

    def sa_var(self):
        return 'a%d' % self.r.randrange(SA_VARS)

    def sa_elem(self, ctx, e):
        """The long expression e as an element of the method's arrays."""
        return X('(', ctx['t'], ') ', e)

    def sa_expr(self, ctx, d=0):
        """A long expression over the locals, the counters and the statics."""
        r = self.r
        t, c = ctx['t'], ctx['c']
        k = r.randrange(9)
        if k == 0:
            return lit('int', r.choice([0, 1, -1, 3, 7, 100, 0x7fffffff, -0x80000000]))
        if k == 1:
            return E('long', 's')
        if k == 2:
            return E('long', 'n')
        if k == 3:
            x = self.sa_var()
            return E('long', '(', x, ' == null ? -3 : ', self.sa_long(t, x + '[0]'), ')')
        if k == 4:
            x = self.sa_var()
            return E('long', '(', x, ' == null ? -5 : ', x, '.length)')
        if k == 5 and d < 2:
            return E('long', '(', self.sa_expr(ctx, d + 1), ' ', r.choice('+-*^&|'), ' ', self.sa_expr(ctx, d + 1), ')')
        if k == 6:
            g = 'saG' + c
            return E('long', '(', g, ' == null ? 11 : ', self.sa_long(t, g + '[' + g + '.length - 1]'), ')')
        if k == 7:
            return E('long', 'saSum(', self.sa_var(), ')')
        if ctx['loops'] > 0:
            return E('long', 'i%d' % r.randrange(ctx['loops']))
        return lit('int', r.randrange(10))

    def sa_alloc(self, ctx, in_try=False):
        """A new array (or one made elsewhere, or read back) for a local."""
        r = self.r
        t, c = ctx['t'], ctx['c']
        k = r.randrange(8 if in_try else 7)
        if k == 0:
            return X('new ', t, '[', str(r.randint(1, 4)), ']')
        if k == 1:
            return X('new ', t, '[(n & 3) + 1]')
        if k == 2:
            return X('new ', t, '[] {', self.sa_elem(ctx, self.sa_expr(ctx)), ', ', self.sa_elem(ctx, self.sa_expr(ctx)), '}')
        if k == 3:
            return X('saMk', c, '(', str(r.randint(1, 3)), ')')
        if k == 4:
            return X('(', t, '[]) O[', str(r.randrange(2)), ']')
        if k == 5:
            return X('new ', t, '[n + ', str(r.randint(1, 2)), ']')
        if k == 6:
            return X('new ', t, '[', str(r.randint(1, 2)), ']')
        # A length that is negative or zero now and then.
        return X('new ', t, '[n - ', str(r.randint(1, 2)), ']')

    def sa_cond(self, ctx):
        r = self.r
        x, y = self.sa_var(), self.sa_var()
        return E('boolean', r.choice(['(s % 2 == 0)', '(%s == null)' % x, '(n > 3)', '(%s == %s)' % (x, y),
                                      '(%s != null && %s.length > 1)' % (x, x), '((s & 4) != 0)']))

    def sa_block(self, ctx, depth, count):
        out = []
        for _ in range(count):
            out += self.sa_stmt(ctx, depth)
        return out

    def sa_stmt(self, ctx, depth):
        """The statements of one random choice (a list)."""
        r = self.r
        t, c = ctx['t'], ctx['c']
        fp = t in ('double', 'float')
        k = r.randrange(25 if depth < 3 and ctx['budget'] > 0 else 13)
        ctx['budget'] -= 1
        x, y = self.sa_var(), self.sa_var()
        if k <= 2:
            return [S(x, ' = ', self.sa_alloc(ctx), ';')]
        if k == 3:
            return [S(x, ' = ', y, ';')]
        if k == 4:
            return [S('if (', x, ' != null) ', x, '[', x, '.length - 1] += ', self.sa_elem(ctx, self.sa_expr(ctx)), ';')]
        if k == 5:
            return [S('s = s * 31 + (', x, ' == null ? -1 : ', self.sa_long(t, x + '[0]'), ' * 3 + ', x, '.length);')]
        if k == 6:
            return [S('if (', x, ' != null) ', B([S('saG', c, ' = ', x, ';')]))]
        if k == 7:
            return [S('s += saSum(', x, ');')]
        if k == 8:
            return [S('saKeep(', x, ', ', str(r.randrange(2)), ');')]
        if k == 9:
            return [S(x, ' = null;')]
        if k == 10:
            return [S(x, ' = saPick(', x, ', ', y, ', s);')]
        if k == 11:
            return [S('if (', x, ' != null && ', y, ' != null && ', x, ' != ', y, ') s ^= 1 << (', x, '.length + ',
                      y, '.length);')]
        if k == 12:
            return [S('s = s * 7 + ', self.sa_expr(ctx), ';')]
        if k <= 14 and self.on('loops'):
            return [self.sa_loop(ctx, depth)]
        if k == 15:
            return [S('if (', self.sa_cond(ctx), ') ', B(self.sa_block(ctx, depth + 1, r.randint(1, 3))), ' else ',
                      B(self.sa_block(ctx, depth + 1, r.randint(1, 3))))]
        if k == 16:
            return [self.sa_try(ctx, depth)]
        if k == 17:
            return [S('O[', str(r.randrange(2)), '] = ', x, ';')]
        if k == 18:
            return [S('R[', str(r.randrange(2)), '] = ', x, ';'), S(y, ' = R[', str(r.randrange(2)), '];')]
        if k == 19 and self.on('sync'):
            op = '+=' if fp else '^='
            return [S('if (', x, ' != null) synchronized (', x, ') ', B([S(x, '[0] ', op, ' ', self.sa_elem(ctx, 's'), ';')]))]
        if k == 20 and self.on('copy'):
            if self.chance(0.5):
                return [S('if (', x, ' != null && ', y, ' != null) System.arraycopy(', y, ', 0, ', x, ', 0, 1);')]
            return [S('if (', x, ' != null && ', y, ' != null) System.arraycopy(', y, ', ', y, '.length > 1 ? 1 : 0, ',
                      x, ', 0, Math.min(', x, '.length, ', y, '.length - 1));')]
        if k == 21 and self.on('copy'):
            return [S('if (', y, ' != null) ', x, ' = (', t, '[]) ', y, '.clone();')]
        if k == 22:
            return [S('if (', x, ' != null) ', B([S(t, '[] w = ', x, '.length > 1 ? ', x, ' : ', self.sa_alloc(ctx), ';'),
                                                  S('w[0]++;'), S(y, ' = w;')]))]
        if k == 23:
            return [S('O[', str(r.randrange(2)), '] = ', x, ';'), S(y, ' = (', t, '[]) O[', str(r.randrange(2)), '];')]
        return [S('s = s * 7 + ', self.sa_expr(ctx), ';')]

    def sa_loop(self, ctx, depth):
        """A loop of one of three forms whose counter only its header or
        condition changes (a continue goes through it), with a break or a
        continue now and then."""
        r = self.r
        i = 'i%d' % ctx['loops']
        if ctx['loops'] >= 3:
            return S('s += 1;')
        ctx['loops'] += 1
        lim = r.choice(['3', 'n', '(n & 3) + 1', '2'])
        body = self.sa_block(ctx, depth + 1, r.randint(1, 4))
        if self.chance(0.35):
            jump = S('if (s % 5 == ', str(r.randrange(5)), ') ', r.choice(['break', 'continue']), ';')
            body.insert(r.randint(0, len(body)), jump)
        ctx['loops'] -= 1
        form = r.randrange(3)
        if form == 0:
            return S('for (int ', i, ' = 0; ', i, ' < ', lim, '; ', i, '++) ', B(body))
        if form == 1:
            return S(B([S('int ', i, ' = 0;'), S('while (', i, '++ < ', lim, ') ', B(body))]))
        return S(B([S('int ', i, ' = ', lim, ';'), S('do ', B(body), ' while (--', i, ' > 0);')]))

    def sa_try(self, ctx, depth):
        """try around a fault (an index, null, a division, a negative
        length, a throw), caught by its class or by RuntimeException, with
        a finally now and then."""
        r = self.r
        t = ctx['t']
        x = self.sa_var()
        body = self.sa_block(ctx, depth + 1, r.randint(1, 3))
        fault = r.choice([S(x, '[', r.choice(['2', '4', 'n']), '] = 1;'),
                          S('if (s % 3 == 0) throw new RuntimeException();'),
                          S('s += 100 / (s & 3);'),
                          S('s += ', x, '.length;'),
                          S(x, ' = ', self.sa_alloc(ctx, True), ';'),
                          S(x, ' = new ', t, '[n - 2];')])
        body.append(fault)
        body += self.sa_block(ctx, depth + 1, r.randint(0, 2))
        ctx['tries'] += 1
        e = 'e%d' % ctx['tries']
        caught = r.choice(['RuntimeException'] * 3 + ['ArrayIndexOutOfBoundsException', 'NullPointerException',
                                                       'ArithmeticException', 'NegativeArraySizeException'])
        handler = [S('s += 7;')] + self.sa_block(ctx, depth + 1, r.randint(0, 2))
        parts = ['try ', B(body), ' catch (', caught, ' ', e, ') ', B(handler)]
        if self.on('finally') and self.chance(0.35):
            parts += [' finally ', B([S('s += 13;')] + self.sa_block(ctx, depth + 1, r.randint(0, 1)))]
        return S(*parts)

    # --------------------------------------------------------------- fpedge

    def fpedge_segment(self, k):
        """seg<k>: calls of methods fp<n>(p, q, g, n) over the pairs of a few
        edge doubles and floats: each sets double, float, int, long (and
        byte, short, char) locals by arithmetic over edge constants (+ - *
        / %, negation, conversions between every integral type and float
        and double, Math's exact functions, conditionals on comparisons of
        every form and NaN), in straight code and in loops, half of the
        methods strictfp, and mixes their bits into its result."""
        saved = self.r, self.names
        self.r, self.names = self.fps_r, dict(self.names)
        try:
            main = self.mainc
            r = self.r
            narrow = self.on('narrow')
            main.members += [
                N('m', ['static long fpD(double d) ',
                        B([S('return d != d ? 0x7ff8000000000000L : Double.doubleToLongBits(d);')])]),
                N('m', ['static int fpF(float f) ', B([S('return f != f ? 0x7fc00000 : Float.floatToIntBits(f);')])])]
            pd = r.sample(range(len(FP_DOUBLES) + len(FP_DOUBLE_NAMES)), 6)
            pf = r.sample(range(len(FP_FLOATS) + len(FP_FLOAT_NAMES)), 3)
            main.members.append(N('m', ['static final double[] fpPD = {', *self.commas([self.fp_dconst(i) for i in pd]), '};']))
            main.members.append(N('m', ['static final float[] fpPF = {', *self.commas([self.fp_fconst(i) for i in pf]), '};']))
            stmts = []
            for _ in range(r.randint(2, 4) if self.small else r.randint(6, 12)):
                name = self.fp_method(narrow)
                stmts.append(S(B([S('long h = 0;'), S(
                    'for (int a = 0; a < fpPD.length; a++) for (int b = 0; b < fpPF.length; b++) h = h * 1000003 + ',
                    name, '(fpPD[a], fpPD[(a + b + 1) % fpPD.length], fpPF[b], a * 3 + b);'), S('mix(h);')])))
            return N('m', ['static void seg%d() throws Exception ' % k, B(stmts)])
        finally:
            self.r, self.names = saved

    def fp_dconst(self, i=None):
        if i is None:
            i = self.r.randrange(len(FP_DOUBLES) + len(FP_DOUBLE_NAMES))
        if i < len(FP_DOUBLES):
            return lit('double', FP_DOUBLES[i])
        return E('double', FP_DOUBLE_NAMES[i - len(FP_DOUBLES)])

    def fp_fconst(self, i=None):
        if i is None:
            i = self.r.randrange(len(FP_FLOATS) + len(FP_FLOAT_NAMES))
        if i < len(FP_FLOATS):
            return lit('float', FP_FLOATS[i])
        return E('float', FP_FLOAT_NAMES[i - len(FP_FLOATS)])

    def fp_method(self, narrow):
        r = self.r
        name = self.name('fp')
        ctx = {'narrow': narrow, 'loops': 0}
        body = [S('double d0 = p, d1 = q, d2 = ', self.fp_dconst(), ', d3 = ', self.fp_dconst(), ';'),
                S('float f0 = g, f1 = ', self.fp_fconst(), ';'),
                S('int i = n;'),
                S('long j = ', lit('long', r.randint(-5, 5)), ', h = 0;')]
        if narrow:
            body.append(S('byte bt = (byte) (n * 37); short sh = (short) (n * 4099); char ch = (char) (n * 9973);'))
        for _ in range(r.randint(3, 8)):
            body.append(self.fp_stmt(ctx, 0))
        ret = ['return h * 31 + fpD(d0) + 3 * fpD(d1) + 5 * fpD(d2) + 7 * fpD(d3) + 11 * fpF(f0) + 13 * fpF(f1)',
               ' + 17 * i + 19 * j']
        if narrow:
            ret.append(' + 23 * bt + 29 * sh + 37 * ch')
        body.append(S(*ret, ';'))
        head = ['static '] + (['strictfp '] if self.chance(0.5) else [])
        self.mainc.members.append(N('m', head + ['long ', name, '(double p, double q, float g, int n) ', B(body)]))
        return name

    def fp_d(self, ctx, k):
        """A double expression of depth up to k."""
        r = self.r
        c = r.randrange(18 if k > 0 else 4)
        if c in (0, 2):
            return E('double', r.choice(['d0', 'd1', 'd2', 'd3', 'p', 'q']))
        if c == 1:
            return self.fp_dconst()
        if c == 3:
            src = ['n', 'i', 'f0', 'g', 'j'] + (['bt', 'sh', 'ch'] if ctx['narrow'] else [])
            return E('double', '((double) ', r.choice(src), ')')
        if c <= 8:
            return E('double', '(', self.fp_d(ctx, k - 1), ' ', r.choice('+-*/*+-%'), ' ', self.fp_d(ctx, k - 1), ')')
        if c == 9:
            return E('double', '((double) ', self.fp_f(ctx, k - 1), ')')
        if c == 10:
            return E('double', '(-', self.fp_d(ctx, k - 1), ')')
        if c == 11:
            return E('double', 'Math.', r.choice(['abs', 'sqrt', 'abs', 'floor', 'ceil', 'rint']), '(',
                     self.fp_d(ctx, k - 1), ')')
        if c == 12:
            return E('double', '(', self.fp_cond(ctx, k - 1), ' ? ', self.fp_d(ctx, k - 1), ' : ', self.fp_d(ctx, k - 1), ')')
        if c == 13:
            return E('double', 'Math.', r.choice(['min', 'max']), '(', self.fp_d(ctx, k - 1), ', ', self.fp_d(ctx, k - 1), ')')
        if c == 14:
            return E('double', '((double) ', self.fp_l(ctx, k - 1), ')')
        if c == 15:
            return E('double', '((double) ', self.fp_i(ctx, k - 1), ')')
        if c == 16:
            return E('double', 'Math.IEEEremainder(', self.fp_d(ctx, k - 1), ', ', self.fp_d(ctx, k - 1), ')')
        return E('double', '(', self.fp_d(ctx, k - 1), ' * ', r.choice(['d0', 'd1', 'd2', 'd3', 'p', 'q']), ')')

    def fp_f(self, ctx, k):
        """A float expression of depth up to k."""
        r = self.r
        c = r.randrange(11 if k > 0 else 3)
        if c == 0:
            return E('float', r.choice(['f0', 'f1', 'g']))
        if c == 1:
            return self.fp_fconst()
        if c == 2:
            src = ['n', 'i', 'p', 'd1', 'j'] + (['bt', 'sh', 'ch'] if ctx['narrow'] else [])
            return E('float', '((float) ', r.choice(src), ')')
        if c <= 6:
            return E('float', '(', self.fp_f(ctx, k - 1), ' ', r.choice('+-*/*%'), ' ', self.fp_f(ctx, k - 1), ')')
        if c == 7:
            return E('float', '((float) ', self.fp_d(ctx, k - 1), ')')
        if c == 8:
            if self.chance(0.6):
                return E('float', 'Math.abs(', self.fp_f(ctx, k - 1), ')')
            return E('float', 'Math.', r.choice(['min', 'max']), '(', self.fp_f(ctx, k - 1), ', ', self.fp_f(ctx, k - 1), ')')
        if c == 9:
            return E('float', '(', self.fp_cond(ctx, k - 1), ' ? ', self.fp_f(ctx, k - 1), ' : ', self.fp_f(ctx, k - 1), ')')
        return E('float', '(-', self.fp_f(ctx, k - 1), ')')

    def fp_l(self, ctx, k):
        r = self.r
        c = r.randrange(6)
        if c == 0:
            return E('long', '((long) ', self.fp_d(ctx, k), ')')
        if c == 1:
            return E('long', '((long) ', self.fp_f(ctx, k), ')')
        if c == 2:
            return E('long', 'j')
        if c == 3:
            return E('long', 'Math.round(', self.fp_d(ctx, k), ')')
        if c == 4:
            return E('long', '(j ', r.choice('+*-'), ' (long) ', self.fp_d(ctx, k), ')')
        return E('long', '((long) ', self.fp_d(ctx, k), ' ', r.choice(['/', '%', '>>', '>>>']), ' ',
                 lit('long', r.choice([3, 7, 1, 63])), ')')

    def fp_i(self, ctx, k):
        r = self.r
        c = r.randrange(8)
        if c == 0:
            return E('int', '((int) ', self.fp_d(ctx, k), ')')
        if c == 1:
            return E('int', '((int) ', self.fp_f(ctx, k), ')')
        if c == 2:
            return E('int', '(', self.fp_cond(ctx, k), ' ? 1 : 0)')
        if c == 3:
            return E('int', '((short) ', self.fp_d(ctx, k), ')')
        if c == 4:
            return E('int', '((char) ', self.fp_f(ctx, k), ')')
        if c == 5:
            return E('int', '((byte) ', self.fp_d(ctx, k), ')')
        if c == 6:
            return E('int', 'Math.round(', self.fp_f(ctx, k), ')')
        return E('int', '((char) ', self.fp_d(ctx, k), ')')

    def fp_cond(self, ctx, k):
        r = self.r
        op = r.choice(['<', '<=', '>', '>=', '==', '!='])
        neg = r.choice(['', '!'])
        c = r.randrange(8)
        if c == 0:
            return E('boolean', '(', neg, '(', self.fp_f(ctx, k), ' ', op, ' ', self.fp_f(ctx, k), '))')
        if c == 1:
            v = r.choice(['d0', 'd1', 'd2', 'd3', 'p', 'q'])
            return E('boolean', '(', neg, '(', v, ' != ', v, '))')
        if c == 2:
            return E('boolean', '(', neg, 'Double.isNaN(', self.fp_d(ctx, k), '))')
        return E('boolean', '(', neg, '(', self.fp_d(ctx, k), ' ', op, ' ', self.fp_d(ctx, k), '))')

    def fp_stmt(self, ctx, depth):
        r = self.r
        c = r.randrange(14 if depth < 2 else 11)
        if c <= 2:
            return S(r.choice(['d0', 'd1', 'd2', 'd3']), ' ', r.choice(['=', '=', '+=', '*=', '-=', '/=', '%=']), ' ',
                     self.fp_d(ctx, r.randint(1, 3)), ';')
        if c == 3:
            return S(r.choice(['f0', 'f1']), ' ', r.choice(['=', '+=', '*=', '/=']), ' ', self.fp_f(ctx, r.randint(1, 3)), ';')
        if c == 4:
            return S('i ', r.choice(['=', '=', '+=', '*=']), ' ', self.fp_i(ctx, 2), ';')
        if c == 5:
            return S('j = ', self.fp_l(ctx, 2), ';')
        if c == 6:
            return S('h = h * 31 + fpD(', self.fp_d(ctx, 2), ');')
        if c == 7:
            return S('h = h * 31 + fpF(', self.fp_f(ctx, 2), ') + i;')
        if c == 8:
            return S('if (', self.fp_cond(ctx, 2), ') ', B([S(r.choice(['d0', 'd1', 'd2', 'd3']), ' = ', self.fp_d(ctx, 2), ';')]),
                     ' else ', B([S('h += 3;')]))
        if c == 9:
            if ctx['narrow']:
                # Compound assignments narrow their double or float result.
                return S(r.choice(['bt', 'sh', 'ch', 'i', 'j']), ' ', r.choice(['+=', '-=', '*=', '/=']), ' ',
                         self.fp_d(ctx, 2) if self.chance(0.6) else self.fp_f(ctx, 2), ';')
            return S(r.choice(['i', 'j']), ' ', r.choice(['+=', '-=', '*=']), ' ', self.fp_d(ctx, 2), ';')
        if c == 10:
            return S('h = h * 31 + ', self.fp_i(ctx, 2), ';')
        k = 'k%d' % ctx['loops']
        ctx['loops'] += 1
        body = [self.fp_stmt(ctx, depth + 1) for _ in range(r.randint(1, 4))]
        if self.chance(0.35):
            body.append(S('if (', self.fp_cond(ctx, 1), ') break;'))
        ctx['loops'] -= 1
        return S('for (int ', k, ' = 0; ', k, ' < ', r.choice(['(n & 7)', '5', '3', '(n & 3) + 2']), '; ', k, '++) ',
                 B(body))
