"""Reduction of a generated program that shows a difference, on its tree
(jast): while the difference stays, delete classes, members and statements
(in halves, quarters, ... down to one), replace statements by the
statements of their blocks, expressions by literals of their type or by
their own sub-expressions, literals by simpler ones, and drop optional
clauses.  Whether a candidate still shows the difference is the caller's
test (a function of the program's text), run on several candidates at once.
"""

import hashlib
import time
from concurrent.futures import ThreadPoolExecutor

import jast
from jast import LISTS, N


def locate(tree):
    """The nodes of the tree in pre-order and, for each, its parent and its
    position among the parent's parts."""
    nodes = tree.nodes()
    parent = {}
    for n in nodes:
        for i, q in enumerate(n.p):
            if isinstance(q, N):
                parent[id(q)] = (n, i)
    return nodes, parent


def statement_blocks(stmt):
    """The blocks of statements directly inside a statement (not inside a
    nested statement), the cases' statements of a switch included."""
    out = []
    todo = [q for q in stmt.p if isinstance(q, N)]
    while todo:
        n = todo.pop(0)
        if n.k in ('b', 'sl'):
            if n.p and all(isinstance(q, N) and q.k == 'case' for q in n.p):
                todo += [c.p[1] for c in n.p if isinstance(c.p[1], N)]
            else:
                out.append(n)
        elif n.k not in ('s', 'm', 'c'):
            todo += [q for q in n.p if isinstance(q, N)]
    return out


# A candidate is a function from a copy of the tree to nothing, changing
# the copy; each names its target by the target's position in pre-order.

def _delete(li, start, end):
    def apply(tree):
        nodes, _ = locate(tree)
        lst = nodes[li]
        lst.p[start:end] = [q for q in lst.p[start:end] if isinstance(q, N) and q.keep]
    return apply


def _unwrap(li, pos, bi):
    def apply(tree):
        nodes, _ = locate(tree)
        nodes[li].p[pos:pos + 1] = list(nodes[bi].p)
    return apply


def _replace(ni, make):
    def apply(tree):
        nodes, parent = locate(tree)
        p, i = parent[id(nodes[ni])]
        p.p[i] = make(nodes)
    return apply


def _drop(ni):
    def apply(tree):
        nodes, parent = locate(tree)
        p, i = parent[id(nodes[ni])]
        p.p[i] = ''
    return apply


def main_first(nodes):
    """The positions of the nodes, those of the main method first: what the
    other methods are used by goes before them."""
    main = [i for i, n in enumerate(nodes) if n.k == 'm' and any(isinstance(q, str) and 'void main(' in q for q in n.p)]
    if not main:
        return list(range(len(nodes)))
    inside = {id(q) for q in nodes[main[0]].nodes()}
    first = [i for i, n in enumerate(nodes) if id(n) in inside]
    return first + [i for i, n in enumerate(nodes) if id(n) not in inside]


def deletions(tree):
    nodes, _ = locate(tree)
    out = []
    for li in main_first(nodes):
        n = nodes[li]
        if n.k not in LISTS and not (n.k == 'b' and n.p and all(isinstance(q, N) and q.k == 'case' for q in n.p)):
            continue
        count = len(n.p)
        if not any(isinstance(q, N) and not q.keep for q in n.p):
            continue
        size = count
        while size >= 1:
            for start in range(0, count, size):
                chunk = n.p[start:start + size]
                if any(isinstance(q, N) and not q.keep for q in chunk):
                    out.append(_delete(li, start, min(start + size, count)))
            size //= 2
    return out


def unwraps(tree):
    nodes, _ = locate(tree)
    index = {id(n): i for i, n in enumerate(nodes)}
    out = []
    for li, n in enumerate(nodes):
        if n.k not in ('b', 'sl'):
            continue
        for pos, s in enumerate(n.p):
            if isinstance(s, N) and s.k == 's' and not s.keep:
                for blk in statement_blocks(s):
                    out.append(_unwrap(li, pos, index[id(blk)]))
    return out


