#!/usr/bin/env python3
"""Turns the x86 rule grammar (natcomp/x86/x86.burg) into the instruction
selector's matcher, so that the grammar is written once, as data.

    tools/gen-burg.py GRAMMAR OPCODES OUT_MATCHER OUT_TABLES
    tools/gen-burg.py --self-test OPCODES

GRAMMAR is the rule table, OPCODES natcomp/ir/ir_opcodes.def (the
numbers of the tree ops).  OUT_MATCHER receives the label routine of every
tree op, the chain-rule routine of every nonterminal that chain rules start
from and the rule-action dispatcher (module Burg); OUT_TABLES the kid paths
(RuleKids), the kid nonterminal lists (RuleNts) and the tables that describe
the rules (module BurgTables).  Both are C++ written against the helpers of
natcomp/x86/BurgRt.h.

Conditions and actions are read in the grammar's notation (see the head of
the grammar file).  Every name they call must be one of NAMES below, with
arguments of the kinds it lists; anything else stops the generator with the
rule number and the reason.  --self-test feeds the parser rows that must be
refused and rows that must be accepted.
"""
import re
import sys

NONTERMINALS = ["none", "stmt", "reg", "ri", "rmi", "mem", "base", "index", "addr", "val", "freg",
                "imm", "unused"]
NT = {n: i for i, n in enumerate(NONTERMINALS)}
NT_COUNT = len(NONTERMINALS)
TREE_OPS = 92            # tree ops 0 .. 91
RULE_LIMIT = 283         # rule numbers 0 .. 282
REGISTERS = {"EAX": 0, "ECX": 1, "EDX": 2, "EBX": 3, "ESP": 4, "EBP": 5, "ESI": 6, "EDI": 7}
CLASSES = {"void": "ir::tc_void", "int": "ir::tc_int", "unsg": "ir::tc_unsigned",
           "float": "ir::tc_float"}

