"""Two segments of a program, part of the generator (Gen): nests of loops
over arrays whose bounds and starts lie near the int range's edges
(`edgeloops`), and nests of try statements with jumps, returns and throws
from every place, finally code included (`tryflow`).  Both are drawn from
streams of their own and come after the other segments, so that the rest
of a seed's program is the same with or without them; what they add to
the main class (methods, a few fields with names no other part of the
generator makes) comes after its other members."""

from jast import B, E, N, S, X, lit
from gen_model import THROWS, CATCHES_XC, Ctx, exc_depth, exc_is_sub, throws_checked


# Starts and bounds of the loops: near 0, near the int range's edges, the
# arrays' lengths and the method's parameters (n, m, k; the static lpN,
# which the loops' bodies change).
EDGE_INTS = [0, 1, 2, 3, -1, 7, 100, 0x7fffffff, -0x80000000, 0x7ffffffe, -0x7fffffff, 0x7ffffffd, -0x7ffffffe]
# The n and m the runner passes, as in `for (x...) f(ns[x], ns[(x + d) % 8], ...)`.
EDGE_NS = [0, 1, 2, 3, 5, 8, -1, 13]


class Flow:
    # ------------------------------------------------------------ edgeloops

    def edgeloop_segment(self, k):
        """seg<k>: calls of methods that each run a nest of loops over one to
        three arrays (parameters, one array now and then under two names),
        with a guard on the number of iterations of the whole nest; the
        loops' counters are of every integral type, their starts and bounds
        near the int range's edges, their steps of 1, 2, 3 or k | 1, and
        their bodies change the counter, the bound or the array and index
        past its ends.  A runner per method makes the arrays, calls it for
        eight (n, m, k) and mixes the result (or the exception), the
        arrays' contents and the static counter it changed."""
        saved = self.r, self.names
        self.r, self.names = self.edges_r, dict(self.names)
        try:
            main = self.mainc
            main.members += [N('m', ['static int lpG, lpN;']),
                             N('m', ['static void lpShrink() ', B([S('lpN -= 2;'), S('lpG++;')])])]
            stmts = []
            ns = list(EDGE_NS)
            if self.chance(0.4):
                ns[self.r.randrange(len(ns))] = self.r.choice([0x7fffffff, -0x80000000, 0x7ffffffe, -0x7fffffff])
            stmts.append(S('int[] ns = {', *self.commas([lit('int', v) for v in ns]), '};'))
            calls = []
            for _ in range(1 if self.small else self.r.randint(2, 4)):
                run = self.edge_method()
                d = self.r.randint(1, 7)
                calls.append(S(run, '(ns[x], ns[(x + ', str(d), ') % ns.length], ', lit('int', self.r.randint(-2, 4)),
                               ' - x, ', lit('int', self.r.choice([0, 1, 4, 8, 9])), ');'))
            stmts.append(S('for (int x = 0; x < ns.length; x++) ', B(calls)))
            return N('m', ['static void seg%d() throws Exception ' % k, B(stmts)])
        finally:
            self.r, self.names = saved

    def edge_types(self):
        arrays = ['int'] * 2
        counters = ['int'] * 6
        if self.on('long'):
            arrays.append('long')
            counters.append('long')
        if self.on('narrow'):
            arrays += ['byte', 'char', 'short']
            counters += ['short', 'char', 'byte']
        if self.on('fp'):
            arrays += ['double', 'float']
        return arrays, counters

    def edge_method(self):
        """A method lp<n>(n, m, k, arrays...) with a nest of loops, and its
        runner; the name of the runner."""
        arrays, counters = self.edge_types()
        name, runner = self.name('lp'), self.name('lpc')
        arrs = [('a%d' % j, self.r.choice(arrays)) for j in range(self.r.randint(1, 3))]
        ctx = {'counters': counters, 'arrs': arrs, 'loops': 0}
        body = [S('long acc = 0;'), S('int guard = 0;')]
        nest = self.edge_loop(ctx, 0, [])
        if self.chance(0.5):
            body.append(S('try ', B([nest]), ' catch (ArrayIndexOutOfBoundsException x) ', B([S('acc = acc * 3 + 11;')])))
        else:
            body.append(nest)
        body.append(S('return acc + guard * 1000003L + n * 17 + m * 5 + k;'))
        params = [X('int n'), X('int m'), X('int k')] + [X(t, '[] ', a) for a, t in arrs]
        self.mainc.members.append(N('m', ['static long ', name, '(', self.listed(name, params), ') ', B(body)]))
        # The runner: the arrays, filled; lpN set from n; the call, its
        # result or exception mixed in, then what lpG gained and the arrays.
        rctx = Ctx(self, None, self.mainc, True, 0)
        pre = []
        for a, t in arrs:
            pre.append(S(t, '[] ', a, ' = new ', t, '[len + ', lit('int', self.r.randint(0, 3)), '];'))
            pre.append(S('for (int q = 0; q < ', a, '.length; q++) ', a, '[q] = ', self.edge_elem(t, 'q * 7 - 3'), ';'))
        pre.append(S('int before = lpG;'))
        args = [X('n'), X('m'), X('k')] + [X(a) for a, _ in arrs]
        for j in range(4, len(args)):
            if arrs[j - 3][1] == arrs[0][1] and self.chance(0.4):
                args[j] = X(arrs[0][0])   # the same array under two names
        call = [S('lpN = n + ', lit('int', self.r.randint(-1, 2)), ';'),
                S('mix(', name, '(', self.listed(name, args), '));')]
        pre.append(S('try ', B(call), ' catch (RuntimeException x) ', B([S('mix(code(x));')])))
        pre.append(S('mix(lpG - before);'))
        for a, t in arrs:
            pre.append(S('mix(', self.hash_of(rctx, t + '[]', X(a), True), ');'))
        self.mainc.members.append(N('m', ['static void ', runner, '(int n, int m, int k, int len) ', B(pre)]))
        return runner

    @staticmethod
    def edge_elem(t, e):
        """The value e (text or node) as an element of an array of t."""
        if t in ('byte', 'char', 'short', 'int', 'float'):
            return X('(', t, ') (', e, ')')
        return X(e)

    @staticmethod
    def as_int(e, t):
        """e, of counter type t, where an int is needed (an index)."""
        return e if t == 'int' else X('(int) (', e, ')')

    def edge_start(self, a):
        r = self.r
        way = r.randrange(8)
        if way < 3:
            return lit('int', r.choice(EDGE_INTS))
        if way == 3:
            return lit('int', r.randint(-3, 9))
        return E('int', r.choice(['n', 'n - 1', 'm', a + '.length - 1', a + '.length', 'k', 'n + 1']))

    def edge_bound(self, a):
        r = self.r
        way = r.randrange(9)
        if way < 2:
            return lit('int', r.choice(EDGE_INTS))
        if way == 2:
            return lit('int', r.randint(-2, 12))
        return E('int', r.choice(['n', 'n - 1', 'n + 1', a + '.length', a + '.length - 1', a + '.length + 1', 'm',
                                  'n - m', 'lpN', 'lpN - 1', '(n >> 1)', '(n & 7)', 'Math.min(n, ' + a + '.length)', 'k']))

    def edge_index(self, v, t, a, outer):
        """An index into a from the counter v (of type t): mostly v itself,
        else a form that may leave the array; now and then an outer
        counter's added."""
        r = self.r
        form = r.choice(['%s'] * 10 + ['%s + 1', '%s - 1', 'n - 1 - %s', '%s * 2', '%s >> 1', '%s + m', '(%s & 15)',
                                       a + '.length - 1 - %s', '%s - k', '(%s ^ 1)'])
        if outer and self.chance(0.2):
            ov, ot = r.choice(outer)
            wide = 'long' in (ot, t)
            e = X(form.replace('%s', ov), ' + ', self.as_int(v, t))
            return E('int', self.as_int(X('(', e, ')'), 'long' if wide else 'int'))
        return E('int', self.as_int(X(form.replace('%s', v)), t))

    def edge_loop(self, ctx, depth, outer):
        """One loop of the nest (a statement), the loops inside it drawn
        with its body."""
        r = self.r
        ctx['loops'] += 1
        v = self.name('i')
        t = r.choice(ctx['counters'])
        a, _ = r.choice(ctx['arrs'])
        st, bd = self.edge_start(a), self.edge_bound(a)
        if outer and self.chance(0.4):
            ov, ot = r.choice(outer)
            ovi = self.as_int(ov, ot)
            if self.chance(0.5):
                st = E('int', ovi, r.choice(['', ' + 1', ' - 1']))
            else:
                bd = E('int', ovi, r.choice(['', ' + 1', ' * 2']))
        if t not in ('int', 'long'):
            st = X('(', t, ') (', st, ')')
        cmp = r.choice(['<', '<', '<', '<=', '>', '>=', '!='])
        step = r.choice(['%s++', '%s++', '++%s', '%s--', '%s += 2', '%s -= 3', '%s += k | 1']).replace('%s', v)
        form = r.choice(['for', 'for', 'for', 'while', 'do'])
        # A continue in a while or do loop would pass over the step at the
        # end of the body.
        body = self.edge_body(ctx, v, t, depth, outer, form == 'for')
        if form == 'for' and self.chance(0.3):
            # The counter declared before the loop, its last value mixed in.
            loop = S('for (', v, ' = ', st, '; ', v, ' ', cmp, ' ', bd, '; ', step, ') ', B(body))
            return S(B([S(t, ' ', v, ';'), loop, S('acc = acc * 13 + ', v, ';')]))
        if form == 'for':
            return S('for (', t, ' ', v, ' = ', st, '; ', v, ' ', cmp, ' ', bd, '; ', step, ') ', B(body))
        decl = S(t, ' ', v, ' = ', st, ';')
        body.append(S(step, ';'))
        if form == 'while':
            return S(B([decl, S('while (', v, ' ', cmp, ' ', bd, ') ', B(body))]))
        return S(B([decl, S('do ', B(body), ' while (', v, ' ', cmp, ' ', bd, ');')]))

    def edge_body(self, ctx, v, t, depth, outer, can_continue):
        r = self.r
        # The guard ends every nest after 300 iterations of its bodies, so
        # that each loop ends however its counter and bound move; the
        # reducer keeps it.
        out = [S('if (++guard > 300) break;', keep=True)]
        exits = ['break'] + (['continue'] if can_continue else [])
        for _ in range(r.randint(1, 4)):
            a, at = r.choice(ctx['arrs'])
            ix = self.edge_index(v, t, a, outer)
            fp = at in ('double', 'float')
            c = r.random()
            if c < 0.04:
                same = [x for x, u in ctx['arrs'] if u == at and x != a]
                other = X(same[0]) if same else X('new ', at, '[', a, '.length + ', lit('int', r.randint(-1, 2)), ']')
                out.append(S('if (', E('int', self.as_int(v, t)), ' == ', r.choice([lit('int', 1), lit('int', 2), 'k']),
                              ') ', a, ' = ', other, ';'))
            elif c < 0.35:
                out.append(S('acc = acc * 31 + (long) ', a, '[', ix, '];'))
            elif c < 0.55:
                op = r.choice(['=', '+=', '-='] if fp else ['=', '+=', '-=', '^='])
                if fp:
                    val = X(v, ' * 0.5 + ', r.choice(['1.25', 'acc', 'k']))
                else:
                    val = X(v, ' + ', r.choice(['1', 'acc', 'k', 'n']))
                out.append(S(a, '[', ix, '] ', op, ' ', self.edge_elem(at, val), ';'))
            elif c < 0.62:
                then = r.choice(exits + ['acc += 7', 'lpG++'])
                out.append(S('if (', a, '[', ix, '] ', r.choice(['<', '>', '==', '!=']), ' ',
                             r.choice([lit('int', 0), lit('int', 3), 'k']), ') ', then, ';'))
            elif c < 0.68:
                then = r.choice(exits + ['acc ^= 9'])
                out.append(S('if (', v, ' ', r.choice(['==', '>', '<']), ' ',
                             r.choice([lit('int', 3), 'n', 'm', 'k', lit('int', -5)]), ') ', then, ';'))
            elif c < 0.72 and t == 'int':
                out.append(S(v, r.choice([' += 1', ' -= 1', '++', ' += k & 3']), ';'))
            elif c < 0.76:
                out.append(S(r.choice(['n--;', 'n++;', 'm = m - 1;', 'k += 2;', 'lpShrink();', 'lpN++;'])))
            elif c < 0.80:
                out.append(S('acc += ', a, '[', ix, '] + ', a, '[', self.edge_index(v, t, a, outer), '];'))
            elif c < 0.85:
                out.append(S('lpG += (int) acc + ', self.as_int(v, t), ';'))
            elif c < 0.9 and depth < 2:
                out.append(self.edge_loop(ctx, depth + 1, outer + [(v, t)]))
            else:
                out.append(S('acc += ', v, ';'))
        return out

    # -------------------------------------------------------------- tryflow

    def tryflow_segment(self, k):
        """seg<k>: calls of methods tf<n>(i), for i from 0 to 7, each a
        random nest of try statements (catches only, finally only, both;
        catches in every order Java allows) around loops whose labelled
        breaks and continues leave them, labelled blocks, switches,
        synchronized blocks and ifs, with returns and throws from every
        place, finally code included, run-time faults (division by zero,
        an index past the end, a null array) and calls that throw.  Each
        place mixes a number of its own into the checksum: the trace of
        the path taken; the method's result or exception follows it."""
        saved = self.r, self.names
        self.r, self.names = self.tries_r, dict(self.names)
        try:
            main = self.mainc
            main.members += [N('m', ['static int[] tfA = {1, 2, 3, 4, 5};']),
                             N('m', ['static int tfCall(int i, int k, int id) ', B([
                                 S('mix(id);'),
                                 S('if ((i + k + id) % 7 == 3) throw new XE(id);'),
                                 S('return (i * 31 + id) & 15;')])])]
            calls = []
            for _ in range(self.r.randint(1, 2) if self.small else self.r.randint(2, 5)):
                name = self.name('tf')
                ctx = {'targets': [], 'budget': 8 if self.small else 14, 'ids': 0}
                body = self.tf_block(ctx, 0, False)
                body.p.insert(0, S('int k = i * 3;'))
                body.p.append(S('return k;'))
                main.members.append(N('m', ['static int ', name, '(int i) throws Exception ', body]))
                calls.append(S('try ', B([S('mix(', name, '(i));')]), ' catch (Throwable x) ', B([S('mix(code(x));')])))
            loop = S('for (int i = 0; i < 8; i++) ', B(calls))
            return N('m', ['static void seg%d() throws Exception ' % k, B([loop])])
        finally:
            self.r, self.names = saved

    def tf_id(self, ctx):
        ctx['ids'] += 1
        return str(ctx['ids'])

    def tf_trace(self, ctx):
        return S('mix(', self.tf_id(ctx), ');')

    def tf_cond(self):
        r = self.r
        form = r.randrange(8)
        if form == 0:
            return E('boolean', '((i & 1) == 0)')
        if form == 1:
            return E('boolean', '(i > ', lit('int', 3), ')')
        if form == 2:
            return E('boolean', '(k > ', lit('int', r.randint(0, 20)), ')')
        if form == 3:
            return E('boolean', '((k & 3) == 1)')
        if form == 4:
            return E('boolean', '(i == ', lit('int', r.randint(0, 7)), ')')
        if form == 5:
            return E('boolean', '(k % 5 == 0)')
        if form == 6:
            return E('boolean', '(i < ', lit('int', 2), ')')
        return E('boolean', '(i != k)')

    def tf_thrower(self, ctx):
        """A statement that throws, or faults, or calls a method that may."""
        r = self.r
        c = r.random()
        if c < 0.3:
            return S('throw new XE(', self.tf_id(ctx), ');')
        if c < 0.4:
            return S('throw new XF(', self.tf_id(ctx), ');')
        if c < 0.48:
            return N('s', ['throw new XC(', self.tf_id(ctx), ');'], v=THROWS)
        if c < 0.62:
            return S('k += 100 / (i - ', lit('int', r.randint(0, 7)), ');')
        if c < 0.76:
            return S('k += tfA[i + ', lit('int', r.randint(0, 4)), '];')
        if c < 0.88:
            return S('k += tfCall(i, k, ', self.tf_id(ctx), ');')
        return S('k += (i > ', lit('int', 5), ' ? null : tfA).length;')

    def tf_block(self, ctx, depth, in_finally, first=None):
        stmts = [first] if first is not None else []
        for _ in range(self.r.randint(1, 3)):
            stmts += self.tf_stmt(ctx, depth, in_finally)
        return B(stmts)

    def tf_jump(self, ctx):
        """if (c) break or continue: the innermost loop or switch, or a
        labelled statement around; None where there is none."""
        targets = ctx['targets']
        opts = []
        if any(kind in ('loop', 'switch') for kind, _ in targets):
            opts.append('break;')
        if any(kind == 'loop' for kind, _ in targets):
            opts.append('continue;')
        for kind, label in targets:
            if label:
                opts.append('break %s;' % label)
                if kind == 'loop':
                    opts.append('continue %s;' % label)
        if not opts:
            return None
        how = self.r.choice(opts)
        return S('if (', self.tf_cond(), ') ', B([self.tf_trace(ctx), S(how)]))

    def tf_stmt(self, ctx, depth, in_finally):
        """The statements of one random choice (a list)."""
        r = self.r
        c = r.random()
        if depth >= 4 or ctx['budget'] <= 0:
            c = r.random() * 0.3
        ctx['budget'] -= 1
        if c < 0.12:
            return [self.tf_trace(ctx)]
        if c < 0.2:
            return [self.tf_trace(ctx), S('k = k * 3 + ', lit('int', r.randint(-5, 9)), ';')]
        if c < 0.3:
            return [S('if (', self.tf_cond(), ') ', B([self.tf_thrower(ctx)]))]
        if c < 0.36:
            s = self.tf_jump(ctx)
            if s is not None:
                return [s]
            return [self.tf_trace(ctx)]
        if c < 0.42:
            return [S('if (', self.tf_cond(), ') ', B([self.tf_trace(ctx), S('return k + ', lit('int', r.randint(0, 99)), ';')]))]
        if c < 0.62:
            return [self.tf_try(ctx, depth, in_finally)]
        if c < 0.74 and self.on('loops'):
            return [self.tf_loop(ctx, depth, in_finally)]
        if c < 0.82 and self.on('switch'):
            return [self.tf_switch(ctx, depth, in_finally)]
        if c < 0.86 and self.on('labels'):
            label = self.name('B')
            ctx['targets'].append(('block', label))
            body = self.tf_block(ctx, depth + 1, in_finally)
            ctx['targets'].pop()
            return [S(label, ': ', body)]
        if c < 0.88 and self.on('sync'):
            return [S('synchronized (lock) ', self.tf_block(ctx, depth + 1, in_finally))]
        if c < 0.94:
            return [S('if (', self.tf_cond(), ') ', self.tf_block(ctx, depth + 1, in_finally), ' else ',
                      self.tf_block(ctx, depth + 1, in_finally))]
        return [self.tf_trace(ctx), S('k += tfCall(i, k, ', self.tf_id(ctx), ');')]

    def tf_try(self, ctx, depth, in_finally):
        r = self.r
        body = self.tf_block(ctx, depth + 1, in_finally)
        names = ['XE', 'XF', 'RuntimeException', 'ArithmeticException', 'ArrayIndexOutOfBoundsException',
                 'NullPointerException', 'Exception']
        if throws_checked(body):
            names.append('XC')
        chosen = r.sample(names, r.randint(0, 2))
        # A subclass's catch before its superclass's; one below a class
        # caught already is left out.
        chosen.sort(key=lambda n: -exc_depth(n))
        kept = []
        for n in chosen:
            if not any(exc_is_sub(n, q) for q in kept):
                kept.append(n)
        fin = self.on('finally') and (not kept or self.chance(0.5))
        if not kept and not fin:
            kept = ['RuntimeException']
        parts = ['try ', body]
        for n in kept:
            x = self.name('x')
            first = self.tf_trace(ctx)
            blk = self.tf_block(ctx, depth + 1, in_finally, first)
            if self.chance(0.3):
                blk.p.insert(1, S('mix(code(', x, '));'))
            parts += [' catch (', n, ' ', x, ') ', blk]
        if fin:
            parts += [' finally ', self.tf_block(ctx, depth + 1, True, self.tf_trace(ctx))]
        return N('s', parts, v=(CATCHES_XC, body) if any(exc_is_sub('XC', q) for q in kept) else None)

    def tf_loop(self, ctx, depth, in_finally):
        r = self.r
        label = self.name('L') if self.on('labels') else None
        j = self.name('j')
        n = lit('int', r.randint(1, 3))
        form = r.random()
        ctx['targets'].append(('loop', label))
        body = self.tf_block(ctx, depth + 1, in_finally)
        ctx['targets'].pop()
        lab = [label, ': '] if label else []
        if form < 0.5:
            body.p.insert(0, S('k += ', j, ';'))
            return S(*lab, 'for (int ', j, ' = 0; ', j, ' < ', n, '; ', j, '++) ', body)
        if form < 0.8:
            return S(B([S('int ', j, ' = ', n, ';'), S(*lab, 'while (', j, '-- > 0) ', body)]))
        return S(B([S('int ', j, ' = ', n, ';'), S(*lab, 'do ', body, ' while (--', j, ' > 0);')]))

    def tf_switch(self, ctx, depth, in_finally):
        r = self.r
        cases = []
        ctx['targets'].append(('switch', None))
        for v in r.sample([0, 1, 2, 3], r.randint(1, 3)):
            stmts = []
            for _ in range(r.randint(1, 3)):
                stmts += self.tf_stmt(ctx, depth + 1, in_finally)
            if self.chance(0.7):
                stmts.append(S('break;'))
            cases.append(N('case', ['case %d:' % v, N('sl', stmts)]))
        ctx['targets'].pop()
        cases.append(N('case', ['default:', N('sl', [self.tf_trace(ctx)])]))
        return S('switch ((i + k) & 3) ', B(cases))

    # ------------------------------------------------------------ nestcond

    def nestcond_segment(self, k):
        """seg<k>: calls of methods nc<n>(i), for i from 0 to 7, each
        returning one deep nest of conditional expressions over conditions
        that are live (comparisons of statics the segment sets from i) and
        folded ((null) == null, a comparison of float constants, true,
        false), of type boolean, int, long, double or of a small class
        (null, new objects, a helper choosing between two), as arguments of
        helpers and as operands; now and then the return inside a try
        statement."""
        saved = self.r, self.names
        self.r, self.names = self.nests_r, dict(self.names)
        try:
            main = self.mainc
            lt = 'long' if self.on('long') else 'int'
            box = [N('m', [lt, ' a;']), N('m', ['boolean b;']),
                   N('m', ['NcBox(', lt, ' a, boolean b) ', B([S('this.a = a;'), S('this.b = b;')])]),
                   N('m', ['long h() ', B([S('return a * 31 + (b ? 7 : 3);')])])]
            main.members += [
                N('m', ['static class NcBox {', N('ml', box), '}']),
                N('m', ['static int ncS0, ncS7, ncS8;']),
                N('m', ['static NcBox ncG = new NcBox(5, false);']),
                N('m', ['static boolean ncFb(int i) ', B([S('return i % 3 == 1;')])]),
                N('m', ['static int ncHb(boolean b) ', B([S('return b ? 11 : 13;')])]),
                N('m', ['static int ncMi(int a, int b) ', B([S('return a * 3 + b;')])]),
                N('m', ['static ', lt, ' ncMx(', lt, ' a, ', lt, ' b) ', B([S('return a > b ? a : b * 2;')])]),
                N('m', ['static ', lt, ' ncM(', lt, ' a, boolean b) ', B([S('return b ? a + 1 : a - 5;')])]),
                N('m', ['static boolean ncFz(', lt, ' a, boolean b) ', B([S('return b ^ (a > 10);')])]),
                N('m', ['static NcBox ncPick(NcBox c, boolean b) ', B([S('return b ? c : ncG;')])]),
                N('m', ['static long ncHc(NcBox c) ', B([S('return c == null ? -1 : c.h();')])])]
            types = ['boolean', 'int', 'NcBox'] + (['long'] if self.on('long') else []) + (['double'] if self.on('fp') else [])
            if self.on('fp'):
                main.members.append(N('m', ['static double ncMd(double a, boolean b) ', B([S('return b ? a + 1.5 : a * 0.5;')])]))
            ctx = {'lt': lt}
            stmts = [S('ncS0 = i % 3 == 0 ? 3 : i * 7;'), S('ncS7 = i * 13;'), S('ncS8 = i < 4 ? 126 : i * 30;')]
            for _ in range(self.r.randint(1, 3) if self.small else self.r.randint(4, 10)):
                t = self.r.choice(types)
                name = self.name('nc')
                ret = S('return ', self.nc_expr(ctx, t, self.r.randint(2, 4)), ';')
                if self.chance(0.3):
                    ret = S('try ', B([ret]), ' catch (RuntimeException x) ', B([S('return ', self.nc_expr(ctx, t, 0), ';')]))
                main.members.append(N('m', ['static ', lt if t == 'long' else t, ' ', name, '(int i) ', B([ret])]))
                call = X(name, '(i)')
                if t == 'boolean':
                    stmts.append(S('mixz(', call, ');'))
                elif t == 'NcBox':
                    stmts.append(S('mix(ncHc(', call, '));'))
                elif t == 'double':
                    stmts.append(S('mixd(', call, ');'))
                else:
                    stmts.append(S('mix(', call, ');'))
            loop = S('for (int i = 0; i < 8; i++) ', B(stmts))
            return N('m', ['static void seg%d() throws Exception ' % k, B([loop])])
        finally:
            self.r, self.names = saved

    def nc_cond(self, ctx, d):
        r = self.r
        k = r.randint(0, 11 if d > 0 else 3)
        if k <= 1:
            return E('boolean', '(', r.choice(['ncS0', 'ncS7', 'ncS8', 'i']), ' ', r.choice(['<', '<=', '>', '>=', '==', '!=']),
                     ' ', lit('int', r.randint(0, 130)), ')')
        if k == 2:
            return E('boolean', '((null) == null)')
        if k == 3:
            return E('boolean', r.choice(['true', 'false', 'ncFb(i)', '((i & 1) == 0)']))
        if k == 4:
            return E('boolean', '(', self.nc_cond(ctx, d - 1), ' && ', self.nc_cond(ctx, d - 1), ')')
        if k == 5:
            return E('boolean', '(', self.nc_cond(ctx, d - 1), ' || ', self.nc_cond(ctx, d - 1), ')')
        if k == 6:
            return E('boolean', '(!', self.nc_cond(ctx, d - 1), ')')
        if k == 7:
            return E('boolean', '(', self.nc_cond(ctx, d - 1), ' ? ', self.nc_cond(ctx, d - 1), ' : ',
                     self.nc_cond(ctx, d - 1), ')')
        if k == 8:
            return E('boolean', '(', self.nc_expr(ctx, 'NcBox', d - 1), ' == null)')
        if k == 9:
            return E('boolean', '(1.0f > 432.8f)')
        if k == 10:
            return E('boolean', '(', self.nc_expr(ctx, 'int', d - 1), ' < ', self.nc_expr(ctx, 'int', d - 1), ')')
        return E('boolean', 'ncFz(', self.nc_expr(ctx, ctx['lt'], d - 1), ', ', self.nc_cond(ctx, d - 1), ')')

    def nc_expr(self, ctx, t, d):
        r = self.r
        if t == 'boolean':
            return self.nc_cond(ctx, d)
        k = r.randint(0, 7 if d > 0 else 1)
        if k == 0:
            if t == 'int':
                return lit('int', r.randint(-3, 99))
            if t == 'long':
                return lit('long', r.randint(-3, 99))
            if t == 'double':
                return lit('double', r.choice([0.5, -0.0, 1e300, 3.0]))
            return E(t, r.choice(['null', 'new NcBox(1, true)']))
        if k == 1:
            if t == 'int':
                return E(t, r.choice(['ncS0', 'ncS7', 'ncS8', 'i']))
            if t == 'long':
                return E(t, '((long) ', r.choice(['ncS0', 'ncS7', 'i']), ')')
            if t == 'double':
                return E(t, '((double) ncS8)')
            return E(t, 'ncG')
        if k in (2, 3, 4):
            return E(t, '(', self.nc_cond(ctx, d - 1), ' ? ', self.nc_expr(ctx, t, d - 1), ' : ', self.nc_expr(ctx, t, d - 1), ')')
        if t == 'int':
            return r.choice([lambda: E(t, 'ncMi(', self.nc_expr(ctx, t, d - 1), ', ', self.nc_expr(ctx, t, d - 1), ')'),
                             lambda: E(t, '(', self.nc_expr(ctx, t, d - 1), ' + ', self.nc_expr(ctx, t, d - 1), ')'),
                             lambda: E(t, 'ncHb(', self.nc_cond(ctx, d - 1), ')')])()
        if t == 'long':
            return r.choice([lambda: E(t, 'ncMx(', self.nc_expr(ctx, t, d - 1), ', ', self.nc_expr(ctx, t, d - 1), ')'),
                             lambda: E(t, 'ncM(', self.nc_expr(ctx, t, d - 1), ', ', self.nc_cond(ctx, d - 1), ')')])()
        if t == 'double':
            return r.choice([lambda: E(t, '(', self.nc_expr(ctx, t, d - 1), ' * ', self.nc_expr(ctx, t, d - 1), ')'),
                             lambda: E(t, 'ncMd(', self.nc_expr(ctx, t, d - 1), ', ', self.nc_cond(ctx, d - 1), ')')])()
        return r.choice([lambda: E(t, 'new NcBox(', self.nc_expr(ctx, ctx['lt'], d - 1), ', ', self.nc_cond(ctx, d - 1), ')'),
                         lambda: E(t, 'ncPick(', self.nc_expr(ctx, t, d - 1), ', ', self.nc_cond(ctx, d - 1), ')')])()
