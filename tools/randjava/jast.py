"""The tree of a generated Java program, its printer, and the typed
literals the generator and the reducer write.

A program is a tree of nodes.  Every node has a kind and a list of parts,
each part a string or a node; printing a node writes its parts in order.
The kinds say what the reducer may do with a node:

  'e'     an expression of type `t`: may become a literal of its type or
          one of its sub-expressions of the same type
  'lit'   a literal of type `t` with value `v`: may become a smaller one
  'x'     fixed text with nodes inside (lvalues, headers): only its parts
          are reduced
  's'     a statement: may be deleted from its list, or replaced by the
          statements of one of its blocks
  'b'     a block: braces around a list of statements (its parts)
  'sl'    a list of statements without braces (a case's statements)
  'case'  a case of a switch (deletable from the switch's 'sl')
  'm'     a member of a class (field, method, constructor)
  'c'     a class or interface; its body is an 'ml' (list of members)
  'ml'    the members of a class, printed one after the other
  'prog'  the program: a list of classes
  'opt'   optional text (a clause such as " implements I0"): may be
          dropped
  'cl'    the parameters or the arguments of the method (or constructor)
          named `v`, separated by commas: the reducer drops the same one
          from every list of that name at once

A node with `keep` set is never deleted or replaced (the counters of loops
and their steps), so that every reduced program still terminates.
"""

import math
import struct

LISTS = ('b', 'sl', 'ml', 'prog')


class N:
    __slots__ = ('k', 'p', 't', 'keep', 'v')

    def __init__(self, k, p=None, t=None, keep=False, v=None):
        self.k = k
        self.p = p if p is not None else []
        self.t = t
        self.keep = keep
        self.v = v

    def copy(self):
        return N(self.k, [q.copy() if isinstance(q, N) else q for q in self.p], self.t, self.keep, self.v)

    def nodes(self):
        """Every node of the tree, this one first, in printing order."""
        out = []
        stack = [self]
        while stack:
            n = stack.pop()
            out.append(n)
            for q in reversed(n.p):
                if isinstance(q, N):
                    stack.append(q)
        return out

    def size(self):
        return len(self.nodes())


def E(t, *parts):
    return N('e', list(parts), t)


def X(*parts):
    return N('x', list(parts))


def S(*parts, keep=False):
    return N('s', list(parts), keep=keep)


def B(stmts=None):
    return N('b', list(stmts or []))


def lit(t, v):
    return N('lit', [], t, v=v)


# ---------------------------------------------------------------------------
# Literals

INT_MIN, INT_MAX = -(1 << 31), (1 << 31) - 1
LONG_MIN, LONG_MAX = -(1 << 63), (1 << 63) - 1


def f32(x):
    """The nearest float of a Python float."""
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def wrap(v, bits):
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >> (bits - 1) else v


def norm(t, v):
    """The value v as a value of type t."""
    if t == 'int':
        return wrap(int(v), 32)
    if t == 'long':
        return wrap(int(v), 64)
    if t == 'short':
        return wrap(int(v), 16)
    if t == 'byte':
        return wrap(int(v), 8)
    if t == 'char':
        return int(v) & 0xffff
    if t == 'float':
        return f32(float(v))
    if t == 'double':
        return float(v)
    return v


def _float_text(v, single):
    if single:
        for digits in range(1, 12):
            s = '%.*g' % (digits, v)
            if f32(float(s)) == v:
                break
    else:
        s = repr(v)
    if 'e' not in s and '.' not in s:
        s += '.0'
    return s + ('f' if single else 'd')