# Every name a condition or action may call: the C++ function, the kinds of
# its arguments and the kind of its result ("void" for actions).  Argument
# kinds: tree, triad, var (a variable number), int (a size or count), cc (a
# condition code), reg (a register name), nt (a nonterminal), form (a
# nonterminal or "int mem"), class, bool, half (low or high), am (an address
# mode), placement (base or index of one), scale, mask, param (an operand).
NAMES = {
    # Tree predicates (module p386).
    "IsNumConstLeaf": ("p386::IsNumConstLeaf", ["tree"], "bool"),
    "IsImmLeaf": ("p386::IsImmLeaf", ["tree"], "bool"),
    "IsConstOrAddrLeaf": ("p386::IsConstOrAddrLeaf", ["tree"], "bool"),
    "IsScaleLeaf": ("p386::IsScaleLeaf", ["tree"], "bool"),
    "IsShiftBy1To3": ("p386::IsShiftBy1To3", ["tree"], "bool"),
    "IsLeaMulConst": ("p386::IsLeaMulConst", ["tree"], "bool"),
    "IsOneLeaf": ("p386::IsOneLeaf", ["tree", "tree"], "bool"),
    "IsZeroIntLeaf": ("p386::IsZeroIntLeaf", ["int", "tree"], "bool"),
    "IsZeroRealLeaf": ("p386::IsZeroRealLeaf", ["int", "tree"], "bool"),
    "IsAllOnesLeaf": ("p386::IsAllOnesLeaf", ["tree", "class"], "bool"),
    "IsLongConstLeaf": ("p386::IsLongConstLeaf", ["tree"], "bool"),
    "IsRealConstLeaf": ("p386::IsRealConstLeaf", ["tree"], "bool"),
    "IsFpuConstLeaf": ("p386::IsFpuConstLeaf", ["tree"], "bool"),
    "RealConstSize": ("p386::RealConstSize", ["tree"], "int"),
    "IsFrameAddrLeaf": ("p386::IsFrameAddrLeaf", ["tree"], "bool"),
    "IsSpecialLeaf": ("p386::IsSpecialLeaf", ["tree"], "bool"),
    "IsRegVar": ("p386::IsRegVar", ["tree"], "bool"),
    "IsMemOpVar": ("p386::IsMemOpVar", ["tree"], "bool"),
    "IsBaseVar": ("p386::IsBaseVar", ["tree"], "bool"),
    "IsIndexVar": ("p386::IsIndexVar", ["tree"], "bool"),
    "IsAddrVar": ("p386::IsAddrVar", ["tree"], "bool"),
    "IsStackVar": ("p386::IsStackVar", ["tree"], "bool"),
    "IsFRegVar": ("p386::IsFRegVar", ["tree"], "bool"),
    "IsStackVarJustStored": ("p386::IsStackVarJustStored", ["tree"], "bool"),
    "GetVarNumber": ("p386::GetVarNumber", ["tree"], "var"),
    "DefinesStackVar": ("p386::DefinesStackVar", ["tree"], "bool"),
    "NotFoldedStackDef": ("p386::NotFoldedStackDef", ["tree"], "bool"),
    "NoSpillRequest": ("p386::NoSpillRequest", ["tree"], "bool"),
    "IsMemOpVarNo": ("p386::IsMemOpVarNo", ["var"], "bool"),
    "IsLongInt": ("p386::IsLongInt", ["triad"], "bool"),
    "SameCluster": ("p386::SameCluster", ["tree", "tree"], "bool"),
    "IsOwnHomeAddr": ("p386::IsOwnHomeAddr", ["tree", "tree"], "bool"),
    "IsHomeAddrOfStackVar": ("p386::IsHomeAddrOfStackVar", ["tree", "tree"], "bool"),
    "SameHomeStackVars": ("p386::SameHomeStackVars", ["tree", "tree"], "bool"),
    "StoresBackToLoadAddr": ("p386::StoresBackToLoadAddr", ["tree", "tree"], "bool"),
    "ReturnsFloatInST0": ("p386::ReturnsFloatInST0", ["triad"], "bool"),
    "ProcReturnsFloatInST0": ("p386::ProcReturnsFloatInST0", ["triad"], "bool"),
    # Selection heuristics (module Heuristics).
    "MayFoldInto": ("Heuristics::MayFoldInto", ["tree", "nt", "var"], "bool"),
    "InputIntactAtUses": ("Heuristics::InputIntactAtUses", ["tree", "var"], "bool"),
    "LoadMovableToUses": ("Heuristics::LoadMovableToUses", ["tree"], "bool"),
    "ComparableWeights": ("Heuristics::ComparableWeights", ["tree", "var"], "bool"),
    "AddrModeVarCount": ("Heuristics::AddrModeVarCount", ["tree"], "int"),
    # The emitter's source position.
    "SetTriadePos": ("r386::SetTriadePos", ["triad"], "void"),
    # The x86 rules (module r386).
    "ParamInHome": ("r386::ParamInHome", ["triad"], "bool"),
    "FloatAtST": ("r386::FloatAtST", ["var", "int"], "bool"),
    "HintReg": ("r386::HintReg", ["tree", "reg"], "void"),
    "PopTOS": ("r386::PopTOS", [], "void"),
    "NoteFloatPush": ("r386::NoteFloatPush", ["var"], "void"),
    "SetNodePos": ("r386::SetNodePos", ["tree"], "void"),
    "AdjustSP": ("r386::AdjustSP", [], "void"),
    "AddrOfVar": ("r386::AddrOfVar", ["am", "var"], "void"),
    "AddrOfParam": ("r386::AddrOfParam", ["am", "param"], "void"),
    "AddrOfNode": ("r386::AddrOfNode", ["am", "param"], "void"),
    "LockAddrRegs": ("r386::LockAddrRegs", ["am"], "void"),
    "AddrCombine": ("r386::AddrCombine", ["tree", "tree", "tree", "placement", "placement", "scale"], "void"),
    "AddrAddConst": ("r386::AddrAddConst", ["tree", "tree", "tree"], "void"),
    "AddrSubConst": ("r386::AddrSubConst", ["tree", "tree", "tree"], "void"),
    "AddrScaleSelf": ("r386::AddrScaleSelf", ["tree", "tree", "tree"], "void"),
    "IndexByMul": ("r386::IndexByMul", ["tree", "tree", "tree"], "void"),
    "IndexByShift": ("r386::IndexByShift", ["tree", "tree", "tree"], "void"),
    "RegAsBase": ("r386::RegAsBase", ["tree"], "void"),
    "LeaToReg": ("r386::LeaToReg", ["tree", "int"], "void"),
    "LoadMemToReg": ("r386::LoadMemToReg", ["tree", "tree"], "void"),
    "LoadMemOperandToReg": ("r386::LoadMemOperandToReg", ["tree", "mask", "int"], "void"),
    "LoadValToReg": ("r386::LoadValToReg", ["tree", "int"], "void"),
    "LoadConstToReg": ("r386::LoadConstToReg", ["tree", "int"], "void"),
    "StoreRegToHome": ("r386::StoreRegToHome", ["tree", "int"], "void"),
    "CopyMemToHome": ("r386::CopyMemToHome", ["tree", "tree", "int"], "void"),
    "LoadParamToReg": ("r386::LoadParamToReg", ["tree"], "void"),
    "LoadParamToFreg": ("r386::LoadParamToFreg", ["tree"], "void"),
    "BinOpToReg": ("r386::BinOpToReg", ["tree", "tree", "tree"], "void"),
    "BinOpInMemory": ("r386::BinOpInMemory", ["tree", "tree", "triad"], "void"),
    "UnaryToReg": ("r386::UnaryToReg", ["tree", "tree"], "void"),
    "UnaryInMemory": ("r386::UnaryInMemory", ["tree", "triad"], "void"),
    "ShiftToReg": ("r386::ShiftToReg", ["tree", "tree", "tree"], "void"),
    "ShiftInMemory": ("r386::ShiftInMemory", ["tree", "tree", "tree"], "void"),
    "MulByConst": ("r386::MulByConst", ["tree", "tree", "tree"], "void"),
    "WideMul": ("r386::WideMul", ["tree", "tree", "tree", "half"], "void"),
    "DivideOp": ("r386::DivideOp", ["tree", "tree", "tree"], "void"),
    "MakePair": ("r386::MakePair", ["tree", "tree", "tree"], "void"),
    "StorePair": ("r386::StorePair", ["tree", "tree", "tree"], "void"),
    "BitIncludeExclude": ("r386::BitIncludeExclude", ["tree", "tree", "tree"], "void"),
    "SingleBitSet": ("r386::SingleBitSet", ["tree", "tree"], "void"),
    "RangeSet": ("r386::RangeSet", ["tree", "tree"], "void"),
    "DynamicAlloc": ("r386::DynamicAlloc", ["tree", "tree"], "void"),
    "CallProc": ("r386::CallProc", ["tree", "tree", "nt"], "void"),
    "CompareRegOperand": ("r386::CompareRegOperand", ["tree", "tree", "tree", "bool"], "void"),
    "CompareMemOperand": ("r386::CompareMemOperand", ["tree", "tree", "tree", "bool"], "void"),
    "CheckTrap": ("r386::CheckTrap", ["tree", "cc", "cc"], "void"),
    "TestConstBranch": ("r386::TestConstBranch", ["tree", "tree", "tree"], "void"),
    "BitTestBranch": ("r386::BitTestBranch", ["tree", "tree", "tree"], "void"),
    "SelectToReg": ("r386::SelectToReg", ["tree", "cc"], "void"),
    "SelectToMem": ("r386::SelectToMem", ["tree", "am", "cc"], "void"),
    "CaseJump": ("r386::CaseJump", ["tree", "tree"], "void"),
    "HaltCall": ("r386::HaltCall", ["tree", "tree"], "void"),
    "TrapCall": ("r386::TrapCall", ["tree", "tree"], "void"),
    "NullCheck": ("r386::NullCheck", ["tree", "tree"], "void"),
    "ClearBlock": ("r386::ClearBlock", ["tree", "tree"], "void"),
    "ClearFrameBlock": ("r386::ClearFrameBlock", ["tree", "tree"], "void"),
    "CopyBlock": ("r386::CopyBlock", ["tree", "tree", "tree", "tree"], "void"),
    "CompareExchange": ("r386::CompareExchange", ["tree", "tree", "tree", "tree"], "void"),
    "PushOperand": ("r386::PushOperand", ["tree", "tree"], "void"),
    "PushRealConst": ("r386::PushRealConst", ["tree", "tree"], "void"),
    "StoreOperand": ("r386::StoreOperand", ["tree", "tree", "int"], "void"),
    "StoreCastBits": ("r386::StoreCastBits", ["tree", "tree"], "void"),
    "CopyMem8": ("r386::CopyMem8", ["tree", "tree"], "void"),
    "CopyFloat8": ("r386::CopyFloat8", ["tree", "tree", "int"], "void"),
    "ReturnValue": ("r386::ReturnValue", ["tree", "triad"], "void"),
    "ReturnNoValue": ("r386::ReturnNoValue", ["triad"], "void"),
    "LoadFloat": ("r386::LoadFloat", ["tree", "tree", "int"], "void"),
    "LoadFloatConst": ("r386::LoadFloatConst", ["tree", "int"], "void"),
    "FloatArith": ("r386::FloatArith", ["tree", "tree", "tree", "form", "bool", "int"], "void"),
    "FloatBinFunc": ("r386::FloatBinFunc", ["tree", "tree", "tree", "bool"], "void"),
    "FloatUnary": ("r386::FloatUnary", ["tree", "tree"], "void"),
    "FloatUnaryInMemory": ("r386::FloatUnaryInMemory", ["tree", "triad"], "void"),
    "FloatConvOnStack": ("r386::FloatConvOnStack", ["tree", "tree"], "void"),
    "FloatCompare": ("r386::FloatCompare", ["tree", "tree", "form", "int", "bool", "bool", "bool"], "void"),
    "FloatZeroTest": ("r386::FloatZeroTest", ["tree", "int"], "void"),
    "FloatToInt": ("r386::FloatToInt", ["tree", "tree", "class", "int"], "void"),
    "IntToFloat": ("r386::IntToFloat", ["tree", "tree", "class", "int"], "void"),
    "FregToReg": ("r386::FregToReg", ["tree", "tree", "int"], "void"),
    "RegToFreg": ("r386::RegToFreg", ["tree", "tree", "int"], "void"),
    "FregToHome": ("r386::FregToHome", ["tree", "int"], "void"),
    "StoreFreg": ("r386::StoreFreg", ["tree", "tree", "int"], "void"),
    "StoreRealConst": ("r386::StoreRealConst", ["tree", "tree", "int"], "void"),
}