def same_type_below(n, limit=4):
    """Expressions of n's type inside n, the nearest first."""
    out = []
    todo = [q for q in n.p if isinstance(q, N)]
    while todo and len(out) < limit:
        q = todo.pop(0)
        if q.k in ('e', 'lit') and q.t == n.t:
            out.append(q)
            continue
        if q.k in ('s', 'b', 'sl'):
            continue
        todo += [r for r in q.p if isinstance(r, N)]
    return out


def _drop_param(name, pos):
    def apply(tree):
        for n in tree.nodes():
            if n.k == 'cl' and n.v == name:
                del n.p[pos]
    return apply


def parameters(tree):
    """Dropping the same parameter of a method and argument of its calls."""
    out = []
    done = set()
    for n in tree.nodes():
        if n.k == 'cl' and n.v is not None and n.v not in done:
            done.add(n.v)
            for pos in range(len(n.p)):
                out.append(_drop_param(n.v, pos))
    return out


def simplifications(tree):
    nodes, _ = locate(tree)
    index = {id(n): i for i, n in enumerate(nodes)}
    out = []
    for ni, n in enumerate(nodes):
        if n.k == 'e' and n.t is not None and not n.keep:
            out.append(_replace(ni, lambda nodes, t=n.t: jast.zero(t)))
            for q in same_type_below(n):
                out.append(_replace(ni, lambda nodes, qi=index[id(q)]: nodes[qi]))
        elif n.k == 'lit':
            for v in jast.smaller(n.t, n.v):
                out.append(_replace(ni, lambda nodes, t=n.t, v=v: jast.lit(t, v)))
        elif n.k == 'opt':
            out.append(_drop(ni))
    return out


class Reducer:
    """Reduces the tree while test(text) holds, trying `jobs` candidates at
    once, until no candidate is left or the deadline passes."""

    def __init__(self, tree, test, jobs=1, deadline=None, log=None):
        self.tree = tree
        self.text = jast.text(tree)
        self.test = test
        self.jobs = max(1, jobs)
        self.deadline = deadline
        self.log = log or (lambda msg: None)
        self.seen = {}
        self.tests = 0
        self.accepted = 0

    def expired(self):
        return self.deadline is not None and time.time() > self.deadline

    def _check(self, text):
        key = hashlib.sha1(text.encode()).hexdigest()
        if key not in self.seen:
            self.tests += 1
            self.seen[key] = self.test(text)
        return self.seen[key]

    def _pass(self, generate, name):
        """One pass of candidates from generate(tree); true when one was
        taken."""
        progress = False
        at = 0
        with ThreadPoolExecutor(self.jobs) as pool:
            while not self.expired():
                cands = generate(self.tree)
                if at >= len(cands):
                    break
                batch = []
                while at < len(cands) and len(batch) < self.jobs:
                    t = self.tree.copy()
                    try:
                        cands[at](t)
                    except (IndexError, KeyError):
                        at += 1
                        continue
                    text = jast.text(t)
                    if text != self.text:
                        batch.append((at, t, text))
                    at += 1
                if not batch:
                    continue
                results = list(pool.map(lambda c: self._check(c[2]), batch))
                for (i, t, text), ok in zip(batch, results):
                    if ok:
                        self.tree, self.text = t, text
                        self.accepted += 1
                        progress = True
                        # On from the place of the candidate taken: those
                        # before it failed on a bigger tree already.
                        at = i
                        self.log('%s: %d bytes, %d tests' % (name, len(text), self.tests))
                        break
        return progress

    def run(self):
        passes = [(deletions, 'delete'), (unwraps, 'unwrap'), (simplifications, 'simplify'), (parameters, 'parameters')]
        while not self.expired():
            progress = False
            for gen, name in passes:
                if self._pass(gen, name):
                    progress = True
            if not progress:
                break
        return self.tree
