"""The generator's data: the types and edge constants its programs draw from,
and its records of variables, methods, classes and contexts."""

from jast import E, N


# The exception classes a catch clause names, with their superclass; the
# E classes are the program's own.
EXC_PARENT = {
    'Throwable': None,
    'Exception': 'Throwable',
    'Error': 'Throwable',
    'RuntimeException': 'Exception',
    'ArithmeticException': 'RuntimeException',
    'IndexOutOfBoundsException': 'RuntimeException',
    'ArrayIndexOutOfBoundsException': 'IndexOutOfBoundsException',
    'NullPointerException': 'RuntimeException',
    'ClassCastException': 'RuntimeException',
    'NegativeArraySizeException': 'RuntimeException',
    'XE': 'RuntimeException',   # the program's unchecked exception
    'XF': 'XE',
    'XC': 'Exception',          # the program's checked exception
}


def exc_depth(name):
    d = 0
    while EXC_PARENT[name]:
        name = EXC_PARENT[name]
        d += 1
    return d


def exc_is_sub(a, b):
    while a:
        if a == b:
            return True
        a = EXC_PARENT[a]
    return False


INT_EDGES = [0, 1, -1, 2, 3, 5, 7, 8, 10, 13, 31, 32, 33, 63, 64, 100, 127, 128, 255, 256, -128, -129,
             32767, 32768, -32768, 65535, 65536, 0x7fffffff, -0x80000000, -0x7fffffff, 0x55555555, 1000000007]
LONG_EDGES = [0, 1, -1, 2, 7, 31, 32, 63, 64, 0xffffffff, 0x100000000, -0x100000000, 0x7fffffff, -0x80000000,
              0x80000000, 0x7fffffffffffffff, -0x8000000000000000, 0x5555555555555555, 1000000007]
DOUBLE_EDGES = [0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 2.5, -3.25, 1e10, float('nan'), float('inf'), float('-inf'),
                5e-324, 2.2250738585072014e-308, 1e-310, 1.7976931348623157e308, 9007199254740992.0,
                9.223372036854776e18, 2147483648.0, -2147483648.5, 4294967296.0, 1.5, 1e-5, 65536.0]
FLOAT_EDGES = [0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 2.5, float('nan'), float('inf'), float('-inf'),
               1.401298464324817e-45, 1.1754943508222875e-38, 3.4028234663852886e38, 16777216.0,
               16777217.0, 2147483648.0, 1e10, -7.75]
DIVISORS = [1, -1, 2, 3, 7, 8, 10, 16, -3, 1000, 0x7fffffff, -0x80000000, 641, 65536]

INTEGRAL = ('byte', 'short', 'char', 'int', 'long')
WIDER = {
    'byte': ('byte', 'short', 'int', 'long', 'float', 'double'),
    'short': ('short', 'int', 'long', 'float', 'double'),
    'char': ('char', 'int', 'long', 'float', 'double'),
    'int': ('int', 'long', 'float', 'double'),
    'long': ('long', 'float', 'double'),
    'float': ('float', 'double'),
    'double': ('double',),
    'boolean': ('boolean',),
}
NUMERIC = ('byte', 'short', 'char', 'int', 'long', 'float', 'double')


# Marks (in a node's `v`) for the checked-exception bookkeeping: a call or
# statement that may throw the checked XC, and a try statement that catches it
# from its body (second item).  Worked out from the kept tree, not while
# generating, since a generator attempt may be built and then discarded.
THROWS = object()
CATCHES_XC = object()


def throws_checked(n):
    """Whether the statements or expression n may throw the checked XC."""
    if n.v is THROWS:
        return True
    caught = n.v[1] if isinstance(n.v, tuple) and n.v[0] == CATCHES_XC else None
    return any(isinstance(q, N) and q is not caught and throws_checked(q) for q in n.p)


def is_array(t):
    return t.endswith('[]')


def elem(t):
    return t[:-2]


def base_of(t):
    while is_array(t):
        t = elem(t)
    return t


def promote(t):
    return 'int' if t in ('byte', 'short', 'char') else t


def binary(a, b):
    a, b = promote(a), promote(b)
    for t in ('double', 'float', 'long'):
        if t in (a, b):
            return t
    return 'int'


class Var:
    def __init__(self, name, t, kind, owner=None, ro=False, nullable=False):
        self.name, self.t, self.kind, self.owner = name, t, kind, owner
        self.ro, self.nullable = ro, nullable


class Meth:
    def __init__(self, name, ret, params, owner, static):
        self.name, self.ret, self.params, self.owner, self.static = name, ret, params, owner, static
        self.cost = 1
        self.family = None       # the virtual family of an instance method
        self.abstract = False
        self.rec = None          # the position of the depth parameter of a recursive method
        self.sync = False
        self.node = None
        self.done = False


class Family:
    """An instance method declared in a class (or an interface) and the
    overrides below it."""

    def __init__(self, name, ret, params, root):
        self.name, self.ret, self.params, self.root = name, ret, params, root
        self.impls = {}          # class name -> Meth
        self.done = False

    def cost(self):
        return max([m.cost for m in self.impls.values()] or [1])


class Cls:
    def __init__(self, name, sup=None, iface=False):
        self.name, self.sup, self.iface = name, sup, iface
        self.abstract = False
        self.ifaces = []
        self.fields = []         # instance fields (Var)
        self.statics = []        # static fields (Var)
        self.families = []       # families whose root is here
        self.ctor = None         # Meth
        self.members = []        # member nodes
        self.subs = []
        self.hash_code = False   # overrides hashCode()
        self.cloneable = False   # implements Cloneable (itself)
        self.clone_override = False  # overrides clone()

    def chain(self):
        c = self
        while c:
            yield c
            c = c.sup

    def all_fields(self):
        return [f for c in self.chain() for f in c.fields]

    def is_sub(self, other):
        if other.iface:
            return any(other in c.ifaces for c in self.chain())
        return any(c is other for c in self.chain())

    def visible_families(self):
        fams = []
        for c in self.chain():
            fams += c.families
            for i in c.ifaces:
                fams += [f for f in i.families if f not in fams]
        return fams


class Ctx:
    """What the statement being generated may use."""

    def __init__(self, gen, meth, cls, static, budget):
        self.gen, self.meth, self.cls, self.static = gen, meth, cls, static
        self.scopes = [[]]
        self.targets = []        # enclosing loops and switches: (kind, label)
        self.labels = []         # enclosing labelled blocks
        self.in_try = 0
        self.in_finally = 0
        self.weight = 1
        self.cost = 0
        self.budget = budget
        self.params = []
        self.no_alloc = False     # a constructor allocates no object
        self.only_params = False  # reads of parameters only (constructors, static initialisers)
        self.self_ref = 'this'    # the object of the class: C.this in an inner class of C

    def q(self, name):
        """The name of one of Main's helpers as this class writes it."""
        main = self.gen.mainc
        return name if self.cls is main else main.name + '.' + name

    def locals(self):
        return [v for s in self.scopes for v in s]