# Which kinds an argument of a given kind accepts.
ACCEPTS = {
    "int": {"int", "num"}, "cc": {"num"}, "scale": {"scale", "num"}, "var": {"var"},
    "nt": {"nt"}, "form": {"nt", "form"}, "reg": {"reg"}, "class": {"class"}, "bool": {"bool"},
    "half": {"half"}, "am": {"am"}, "placement": {"placement"}, "mask": {"mask"},
    "param": {"param"}, "tree": {"tree"}, "triad": {"triad"},
}


class GrammarError(Exception):
    pass


# ---------------------------------------------------------------------------
# Phrases of the notation, rewritten into calls before parsing.

def normalise(text):
    s = " ".join(text.split())
    m = re.search(r"(t(?:\.\d)*) is a variable leaf", s)
    if m:
        s = s.replace("its variable", "__leafvar(%s)" % m.group(1))
    rewrites = [
        (r"no trap mark on (t(?:\.\d)*)", r"__notrap(\1)"),
        (r"no trap mark", r"__notrap(t)"),
        (r"res not coloured", r"__resnotcoloured(t)"),
        (r"no flag (\d+)", r"not __flag(\1)"),
        (r"flag (\d+)", r"__flag(\1)"),
        (r"(t(?:\.\d)*) is not a leaf", r"not __leaf(\1)"),
        (r"(t(?:\.\d)*) is a variable leaf", r"__varleaf(\1)"),
        (r"(t(?:\.\d)*)'s operand is an integer constant", r"__intconst(\1)"),
        (r"location kind of res", r"__lockind(res)"),
        (r"am\(defining tree of (t(?:\.\d)*)'s operand variable\)", r"__defam(\1)"),
        (r"the variable of (t(?:\.\d)*)'s operand and that variable's register", r"__leafvarreg(\1)"),
        (r"the variable of (t(?:\.\d)*)'s operand", r"__leafvar(\1)"),
        (r"operand of (t(?:\.\d)*)", r"__operand(\1)"),
        (r"write set of the triad", r"__writeset()"),
        (r"read set of the triad", r"__readset()"),
        (r"size mask of (size\(t(?:\.\d)*\)) ∩ allowed registers", r"__sizemask(\1)"),
        (r"result variable\((t(?:\.\d)*)\)", r"__resultvar(\1)"),
        (r"\bint mem\b", r"__intmem"),
        (r", or ", r" or "),
    ]
    for pat, rep in rewrites:
        s = re.sub(pat, rep, s)
    return s


TOKEN = re.compile(r"\s*(?:(:=|≠|≤|≥|<|>|=|\+|\(|\)|,)|(`[^`]+`)|(0x[0-9A-Fa-f]+|\d+)"
                   r"|(t(?:\.\d)+\b|[A-Za-z_][A-Za-z_0-9]*))")


