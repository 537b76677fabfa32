"""The last segments of a program, part of the generator (Gen): objects of
anonymous classes, of local classes and their inner classes, of inner
member classes, and of local classes made in instance methods."""

import random

from jast import B, E, N, S, X
from gen_model import Cls, Ctx, Meth, Var, WIDER


class Segments:
    def segment_finals(self, k, most):
        """The method seg<k>, its context, and the declarations of one to
        `most` final locals (also in the context) that the classes made in
        the segment read."""
        m = Meth('seg%d' % k, 'void', [], self.mainc, True)
        ctx = Ctx(self, m, self.mainc, True, 20000)
        ctx.scopes.append([])
        stmts = []
        finals = []
        for _ in range(self.r.randint(1, most)):
            t = self.value_type()
            init = self.expr(ctx, t, 3)
            v = Var(self.name('v'), t, 'local', ro=True)
            ctx.scopes[-1].append(v)
            finals.append(v)
            stmts.append(S('final ', t, ' ', v.name, ' = ', init, ';'))
        return m, ctx, stmts, finals

    def anon_segment(self, k):
        """seg<k>: objects of anonymous classes of the program's classes and
        interfaces, their methods reading final locals of the segment.  Drawn
        from streams of its own (the rest of a seed's program stays the
        same).  Only the segment's own calls reach such an object: it is
        never handed to a method or stored, so that no call of its methods
        can reach it again and recurse."""
        saved = self.r, self.mods, self.names
        self.r, self.mods, self.names = self.anons, self.anon_mods, dict(self.names)
        try:
            m, ctx, stmts, finals = self.segment_finals(k, 4)
            # The bodies name everything of Main as Main.x: inside an
            # anonymous subclass a member of the class would hide Main's.
            inside = Cls('anonymous')
            targets = [c for c in self.classes + self.ifaces if c.visible_families()]
            for _ in range(self.r.randint(1, 3) if targets else 0):
                c = self.r.choice(targets)
                members = self.overrides(c, inside, finals)
                args = [] if c.iface else [self.expr(ctx, p.t, 2) for p in c.ctor.params]
                x = Var(self.name('v'), c.name, 'local', ro=True)
                stmts.append(S(c.name, ' ', x.name, ' = new ', c.name, '(', self.listed(c.name, args), ') {',
                               N('ml', members), '};'))
                for _ in range(self.r.randint(1, 3)):
                    stmts.append(self.anon_use(ctx, c, x))
            return N('m', ['static void ', m.name, '() throws Exception ', B(stmts)])
        finally:
            self.r, self.mods, self.names = saved

    def inner_segment(self, k):
        """seg<k>: objects of local classes of the segment, each with fields
        of its own, a constructor setting them from its parameters and the
        segment's final locals, overrides of its superclass's (or its
        interface's) methods, and an inner member class whose objects read
        and write the fields of their enclosing instance (through the
        reference the compiler keeps to it).  Drawn from streams of their
        own, like the anonymous classes: the rest of a seed's program stays
        the same.  As there, only the segment calls those objects."""
        saved = self.r, self.mods, self.names
        self.r, self.mods, self.names = self.inners, self.inner_mods, dict(self.names)
        try:
            m, ctx, stmts, finals = self.segment_finals(k, 3)
            # Everything of Main is named Main.x inside the classes: a
            # member of a superclass would hide Main's.
            inside = Cls('local')
            targets = [c for c in self.classes + self.ifaces if c.visible_families()]
            for _ in range(self.r.randint(1, 2)):
                stmts += self.local_class(ctx, inside, finals, self.r.choice(targets) if targets and self.chance(0.8) else None)
            return N('m', ['static void ', m.name, '() throws Exception ', B(stmts)])
        finally:
            self.r, self.mods, self.names = saved

    def local_class(self, ctx, inside, finals, c):
        """The declaration of a local class below c (None: below Object)
        and the statements that use one of its objects."""
        name, inner = self.name('L'), self.name('In')
        fields = [Var(self.name('g'), self.value_type(), 'local') for _ in range(self.r.randint(1, 3))]
        members = [N('m', [f.t, ' ', f.name, ';']) for f in fields]
        # The constructor: the superclass's parameters passed on, the fields
        # set from them and the finals.
        params = [Var(p.name, p.t, 'param') for p in c.ctor.params] if c is not None and not c.iface else []
        cm = Meth(name, 'void', params, inside, False)
        cctx = Ctx(self, cm, inside, True, 100)
        cctx.params = list(params)
        cctx.scopes[0] += finals
        body = [S('super(', self.listed(c.name, [p.name for p in params]), ');')] if params else []
        body += [S(f.name, ' = ', self.expr(cctx, f.t, 2), ';') for f in fields]
        members.append(N('m', [name, '(', self.listed(name, [X(p.t, ' ', p.name) for p in params]), ') throws Exception ',
                               B(body)]))
        # Overrides: their bodies read and write the fields and read the finals.
        if c is not None:
            members += self.overrides(c, inside, finals + fields)
        # The inner class: a field of its own, set by its constructor, and a
        # method over its field, the enclosing object's fields and the finals.
        h = Var(self.name('h'), self.value_type(), 'local')
        hp = Var(self.name('q'), h.t, 'param')
        get = Meth(self.name('get'), self.value_type(), [], inside, False)
        get.sync = self.on('sync') and self.chance(0.15)
        gb = self.method_body(get, inside, True, self.r.choice([200, 1000]), outer=finals + fields + [h])
        inner_members = [N('m', [h.t, ' ', h.name, ';']),
                         N('m', [inner, '(', self.listed(inner, [X(hp.t, ' ', hp.name)]), ') ',
                                 B([S(h.name, ' = ', hp.name, ';')])]),
                         N('m', self.header(get, False, body=True) + [' ', gb])]
        members.append(N('m', ['class ', inner, ' {', N('ml', inner_members), '}']))
        sup = '' if c is None else (' implements ' if c.iface else ' extends ') + c.name
        stmts = [S('class ', name, sup, ' {', N('ml', members), '}')]
        x = Var(self.name('v'), name, 'local', ro=True)
        args = [self.expr(ctx, p.t, 2) for p in params]
        stmts.append(S(name, ' ', x.name, ' = new ', name, '(', self.listed(name, args), ');'))
        # Calls of x's methods and inner objects of x (each made, then
        # called), in a random order.
        uses = [[self.anon_use(ctx, c, x)] for _ in range(self.r.randint(0, 2) if c is not None else 0)]
        for _ in range(self.r.randint(1, 3)):
            y = self.name('v')
            use = [S(name, '.', inner, ' ', y, ' = ', x.name, '.new ', inner, '(',
                     self.listed(inner, [self.expr(ctx, h.t, 2)]), ');')]
            for _ in range(self.r.randint(1, 2)):
                use.append(self.result_stmt(ctx, E(get.ret, y, '.', get.name, '()'), get.ret))
            uses.append(use)
        self.r.shuffle(uses)
        for use in uses:
            stmts += use
        stmts += [self.result_stmt(ctx, E(f.t, x.name, '.', f.name), f.t) for f in fields]
        return stmts

    def member_segment(self, k):
        """seg<k>: objects of inner member classes of the program's classes.
        Each has a field of its own, set by its constructor, and a method
        that reads and writes the fields of its enclosing object and calls
        that object's methods (unqualified or through C.this), now and then
        after making an object of an anonymous class whose methods read and
        write the inner object's field and read a final local.  Drawn from
        streams of their own, like the segments before it (the classes of
        the program only gain the inner classes); only the segment makes
        and calls those objects, so that no method of the program reaches
        them again and recurses."""
        saved = self.r, self.mods, self.names
        self.r, self.mods, self.names = self.members_r, self.member_mods, dict(self.names)
        try:
            m, ctx, stmts, finals = self.segment_finals(k, 2)
            owners = self.concrete()
            for _ in range(self.r.randint(1, 2) if owners else 0):
                stmts += self.member_class(ctx, self.r.choice(owners))
            return N('m', ['static void ', m.name, '() throws Exception ', B(stmts)])
        finally:
            self.r, self.mods, self.names = saved

    def member_class(self, ctx, c):
        """An inner member class of c (added to c's members) and the
        statements that make and call its objects."""
        name = self.name('In')
        h = Var(self.name('h'), self.value_type(), 'local')
        hp = Var(self.name('q'), h.t, 'param')
        get = Meth(self.name('get'), self.value_type(), [], c, False)
        get.sync = self.on('sync') and self.chance(0.15)
        body = self.method_body(get, c, False, self.r.choice([200, 1000]), outer=[h], self_ref=c.name + '.this')
        if self.on('anon') and self.chance(0.6):
            body.p[0:0] = self.anon_in_method(get, c, h)
        members = [N('m', [h.t, ' ', h.name, ';']),
                   N('m', [name, '(', self.listed(name, [X(hp.t, ' ', hp.name)]), ') ',
                           B([S(h.name, ' = ', hp.name, ';')])]),
                   N('m', self.header(get, False, body=True) + [' ', body])]
        c.members.append(N('m', ['class ', name, ' {', N('ml', members), '}']))
        args = [self.expr(ctx, p.t, 2) for p in c.ctor.params]
        x = self.name('v')
        stmts = [S(c.name, ' ', x, ' = new ', c.name, '(', self.listed(c.name, args), ');')]
        for _ in range(self.r.randint(1, 3)):
            y = self.name('v')
            stmts.append(S(c.name, '.', name, ' ', y, ' = ', x, '.new ', name, '(',
                           self.listed(name, [self.expr(ctx, h.t, 2)]), ');'))
            for _ in range(self.r.randint(1, 2)):
                stmts.append(self.result_stmt(ctx, E(get.ret, y, '.', get.name, '()'), get.ret))
        return stmts

    def methlocal_segment(self, k):
        """seg<k>: calls of instance methods added to the program's classes,
        each making objects of a local class whose method reads and writes
        the fields of the enclosing object and calls its methods (through
        the reference the compiler keeps to it), and now and then an object
        of an anonymous class whose methods read and write one of those
        fields.  Drawn from streams of their own, like the segments before
        it (the classes of the program only gain the methods); only the
        segment calls them, so that no method of the program reaches them
        again and recurses."""
        saved = self.r, self.mods, self.names
        self.r, self.mods, self.names = self.methlocals_r, self.methlocal_mods, dict(self.names)
        try:
            m, ctx, stmts, _ = self.segment_finals(k, 1)
            owners = self.concrete()
            for _ in range(self.r.randint(1, 2) if owners else 0):
                stmts += self.method_with_locals(ctx, self.r.choice(owners))
            return N('m', ['static void ', m.name, '() throws Exception ', B(stmts)])
        finally:
            self.r, self.mods, self.names = saved

    def method_with_locals(self, ctx, c):
        """An instance method added to c whose first statements make and call
        objects of a local class (and of an anonymous class), and the
        statements of the segment that make objects of c and call it."""
        run = Meth(self.name('run'), self.value_type(), [], c, False)
        run.sync = self.on('sync') and self.chance(0.15)
        body = self.method_body(run, c, False, self.r.choice([200, 1000]))
        rctx = Ctx(self, run, c, False, 200)
        t = self.value_type()
        w = Var(self.name('v'), t, 'local', ro=True)
        pre = [S('final ', t, ' ', w.name, ' = ', self.expr(rctx, t, 2), ';')]
        rctx.scopes[0].append(w)
        # The local class: a field of its own, set by its constructor, and a
        # method over it, the final local and the enclosing object's fields
        # and methods; it extends Object, so that none of its members hides
        # the enclosing class's.
        name = self.name('L')
        g = Var(self.name('g'), self.value_type(), 'local')
        gp = Var(self.name('q'), g.t, 'param')
        get = Meth(self.name('get'), self.value_type(), [], c, False)
        get.sync = self.on('sync') and self.chance(0.15)
        gb = self.method_body(get, c, False, self.r.choice([200, 1000]), outer=[w, g], self_ref=c.name + '.this')
        members = [N('m', [g.t, ' ', g.name, ';']),
                   N('m', [name, '(', self.listed(name, [X(gp.t, ' ', gp.name)]), ') ',
                           B([S(g.name, ' = ', gp.name, ';')])]),
                   N('m', self.header(get, False, body=True) + [' ', gb])]
        pre.append(S('class ', name, ' {', N('ml', members), '}'))
        for _ in range(self.r.randint(1, 2)):
            y = self.name('v')
            pre.append(S(name, ' ', y, ' = new ', name, '(', self.listed(name, [self.expr(rctx, g.t, 2)]), ');'))
            for _ in range(self.r.randint(1, 2)):
                pre.append(self.result_stmt(rctx, E(get.ret, y, '.', get.name, '()'), get.ret))
        # An anonymous class whose methods read and write a field of the
        # enclosing object (or of their own object, where its class inherits
        # the field).
        if self.on('anon') and c.all_fields() and self.chance(0.5):
            f = self.r.choice(c.all_fields())
            pre += self.anon_in_method(run, c, Var(f.name, f.t, 'local'))
        body.p[0:0] = pre
        c.members.append(N('m', self.header(run, False, body=True) + [' ', body]))
        args = [self.expr(ctx, p.t, 2) for p in c.ctor.params]
        x = self.name('v')
        stmts = [S(c.name, ' ', x, ' = new ', c.name, '(', self.listed(c.name, args), ');')]
        for _ in range(self.r.randint(1, 3)):
            stmts.append(self.result_stmt(ctx, E(run.ret, x, '.', run.name, '()'), run.ret))
        return stmts

    def anon_in_method(self, m, c, h):
        """The first statements of m, an instance method of an inner class
        of c with the field h: a final local, an object of an anonymous
        class of a class or interface of the program whose methods read the
        local and read and write h (everything of Main named Main.x, as in
        the anonymous classes' segment), and calls of it."""
        targets = [k for k in self.classes + self.ifaces if k.visible_families()]
        if not targets:
            return []
        ctx = Ctx(self, m, c, False, 200)
        ctx.self_ref = c.name + '.this'
        ctx.scopes[0].append(h)
        t = self.value_type()
        w = Var(self.name('v'), t, 'local', ro=True)
        stmts = [S('final ', t, ' ', w.name, ' = ', self.expr(ctx, t, 2), ';')]
        ctx.scopes[0].append(w)
        k = self.r.choice(targets)
        inside = Cls('anonymous')
        members = self.overrides(k, inside, [h, w])
        args = [] if k.iface else [self.expr(ctx, p.t, 2) for p in k.ctor.params]
        a = Var(self.name('v'), k.name, 'local', ro=True)
        stmts.append(S(k.name, ' ', a.name, ' = new ', k.name, '(', self.listed(k.name, args), ') {',
                       N('ml', members), '};'))
        for _ in range(self.r.randint(1, 2)):
            stmts.append(self.anon_use(ctx, k, a))
        return stmts

    def overrides(self, c, inside, outer):
        """Methods of a class of inside below c (anonymous or local)
        overriding c's visible methods (every abstract one, half the others),
        their bodies reading the variables of outer."""
        members = []
        for f in c.visible_families():
            if c.iface or self.super_impl(c, f) is None or self.chance(0.5):
                o = Meth(f.name, f.ret, [Var(p.name, p.t, 'param') for p in f.params], inside, False)
                o.sync = self.on('sync') and self.chance(0.15)
                body = self.method_body(o, inside, True, self.r.choice([200, 1000]), outer=outer)
                members.append(N('m', self.header(o, False, public=True, body=True) + [' ', body]))
        return members

    def anon_use(self, ctx, c, x):
        """A statement calling a method of x, an object of an anonymous class
        below c."""
        f = self.r.choice(c.visible_families())
        args = self.args(ctx, f.params, 2, None)
        call = E(f.ret, x.name, '.', f.name, '(', self.listed(f.name, args), ')')
        return self.result_stmt(ctx, call, f.ret)

    def result_stmt(self, ctx, call, ret):
        if ret == 'void':
            return S(call, ';')
        if ret in WIDER or ret == 'String':
            return self.mix_of(ctx, call)
        return S(ctx.q('mixz'), '(', X(call, ' != null'), ');')
