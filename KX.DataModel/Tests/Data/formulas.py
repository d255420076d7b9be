"""Random formulas and their values, computed independently of the program.

formulas.py arith N SEED: N formulas of integers and decimals, + - * / and
parentheses, valued by Python's own arithmetic with the literals read in
single precision and a division by zero giving 0.

formulas.py grammar N SEED: N formulas that add %, comparisons, logic and
conditionals, valued by a reference evaluator written from the grammar:
ranges split at the rightmost operator outside parentheses, the loosest
level first ("?" with ":", then <= >= == != || && < > = & |, then + -, then
* /, then %), "%" on operands truncated to 32-bit integers, 0 for a divisor
of 0 or -1.

Prints one line per formula: TEXT<TAB>VALUE (VALUE in Python's repr)."""
import ast
import math
import random
import struct
import sys


def f32(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def literal(rng):
    if rng.random() < 0.7:
        return str(rng.randint(0, 99))
    return "%d.%d" % (rng.randint(0, 20), rng.randint(0, 99))


def arith(rng, depth):
    if depth <= 0 or rng.random() < 0.25:
        return literal(rng)
    op = rng.choice("+-*/")
    left = arith(rng, depth - 1)
    right = arith(rng, depth - 1)
    if rng.random() < 0.3:
        right = "(" + right + ")"
    if rng.random() < 0.2:
        left = "(" + left + ")"
    return left + op + right


def value_of(node):
    if isinstance(node, ast.Expression):
        return value_of(node.body)
    if isinstance(node, ast.Constant):
        return f32(repr(node.value))
    if isinstance(node, ast.BinOp):
        a, b = value_of(node.left), value_of(node.right)
        if isinstance(node.op, ast.Add):
            return a + b
        if isinstance(node.op, ast.Sub):
            return a - b
        if isinstance(node.op, ast.Mult):
            return a * b
        if isinstance(node.op, ast.Div):
            return 0.0 if b == 0 else a / b
    raise ValueError(ast.dump(node))


# ---------------------------------------------------------------- grammar

LEVEL2 = ["<=", ">=", "==", "!=", "||", "&&", "<", ">", "=", "&", "|"]


def grammar(rng, depth):
    if depth <= 0 or rng.random() < 0.2:
        return literal(rng)
    kind = rng.random()
    if kind < 0.15:
        # Grouped, so that its ":" cannot be taken by an outer "?".
        return "(" + grammar(rng, depth - 1) + "?" + grammar(rng, depth - 1) + ":" + grammar(rng, depth - 1) + ")"
    if kind < 0.25:
        return "(" + grammar(rng, depth - 1) + ")"
    op = rng.choice(["+", "-", "*", "/", "%", "%", "<", ">", "<=", ">=", "==", "!=", "=", "&&", "||", "&", "|"])
    return grammar(rng, depth - 1) + op + grammar(rng, depth - 1)


def closes(s, a, b):
    if not (0 <= a < b < len(s)) or s[a] != "(" or s[b] != ")":
        return False
    depth = 1
    for p in range(b - 1, a, -1):
        if s[p] == ")":
            depth += 1
        elif s[p] == "(":
            depth -= 1
            if depth == 0:
                return False
    return depth == 1


def is_number(s, a, b):
    if not (0 <= a <= b < len(s)):
        return False
    point = False
    for p in range(a, b + 1):
        c = s[p]
        if c.isdigit():
            continue
        if c == ".":
            if point or a == b:
                return False
            point = True
            continue
        if c in "+-" and p == 0:
            continue
        return False
    return True


def find(s, a, b, symbols):
    p = b
    while p >= a:
        for i, sym in enumerate(symbols):
            start = p - len(sym) + 1
            if start >= a and s[start:p + 1] == sym:
                return start, i, len(sym)
        if s[p] == ")":
            depth = 1
            q = p - 1
            while q >= a:
                if s[q] == ")":
                    depth += 1
                elif s[q] == "(":
                    depth -= 1
                    if depth == 0:
                        break
                q -= 1
            if q < a:
                return -1, -1, 0
            p = q
        p -= 1
    return -1, -1, 0


def trunc32(x):
    if x != x:
        return 0
    if x >= 2147483647.0:
        return 2147483647
    if x <= -2147483648.0:
        return -2147483648
    return int(x)


def reval(s, a, b):
    """(kind, number): kind 2 a number, 4 a string (number 0)."""
    if closes(s, a, b):
        return reval(s, a + 1, b - 1)
    if is_number(s, a, b):
        return 2, f32(s[a:b + 1])
    q, _, _ = find(s, a, b, ["?"])
    if q >= a:
        c, _, _ = find(s, q + 1, b, [":"])
        if c <= q:
            return 4, 0.0
        cond = reval(s, a, q - 1)[1]
        then = reval(s, q + 1, c - 1)
        other = reval(s, c + 1, b)
        return other if cond == 0 else then
    p, i, n = find(s, a, b, LEVEL2)
    if p >= a and not (LEVEL2[i] == ">" and p > 0 and s[p - 1] == "-"):
        lk, l = reval(s, a, p - 1)
        rk, r = reval(s, p + n, b)
        sym = LEVEL2[i]
        if sym in ("==", "=", "!="):
            if lk == 2 and rk == 2:
                equal = l == r
                return 2, float(equal if sym != "!=" else not equal)
            raise ValueError("strings are not generated")
        table = {"<=": l <= r, ">=": l >= r, "<": l < r, ">": l > r, "||": l != 0 or r != 0, "|": l != 0 or r != 0,
                 "&&": l != 0 and r != 0, "&": l != 0 and r != 0}
        return 2, float(table[sym])
    p, i, n = find(s, a, b, ["+", "-"])
    if p >= a:
        lk, l = reval(s, a, p - 1)
        rk, r = reval(s, p + 1, b)
        if i == 0:
            if lk == 2 and rk == 2:
                return 2, l + r
            raise ValueError("strings are not generated")
        return 2, l - r
    p, i, n = find(s, a, b, ["*", "/"])
    if p >= a:
        l = reval(s, a, p - 1)[1]
        r = reval(s, p + 1, b)[1]
        return 2, l * r if i == 0 else (0.0 if r == 0 else l / r)
    p, i, n = find(s, a, b, ["%"])
    if p >= a:
        l = trunc32(reval(s, a, p - 1)[1])
        r = trunc32(reval(s, p + 1, b)[1])
        return 2, 0.0 if r in (0, -1) else float(int(math.fmod(l, r)))
    raise ValueError("unexpected range " + s[a:b + 1])


def main():
    mode, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    lines = []
    while len(lines) < count:
        if mode == "arith":
            text = arith(rng, 5)
            value = value_of(ast.parse(text, mode="eval"))
        else:
            text = grammar(rng, 4)
            if text.startswith("(") and text.endswith(")") and rng.random() < 0.5:
                text = text[1:-1]  # a conditional may stand alone
            try:
                kind, value = reval(text, 0, len(text) - 1)
            except ValueError:
                continue
            if kind != 2:
                continue
        lines.append("%s\t%r" % (text, value))
    print("\n".join(lines))


main()