def tokenize(s):
    out, pos = [], 0
    s = s.strip()
    while pos < len(s):
        m = TOKEN.match(s, pos)
        if not m or m.end() == pos:
            raise GrammarError("cannot read %r" % s[pos:])
        out.append(next(g for g in m.groups() if g is not None))
        pos = m.end()
    return out


def path_code(path):
    parts = path.split(".")
    code = "t"
    for p in parts[1:]:
        code = "K(%s, %s)" % (code, p)
    return code


class Expr:
    """Recursive-descent parser of one condition or argument expression.
    parse() gives (C++ code, kind)."""

    def __init__(self, text, rdefs=None):
        self.toks = tokenize(text)
        self.i = 0
        self.rdefs = rdefs or {}

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else None

    def take(self, want=None):
        tok = self.peek()
        if tok is None or (want is not None and tok != want):
            raise GrammarError("expected %s, found %s" % (want or "more", tok))
        self.i += 1
        return tok

    def parse(self):
        code, kind = self.orexpr()
        if self.peek() is not None:
            raise GrammarError("unexpected %r" % self.peek())
        return code, kind

    def orexpr(self):
        code, kind = self.andexpr()
        while self.peek() == "or":
            self.take()
            rhs, rk = self.andexpr()
            self.need_bool(kind, rk)
            code = "(%s || %s)" % (code, rhs)
        return code, kind

    def andexpr(self):
        code, kind = self.notexpr()
        while self.peek() == "and":
            self.take()
            rhs, rk = self.notexpr()
            self.need_bool(kind, rk)
            code = "(%s && %s)" % (code, rhs)
        return code, kind

    def notexpr(self):
        if self.peek() == "not":
            self.take()
            code, kind = self.notexpr()
            self.need_bool(kind)
            return "!%s" % code, "bool"
        return self.compare()

    def compare(self):
        code, kind = self.sum()
        ops = {"=": "==", "≠": "!=", "≤": "<=", "≥": ">=", "<": "<", ">": ">"}
        if self.peek() in ops:
            op = ops[self.take()]
            rhs, rk = self.sum()
            if not (kind == rk or {kind, rk} <= {"int", "num"}):
                raise GrammarError("cannot compare %s with %s" % (kind, rk))
            return "(%s %s %s)" % (code, op, rhs), "bool"
        return code, kind

    def sum(self):
        code, kind = self.primary()
        while self.peek() == "+":
            self.take()
            rhs, rk = self.primary()
            if kind not in ("int", "num") or rk not in ("int", "num"):
                raise GrammarError("cannot add %s and %s" % (kind, rk))
            code, kind = "(%s + %s)" % (code, rhs), "int"
        return code, kind

    @staticmethod
    def need_bool(*kinds):
        for k in kinds:
            if k != "bool":
                raise GrammarError("a %s where a truth value is needed" % k)

    def path(self):
        tok = self.take()
        if not re.fullmatch(r"t(\.\d)*", tok):
            raise GrammarError("expected a node, found %r" % tok)
        return path_code(tok)

    def args(self):
        self.take("(")
        out = []
        if self.peek() != ")":
            while True:
                out.append(self.orexpr())
                if self.peek() != ",":
                    break
                self.take()
        self.take(")")
        return out

    def primary(self):
        tok = self.take()
        if tok == "(":
            code, kind = self.orexpr()
            self.take(")")
            return code, kind
        if re.fullmatch(r"0x[0-9A-Fa-f]+|\d+", tok):
            return str(int(tok, 0)), "num"
        if tok.startswith("`"):
            name = tok.strip("`")
            if name in CLASSES:
                return CLASSES[name], "class"
            if name.startswith("o_"):
                return "ir::%s" % name, "opcode"
            raise GrammarError("unknown literal %s" % tok)
        if re.fullmatch(r"t(\.\d)*", tok):
            return path_code(tok), "tree"
        if tok in ("TRUE", "FALSE"):
            return tok.lower(), "bool"
        if tok.startswith("nt_") and tok[3:] in NT:
            return "RDefs::%s" % tok, "nt"
        if tok in NT and self.peek() != "(":
            return "RDefs::nt_%s" % tok, "nt"
        if tok in REGISTERS:
            return "Emit::%s" % tok, "reg"
        if tok in ("low", "high"):
            return ("true" if tok == "high" else "false"), "half"
        if tok == "res":
            return "Res(t)", "var"
        if tok == "hasLongVars":
            return "p386::HasLongVars(p)", "bool"
        if tok == "__intmem":
            return "kIntMemForm", "form"
        if tok == "r":
            if "r" not in self.rdefs:
                raise GrammarError("r without its definition")
            return "r", "bool"
        attrs = {"rc": ("Rc", "class"), "rs": ("Rs", "int"), "oc": ("Oc", "class"),
                 "os": ("Os", "int"), "opcode": ("Opcode", "opcode")}
        if tok in attrs:
            fn, kind = attrs[tok]
            if self.peek() == "(":
                self.take("(")
                p = self.path()
                self.take(")")
                return "%s(%s)" % (fn, p), kind
            return "%s(t)" % fn, kind
        builtins = {
            "size": (["tree"], "Size(%s)", "int"),
            "cost": (["tree", "nt"], "Cost(%s, %s)", "int"),
            "triad": (["tree"], "Tr(%s)", "triad"),
            "am": (["tree"], "Am(%s)", "am"),
            "base": (["tree"], "Am(%s).base", "placement"),
            "index": (["tree"], "Am(%s).index", "placement"),
            "scale": (["tree"], "Am(%s).scale", "scale"),
            "__notrap": (["tree"], "NoTrapMark(%s)", "bool"),
            "__resnotcoloured": (["tree"], "ResNotColoured(p, %s)", "bool"),
            "__flag": (["num"], "Flag(t, %s)", "bool"),
            "__leaf": (["tree"], "IsLeaf(%s)", "bool"),
            "__varleaf": (["tree"], "IsVarLeaf(%s)", "bool"),
            "__leafvar": (["tree"], "LeafVar(%s)", "var"),
            "__intconst": (["tree"], "IsIntConstOperand(%s)", "bool"),
            "__lockind": (["var"], "LocKind(p, %s)", "nt"),
            "__operand": (["tree"], "Operand(%s)", "param"),
            "__sizemask": (["int"], "SizeMaskAllowed(p, %s)", "mask"),
        }
        if tok in builtins:
            kinds, fmt, result = builtins[tok]
            args = self.args()
            self.check_args(tok, kinds, args)
            return fmt % tuple(a[0] for a in args), result
        if tok in NAMES:
            fn, kinds, result = NAMES[tok]
            args = self.args()
            self.check_args(tok, kinds, args)
            # The selector's modules take the procedure being generated first.
            codes = ([] if fn.startswith("Emit::") else ["p"]) + [a[0] for a in args]
            return "%s(%s)" % (fn, ", ".join(codes)), result
        raise GrammarError("unknown name %r" % tok)

    @staticmethod
    def check_args(name, kinds, args):
        if len(kinds) != len(args):
            raise GrammarError("%s takes %d arguments, not %d" % (name, len(kinds), len(args)))
        for n, (want, (_, got)) in enumerate(zip(kinds, args)):
            if got not in ACCEPTS.get(want, {want}):
                raise GrammarError("argument %d of %s is a %s, not a %s" % (n + 1, name, got, want))