def lit_text(t, v):
    """Java source of the literal v of type t (parenthesised when it could
    bind to a neighbouring operator)."""
    if t == 'boolean':
        return 'true' if v else 'false'
    if t == 'int':
        if v == INT_MIN:
            return '0x80000000'
        return str(v) if v >= 0 else '(%d)' % v
    if t == 'long':
        if v == LONG_MIN:
            return '0x8000000000000000L'
        return '%dL' % v if v >= 0 else '(%dL)' % v
    if t in ('byte', 'short'):
        return '((%s) %d)' % (t, v)
    if t == 'char':
        c = chr(v)
        if c.isascii() and c.isalnum():
            return "'%s'" % c
        return '((char) %d)' % v
    if t in ('float', 'double'):
        single = t == 'float'
        z = '0.0f' if single else '0.0d'
        if math.isnan(v):
            return '(%s / %s)' % (z, z)
        if math.isinf(v):
            return '(%s1.0%s / %s)' % ('-' if v < 0 else '', 'f' if single else 'd', z)
        if v == 0:
            return '(-%s)' % z if math.copysign(1, v) < 0 else z
        s = _float_text(abs(v), single)
        return '(-%s)' % s if v < 0 else s
    if t == 'String':
        out = []
        for c in v:
            if c in '"\\':
                out.append('\\' + c)
            elif 32 <= ord(c) < 127:
                out.append(c)
            else:
                out.append('\\%03o' % (ord(c) & 0xff))
        return '"%s"' % ''.join(out)
    if v is None:
        return 'null'
    raise ValueError('no literal of type %s' % t)


PRIMS = ('boolean', 'byte', 'short', 'char', 'int', 'long', 'float', 'double')


def zero(t):
    """The simplest literal of type t, for the reducer."""
    if t == 'boolean':
        return lit(t, False)
    if t in ('float', 'double'):
        return lit(t, 0.0)
    if t in PRIMS:
        return lit(t, 0)
    if t == 'String':
        return lit(t, '')
    return lit(t, None)


def smaller(t, v):
    """Simpler values than v for a literal of type t, the simplest first."""
    out = []
    if t == 'boolean':
        return [False] if v else []
    if t in ('float', 'double'):
        # Simpler: a shorter text, or as short and nearer to zero; positive
        # zero is the simplest of all.
        def rank(x):
            if math.isnan(x) or math.isinf(x):
                return (100, 0.0)
            return (len(lit_text(t, x)), abs(x))

        cands = [0.0, 1.0, -1.0, 2.0, 0.5]
        if not (math.isnan(v) or math.isinf(v)):
            cands += [float(int(v)) if abs(v) < 1e18 else 0.0, v / 2]
        for c in cands:
            c = norm(t, c)
            if rank(c) < rank(v) and c not in out:
                out.append(c)
        return out
    if t in ('byte', 'short', 'char', 'int', 'long'):
        for c in (0, 1, -1, 2, v // 2, v // 16, -v if v < 0 else None):
            if c is None:
                continue
            c = norm(t, c)
            if abs(c) < abs(v) or (abs(c) == abs(v) and c > v):
                if c not in out:
                    out.append(c)
        return out
    if t == 'String':
        return [s for s in ('', v[: len(v) // 2]) if len(s) < len(v)]
    return []


# ---------------------------------------------------------------------------
# Printing

def text(node):
    out = []
    _emit(node, 0, out)
    return ''.join(out)


def _emit(n, ind, out):
    if isinstance(n, str):
        out.append(n)
        return
    k = n.k
    if k == 'lit':
        out.append(lit_text(n.t, n.v))
    elif k == 'b':
        out.append('{\n')
        for s in n.p:
            out.append('  ' * (ind + 1))
            _emit(s, ind + 1, out)
            out.append('\n')
        out.append('  ' * ind + '}')
    elif k == 'sl':
        # The statements of a case, one more level in, each on its line.
        for s in n.p:
            out.append('\n' + '  ' * (ind + 1))
            _emit(s, ind + 1, out)
    elif k == 'ml':
        for m in n.p:
            out.append('\n' + '  ' * (ind + 1))
            _emit(m, ind + 1, out)
            out.append('\n')
    elif k == 'cl':
        for i, q in enumerate(n.p):
            if i:
                out.append(', ')
            _emit(q, ind, out)
    elif k == 'prog':
        for c in n.p:
            _emit(c, 0, out)
            out.append('\n\n')
    else:
        for q in n.p:
            _emit(q, ind, out)