def split_top(s, sep):
    """Splits s at sep outside parentheses."""
    out, depth, cur, i = [], 0, "", 0
    while i < len(s):
        c = s[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if depth == 0 and s.startswith(sep, i):
            out.append(cur)
            cur = ""
            i += len(sep)
            continue
        cur += c
        i += 1
    out.append(cur)
    return [x.strip() for x in out]


# ---------------------------------------------------------------------------
# Rules

class Rule:
    def __init__(self, num, result, pattern, cost, cond, action):
        self.num, self.result, self.cost = num, result, cost
        self.pattern_text, self.cond_text, self.action_text = pattern, cond, action
        self.op = None           # root tree op, None for a chain rule
        self.chain_from = None   # nonterminal of a chain rule
        self.kids = []           # (path, nonterminal) in kid order
        self.inner = []          # (path, op): inner pattern nodes to test
        self.conds = []          # C++ tests in order
        self.pre = []            # C++ statements before the kids
        self.post = []           # C++ statements after the kids
        self.rdef = None         # the text defining r, if any


def parse_pattern(rule, text, terms):
    toks = re.findall(r"[A-Za-z_0-9]+|[(),]", text)
    pos = [0]

    def node(path):
        name = toks[pos[0]]
        pos[0] += 1
        kids = []
        if pos[0] < len(toks) and toks[pos[0]] == "(":
            pos[0] += 1
            while True:
                kids.append(node(path + [len(kids)]))
                if toks[pos[0]] == ",":
                    pos[0] += 1
                    continue
                if toks[pos[0]] != ")":
                    raise GrammarError("bad pattern %r" % text)
                pos[0] += 1
                break
        return (name, kids, path)

    tree = node([])
    if pos[0] != len(toks):
        raise GrammarError("bad pattern %r" % text)
    name, kids, _ = tree
    if name in NT and not kids:
        rule.chain_from = name
        rule.kids = [("", name)]
        return
    if name == "leaf" and not kids:
        name = "o_leaf"

    def walk(n, root):
        nm, ks, path = n
        if nm in NT and not ks:
            rule.kids.append((".".join(str(p) for p in path), nm))
            return
        if nm == "leaf" and not ks:
            rule.inner.append((path, "o_leaf"))
            return
        if nm not in terms:
            raise GrammarError("%r is no declared tree op" % nm)
        if len(ks) != terms[nm]:
            raise GrammarError("%s has %d kids in a pattern, %d declared" % (nm, len(ks), terms[nm]))
        if not root:
            rule.inner.append((path, nm))
        for k in ks:
            walk(k, False)

    walk((name, kids, []), True)
    rule.op = name


def parse_action_step(rule, step, rdefs):
    pre = False
    if step.startswith("pre "):
        pre, step = True, step[4:].strip()
    guard = None
    parts = split_top(step, " if ")
    if len(parts) == 2:
        step, guard = parts
        guard = Expr(normalise(guard)).parse()
        Expr.need_bool(guard[1])
    elif len(parts) > 2:
        raise GrammarError("more than one 'if' in %r" % step)
    text = normalise(step)
    lhs_rhs = split_top(text, ":=")
    if len(lhs_rhs) == 2:
        lhs, rhs = lhs_rhs
        code = assignment(lhs, rhs)
    else:
        m = re.fullmatch(r"([A-Z][A-Za-z0-9]*)\((.*)\)", text)
        if not m:
            raise GrammarError("cannot read the step %r" % step)
        code, kind = Expr(text, rdefs).parse()
        if kind != "void":
            raise GrammarError("%s is no action" % m.group(1))
        code += ";"
        if "r" in rdefs and re.search(r"\br\b", text):
            code = "{ const bool r = %s; %s }" % (rdefs["r"], code)
    if guard:
        code = "if (%s) %s" % (guard[0], code)
    (rule.pre if pre else rule.post).append(code)


def assignment(lhs, rhs):
    m = re.fullmatch(r"goal\((t(?:\.\d)*)\)", lhs)
    if m:
        v = Expr(rhs).parse()
        if v[1] != "nt":
            raise GrammarError("goal of a %s" % v[1])
        return "SetGoal(%s, %s);" % (path_code(m.group(1)), v[0])
    m = re.fullmatch(r"am\((t(?:\.\d)*)\)", lhs)
    if m:
        m2 = re.fullmatch(r"__defam\((t(?:\.\d)*)\)", rhs)
        if m2:
            return "Am(%s) = DefTreeAm(p, %s);" % (path_code(m.group(1)), path_code(m2.group(1)))
        v = Expr(rhs).parse()
        if v[1] != "am":
            raise GrammarError("address mode from a %s" % v[1])
        return "Am(%s) = %s;" % (path_code(m.group(1)), v[0])
    m = re.fullmatch(r"localSet\(am\((t(?:\.\d)*)\)\)", lhs)
    if m:
        sets = {"__writeset()": "WriteSet(t)", "__readset()": "ReadSet(t)"}
        if rhs not in sets:
            raise GrammarError("unknown set %r" % rhs)
        return "Am(%s).localSet = %s;" % (path_code(m.group(1)), sets[rhs])
    m = re.fullmatch(r"result\((t(?:\.\d)*)\)", lhs)
    if m:
        m2 = re.fullmatch(r"__leafvarreg\((t(?:\.\d)*)\)", rhs)
        if not m2:
            raise GrammarError("unknown result %r" % rhs)
        return "SetResultOfLeafVar(p, %s, %s);" % (path_code(m.group(1)), path_code(m2.group(1)))
    m = re.fullmatch(r"__resultvar\((t(?:\.\d)*)\)", lhs)
    if m:
        v = Expr(rhs).parse()
        if v[1] != "var":
            raise GrammarError("result variable from a %s" % v[1])
        return "SetResultVar(%s, %s);" % (path_code(m.group(1)), v[0])
    if lhs == "cond":
        v = Expr(rhs).parse()
        if v[1] != "num":
            raise GrammarError("cond from a %s" % v[1])
        return "SetCond(p, t, %s);" % v[0]
    raise GrammarError("cannot assign to %r" % lhs)


def parse_rule(cells, terms, rules_by_num):
    num = int(cells[0])
    result = cells[1]
    if result not in NT or result in ("none", "unused"):
        raise GrammarError("bad result %r" % result)
    rule = Rule(num, result, cells[2], int(cells[3]), cells[4], cells[5])
    parse_pattern(rule, cells[2], terms)
    if cells[4]:
        for item in split_top(normalise(cells[4]), ";"):
            code, kind = Expr(item).parse()
            Expr.need_bool(kind)
            rule.conds.append(code)
    if cells[5]:
        for step in split_top(cells[5], ";"):
            rdefs = {}
            m = re.fullmatch(r"(.*\)), r := (.*)", step)
            if m:
                step, rdef = m.group(1), m.group(2)
            else:
                m = re.fullmatch(r"(.*\)), r as in rule (\d+)", step)
                if m:
                    step = m.group(1)
                    src = rules_by_num.get(int(m.group(2)))
                    if src is None or src.rdef is None:
                        raise GrammarError("rule %s defines no r" % m.group(2))
                    rdef = src.rdef
                else:
                    rdef = None
            if rdef is not None:
                code, kind = Expr(normalise(rdef)).parse()
                Expr.need_bool(kind)
                rule.rdef = rdef
                rdefs["r"] = code
            parse_action_step(rule, step, rdefs)
    return rule


def read_opcodes(path):
    codes = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r"OPCODE\((0x[0-9A-Fa-f]+),\s*(\w+),", line)
        if m:
            codes[m.group(2)] = int(m.group(1), 16)
    return codes


def read_grammar(lines, opcodes):
    terms, term_order, rules = {}, [], {}
    for lineno, line in enumerate(lines, 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        try:
            if line.startswith("%term"):
                _, name, arity = line.split()
                if name not in opcodes:
                    raise GrammarError("%s is no opcode" % name)
                if opcodes[name] >= TREE_OPS or name in terms:
                    raise GrammarError("bad or repeated tree op %s" % name)
                terms[name] = int(arity)
                term_order.append(name)
                continue
            if not line.startswith("|"):
                raise GrammarError("neither a rule nor a declaration")
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if cells[0] == "Rule" or set(cells[0]) <= set("-"):
                continue
            if len(cells) != 6:
                raise GrammarError("a rule row has 6 columns, not %d" % len(cells))
            num = int(cells[0])
            if not 1 <= num < RULE_LIMIT or num in rules:
                raise GrammarError("bad or repeated rule number %d" % num)
            rules[num] = parse_rule(cells, terms, rules)
        except (GrammarError, ValueError, IndexError) as e:
            raise GrammarError("line %d: %s" % (lineno, e))
    return terms, term_order, rules


# ---------------------------------------------------------------------------
# Output

def cpp_comment(rule):
    return "// %d %s: %s [%d]%s" % (rule.num, rule.result, rule.pattern_text, rule.cost,
                                   (" " + rule.cond_text) if rule.cond_text else "")


def store_code(rule, indent, cost_expr, braces):
    """The lines that store a candidate cost for the rule's result and run
    the closure of that nonterminal; in braces unless inside an if."""
    nt = "RDefs::nt_%s" % rule.result
    inner = indent + "  "
    lines = [inner + "const std::int32_t c = %s;" % cost_expr,
             inner + "if (c < t->cost[%s]) {" % nt,
             inner + "  Record(t, %s, c, %d);" % (nt, rule.num)]
    if rule.result in CHAIN_TARGETS:
        lines.append(inner + "  Chain_%s(p, t, c);" % rule.result)
    lines.append(inner + "}")
    return [indent + "{"] + lines + [indent + "}"] if braces else lines


CHAIN_TARGETS = {}


def write_matcher(rules, terms, opcodes, out):
    chains = {}
    for r in rules.values():
        if r.chain_from:
            chains.setdefault(r.chain_from, []).append(r)
    for nt in chains:
        CHAIN_TARGETS[nt] = True
    w = out.append
    w("// Generated by tools/gen-burg.py from natcomp/x86/x86.burg; do not edit.")
    w("// The label routines, the chain-rule routines and the rule actions of the")
    w("// x86 grammar.")
    w('#include "natcomp/x86/Burg.h"')
    w('#include "natcomp/x86/BurgRt.h"')
    w("")
    w("namespace Burg {")
    w("namespace {")
    w("")
    for nt in NONTERMINALS:
        if nt in chains:
            w("void Chain_%s([[maybe_unused]] ir::Proc& p, TREE* t, std::int32_t c0);" % nt)
    for nt in NONTERMINALS:
        if nt not in chains:
            continue
        w("")
        w("void Chain_%s([[maybe_unused]] ir::Proc& p, TREE* t, std::int32_t c0) {" % nt)
        for r in sorted(chains[nt], key=lambda r: -r.num):
            w("  " + cpp_comment(r))
            if r.conds:
                w("  if (%s) {" % " &&\n      ".join(r.conds))
            for line in store_code(r, "  ", "Saturated(c0 + %d)" % r.cost, not r.conds):
                w(line)
            if r.conds:
                w("  }")
        w("}")
    by_op = {}
    for r in rules.values():
        if r.op:
            by_op.setdefault(r.op, []).append(r)
    for op in sorted(terms, key=lambda o: opcodes[o]):
        w("")
        w("void Label_%s([[maybe_unused]] ir::Proc& p, TREE* t) {" % op)
        w("  ResetCosts(t);")
        for r in sorted(by_op.get(op, []), key=lambda r: -r.num):
            w("  " + cpp_comment(r))
            tests = ["Op(%s, ir::%s)" % (path_code("t." + ".".join(str(p) for p in path)), opn)
                     for path, opn in r.inner] + r.conds
            kid_costs = ["Cost(%s, RDefs::nt_%s)" % (path_code(("t." + p) if p else "t"), nt) for p, nt in r.kids]
            cost = ("SumCost({%s}, %d)" % (", ".join(kid_costs), r.cost)) if kid_costs else str(r.cost)
            if tests:
                w("  if (%s) {" % " &&\n      ".join(tests))
            for line in store_code(r, "  ", cost, not tests):
                w(line)
            if tests:
                w("  }")
        w("}")
    w("")
    w("}  // namespace")
    w("")
    w("const LabelRoutine LabelRoutines[BurgTables::kTreeOps] = {")
    names = {opcodes[op]: op for op in terms}
    for code in range(TREE_OPS):
        w("    %s,  // 0x%02X" % (("Label_" + names[code]) if code in names else "nullptr", code))
    w("};")
    w("")
    # RuleKids: one case per rule, grouped by kid shape.
    shapes = {}
    for r in sorted(rules.values(), key=lambda r: r.num):
        key = tuple(p for p, _ in r.kids)
        shapes.setdefault(key, []).append(r.num)
    w("int RuleKids(TREE* t, std::uint16_t rule, TREE* kids[3]) {")
    w("  switch (rule) {")
    for key, nums in shapes.items():
        for i in range(0, len(nums), 10):
            w("    " + " ".join("case %d:" % n for n in nums[i:i + 10]))
        for k, p in enumerate(key):
            w("      kids[%d] = %s;" % (k, path_code(("t." + p) if p else "t")))
        w("      return %d;" % len(key))
    w("    default:")
    w("      BurgTables::NoRule(rule);")
    w("  }")
    w("}")
    w("")
    w("void RuleAction([[maybe_unused]] ir::Proc& p, std::int16_t rule, TREE* t) {")
    w("  switch (rule) {")
    for r in sorted(rules.values(), key=lambda r: r.num):
        for sign, steps in ((-1, r.pre), (1, r.post)):
            if not steps:
                continue
            w("    case %d:  // %s" % (sign * r.num, r.action_text.replace("\n", " ")))
            for s in steps:
                w("      " + s)
            w("      break;")
    w("    default:")
    w("      break;")
    w("  }")
    w("}")
    w("")
    w("}  // namespace Burg")


def write_tables(rules, terms, opcodes, out):
    w = out.append
    w("// Generated by tools/gen-burg.py from natcomp/x86/x86.burg; do not edit.")
    w("// What the rules of the x86 grammar are: kid paths, kid nonterminals and")
    w("// the description of every rule.")
    w('#include "natcomp/x86/BurgTables.h"')
    w("")
    w("namespace BurgTables {")
    w("")
    w("const std::uint8_t KindArity[kTreeOps] = {")
    arity = [0] * TREE_OPS
    for op, n in terms.items():
        arity[opcodes[op]] = n
    for i in range(0, TREE_OPS, 24):
        w("    " + ", ".join(str(a) for a in arity[i:i + 24]) + ",")
    w("};")
    w("")
    # Kid nonterminal lists, shared when equal, in the order of first use.
    pool, start, seen = [], [], {}
    lists = [()] + [tuple(NT[nt] for _, nt in rules[n].kids) if n in rules else ()
                    for n in range(1, RULE_LIMIT)]
    for lst in lists:
        if lst not in seen:
            seen[lst] = len(pool)
            pool.extend(list(lst) + [0])
        start.append(seen[lst])
    w("const std::int32_t RuleNtsPoolSize = %d;" % len(pool))
    w("const std::int32_t RuleNtsLists = %d;" % len(seen))
    w("const std::uint8_t RuleNtsPool[] = {")
    for i in range(0, len(pool), 24):
        w("    " + ", ".join(str(x) for x in pool[i:i + 24]) + ",")
    w("};")
    w("")
    w("const std::uint16_t RuleNtsStart[kRules] = {")
    for i in range(0, len(start), 20):
        w("    " + ", ".join(str(x) for x in start[i:i + 20]) + ",")
    w("};")
    w("")

    def row(fn):
        vals = [fn(rules[n]) if n in rules else None for n in range(RULE_LIMIT)]
        return vals

    def emit(decl, vals, none):
        w("%s = {" % decl)
        txt = [str(v) if v is not None else none for v in vals]
        for i in range(0, len(txt), 16):
            w("    " + ", ".join(txt[i:i + 16]) + ",")
        w("};")

    emit("const std::uint8_t RuleResult[kRules]", row(lambda r: NT[r.result]), "0")
    emit("const std::int16_t RuleCost[kRules]", row(lambda r: r.cost), "0")
    emit("const std::uint8_t RuleOp[kRules]", row(lambda r: opcodes[r.op] if r.op else 0xFF), "0xFF")
    emit("const std::uint8_t RuleChainFrom[kRules]",
         row(lambda r: NT[r.chain_from] if r.chain_from else 0), "0")
    emit("const bool RuleHasPre[kRules]", row(lambda r: "true" if r.pre else "false"), "false")
    emit("const bool RuleHasPost[kRules]", row(lambda r: "true" if r.post else "false"), "false")
    w("const char* const RuleKidPaths[kRules] = {")
    for n in range(RULE_LIMIT):
        if n in rules:
            r = rules[n]
            txt = "node" if r.chain_from else " ".join(p for p, _ in r.kids)
            w('    "%s",' % txt)
        else:
            w("    nullptr,")
    w("};")
    # Per-op rule lists, in the order the label routines try them.
    by_op = {}
    for r in rules.values():
        if r.op:
            by_op.setdefault(r.op, []).append(r.num)
    flat, ostart = [], []
    for code in range(TREE_OPS + 1):
        ostart.append(len(flat))
        op = next((o for o in terms if opcodes[o] == code), None)
        if op is not None and code < TREE_OPS:
            flat.extend(sorted(by_op.get(op, []), reverse=True))
    w("const std::uint16_t OpRulesPool[] = {")
    for i in range(0, len(flat), 20):
        w("    " + ", ".join(str(x) for x in flat[i:i + 20]) + ",")
    w("};")
    w("const std::uint16_t OpRulesStart[kTreeOps + 1] = {")
    for i in range(0, len(ostart), 20):
        w("    " + ", ".join(str(x) for x in ostart[i:i + 20]) + ",")
    w("};")
    w("")
    w("}  // namespace BurgTables")


def self_test(opcodes):
    good = [
        "| 9 | base | o_add(base, leaf) | 0 | rc ≠ `float`; no trap mark on t.1; cost(t.0, base) < 32767 "
        "| pre HintReg(t.0, EAX) if rc ≠ `float`; AddrAddConst(t, t.0, t.1); goal(t) := nt_base |",
        "| 2 | imm | leaf | 0 | IsNumConstLeaf(t), or size(t) = 4 and IsImmLeaf(t) | goal(t) := nt_imm |",
    ]
    bad = [
        ("| 9 | base | o_add(base, leaf) | 0 | IsWhatever(t.1) |  |", "unknown name 'IsWhatever'"),
        ("| 9 | base | o_add(base, leaf) | 0 |  | Frobnicate(t) |", "unknown name 'Frobnicate'"),
        ("| 9 | base | o_add(base, leaf) | 0 | IsImmLeaf(t.1, t) |  |", "takes 1 arguments"),
        ("| 9 | base | o_add(base, leaf) | 0 | IsImmLeaf(rs) |  |", "is a int, not a tree"),
        ("| 9 | base | o_add(base) | 0 |  |  |", "has 1 kids"),
        ("| 9 | base | o_bogus(base, leaf) | 0 |  |  |", "no declared tree op"),
        ("| 9 | base | o_add(base, leaf) | 0 |  | goal(t) := EAX |", "goal of a reg"),
        ("| 9 | base | o_add(base, leaf) | 0 | rs | |", "truth value"),
        ("| 9 | base | o_add(base, leaf) | 0 |  | CheckTrap(t, EAX, 2) |", "not a cc"),
        ("| 9 | base | o_add(base, leaf) | 0 |  | FloatArith(t, t.0, t.1, nt_freg, r, rs) |",
         "r without its definition"),
        ("| 0 | base | o_add(base, leaf) | 0 |  |  |", "bad or repeated rule number"),
        ("| 9 | unused | o_add(base, leaf) | 0 |  |  |", "bad result"),
    ]
    terms = ["%term o_add 2", "%term o_leaf 0"]
    failures = 0
    for row in good:
        try:
            read_grammar(terms + [row], opcodes)
        except GrammarError as e:
            print("refused a good row: %s\n  %s" % (row, e))
            failures += 1
    for row, want in bad:
        try:
            read_grammar(terms + [row], opcodes)
            print("accepted a bad row: %s" % row)
            failures += 1
        except GrammarError as e:
            if want not in str(e):
                print("wrong reason for %s:\n  %s (wanted %r)" % (row, e, want))
                failures += 1
    print("%d of %d grammar checks passed" % (len(good) + len(bad) - failures, len(good) + len(bad)))
    return 1 if failures else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        sys.exit(self_test(read_opcodes(sys.argv[2])))
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    grammar, opcodes_path, out_matcher, out_tables = sys.argv[1:]
    opcodes = read_opcodes(opcodes_path)
    try:
        terms, _, rules = read_grammar(open(grammar, encoding="utf-8").readlines(), opcodes)
    except GrammarError as e:
        sys.exit("%s: %s" % (grammar, e))
    for name, out_path, fn in ((grammar, out_matcher, write_matcher), (grammar, out_tables, write_tables)):
        out = []
        fn(rules, terms, opcodes, out)
        text = "\n".join(out) + "\n"
        try:
            if open(out_path, encoding="utf-8").read() == text:
                continue
        except OSError:
            pass
        with open(out_path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
