#!/usr/bin/env python3
"""Derives the margins the reader's one product needs, in exact rational
arithmetic over the generated table, and holds the engine's margins to them.

    one_product_margin.py CMD...   run CMD, which prints the engine's margins
                                   a line each ("long 21 3 11": shape, margin;
                                   tests/engine/one_product_margins.cpp), print
                                   each beside the one derived, and exit 1
                                   where the engine's is smaller

The plain reader takes each digit as N = R(R(N x 10) + digit) and scales N by
10^s in up to two rounded steps, R(R(N x a) x b) (or R(R(N / a) / b)), with a
and b the scaling table's powers of ten for s; R rounds to 64 significant
bits, moving its value by at most 2^-64 of it, and a step by 10^0 changes
nothing. The one product (ScaleToDoubleByOneProduct in engine/src/scaling.h)
multiplies x, 64 bits of the mantissa, by the 128-bit table entry F(k) for
k = s plus the digits it leaves out: V = x F(k). It rounds the top 64 bits of
V, which lies from them to 1 + 2^-63 units of their last bit above them, and
refuses where a double's midpoint lies within margin + 3 of those units. So
wherever the plain steps' result T lies less than margin + 3 - 2^-63 units
from V, no midpoint separates the two roundings: both give the same double.
A unit is at least V / (2^64 + 2^-63).

Per shape of mantissa, and for every k of the one product's range:

  * exact: a mantissa below 2^64, x = N, s = k: T / V = C (1 + e) with C =
    G(k) / F(k), G the plain steps' factors for k (their product, or its
    reciprocal), and e from the two steps' roundings;
  * long, `taken` digits D (21, or 20 with D ten times them) and `rest`
    digits after them: the plain N is D 10^rest with 2 (taken - 19) + rest
    roundings (the first 19 digits are exact; a later digit rounds away, as
    checked below), x the top 64 bits of D, from D (1 - 2^-63) to D, and s =
    k - rest - (taken - 21): T / V = C (D / x) (1 + e) with C = 10^(k - s)
    G(s) / F(k).

The margin needed is the least m >= 0 with |T / V - 1| (2^64 + 2^-63) <
m + 3 - 2^-63 over all k, C exact and each rounding at its bound.

Two estimates leave a window around each midpoint to the plain steps
instead: from `below` units of their 64 bits s (h shifted up by one where its
top bit is clear) under a midpoint to `above` over it. Outside, the plain
result T rounds as s does wherever it lies from more than `below` + 1 under s
to less than `above` + 1 over it, so below > D - 1 and above >= A + D - 1,
with T within D of the exact estimated value V, and V from s to less than A
over it (units of s throughout, s < 2^64):

  * short (ScaleShortMantissa): n below 2^64 normalized times the entry's
    high half: h <= V < h + 2, so A = 4 (h's unit is two of s's where its
    top bit is clear); T / V = C (1 + e) as for an exact mantissa, over the
    same k;
  * quotient (DivideByPowerOfTen): n normalized times m = floor(2^(63 + b) /
    10^k), b the bit length of 10^k, for k = 1..27 (10^k exact in extended):
    h <= V < h + 1 + f with f the fraction m drops, so A = 2 (1 + f); T is
    V rounded to 64 bits once, within 2^-64 of it.
"""
import os
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tables"))
import gen_tables  # noqa: E402  the table's own arithmetic

ROUNDING = Fraction(1, 2 ** 64)  # the most a rounding to 64 bits moves its value, relative
TRUNCATION = Fraction(1, 2 ** 63)  # x below D by less than this of D
UNITS = 2 ** 64 + Fraction(1, 2 ** 63)  # V in units of its top 64 bits' last one, at most
FIRST, LAST = gen_tables.FIRST_ONE_FACTOR_SCALING, gen_tables.LAST_ONE_FACTOR_SCALING
EXACT_DIGITS = 19  # every mantissa of 19 digits is below 2^64


def extended_power_of_ten(n):
    significand, exponent = gen_tables.round_to_extended(10 ** n)
    return significand * Fraction(2) ** exponent


def plain_factors(s):
    """The plain steps' factor for a scaling by 10^s and how many steps round."""
    ones, thirty_twos = abs(s) % 32, abs(s) // 32
    assert thirty_twos < 16, "a scaling the table's third factor takes"
    product = extended_power_of_ten(ones) * extended_power_of_ten(32 * thirty_twos)
    return (product if s >= 0 else 1 / product), (ones != 0) + (thirty_twos != 0)


def table_factor(k):
    value, exponent = gen_tables.one_factor_scaling(k)
    return value * Fraction(2) ** exponent


def digits_after_round_away():
    """After 21 digits N >= 10^20 less four roundings; N x 10 rounded then has
    a last unit of at least 2^6, so adding a digit, below half of it, leaves it."""
    smallest = 10 ** 20 * (1 - ROUNDING) ** 4 * 10 * (1 - ROUNDING)
    return smallest >= 2 ** 69 and 9 < 2 ** 5


def needed_margin(distance):
    """The least m >= 0 with distance < m + 3 - 2^-63."""
    m = 0
    while not distance < m + 3 - TRUNCATION:
        m += 1
    return m


def window_needed(side, distance, ahead):
    """The least `below` or `above` for an estimate: T within distance of V,
    V less than `ahead` over s."""
    m = 0
    while not (m > distance - 1 if side == "below" else m >= ahead + distance - 1):
        m += 1
    return m


def derive_window(shape, factors, entries):
    """The least side of a window a shape needs ("short-below"), with the k and the distance."""
    estimate, side = shape.split("-")
    assert side in ("below", "above"), f"a window side not known here: {shape}"
    worst = (Fraction(-1), None, 0)
    if estimate == "short":
        for k in range(FIRST, LAST + 1):
            if k not in factors:
                factors[k] = plain_factors(k)
            g, steps = factors[k]
            c = g / entries[k]
            distance = (2 ** 64 + 4) * max(c * (1 + ROUNDING) ** steps - 1, 1 - c * (1 - ROUNDING) ** steps)
            worst = max(worst, (distance, k, 4))
    else:
        assert estimate == "quotient", f"an estimate not known here: {shape}"
        for k in range(1, gen_tables.LAST_RECIPROCAL + 1):
            exact = Fraction(2 ** (63 + (10 ** k).bit_length()), 10 ** k)
            ahead = 2 * (1 + exact - (exact.numerator // exact.denominator))
            worst = max(worst, ((2 ** 64 + ahead) * ROUNDING, k, ahead))
    distance, k, ahead = worst
    return window_needed(side, distance, ahead), k, distance


def plain_shape(shape):
    """(plain roundings of N, k - s, whether x is truncated) for a shape the engine prints."""
    if shape == ["exact"]:
        return 0, 0, False
    assert shape[0] == "long" and len(shape) == 3, f"a shape not known here: {shape}"
    taken, rest = int(shape[1]), int(shape[2])
    assert taken in (20, 21) and rest >= 0 and (taken == 21 or rest == 0), f"a shape the reader never takes: {shape}"
    return 2 * (taken - EXACT_DIGITS) + rest, rest + taken - 21, True


def derive(shape, factors, entries):
    """The margin a shape needs, with the k and the distance in units where it is tightest."""
    roundings, shift, truncated = plain_shape(shape)
    worst = (Fraction(-1), None)
    for k in range(FIRST, LAST + 1):
        if k - shift not in factors:
            factors[k - shift] = plain_factors(k - shift)
        g, steps = factors[k - shift]
        c = Fraction(10) ** shift * g / entries[k]
        high = c * (1 + (TRUNCATION if truncated else 0)) * (1 + ROUNDING) ** (roundings + steps)
        low = c * (1 - ROUNDING) ** (roundings + steps)
        distance = UNITS * max(high - 1, 1 - low)
        if distance > worst[0]:
            worst = (distance, k)
    return needed_margin(worst[0]), worst[1], worst[0]


def main(argv):
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    assert digits_after_round_away()
    output = subprocess.run(argv[1:], check=True, capture_output=True, text=True).stdout
    factors, entries = {}, {k: table_factor(k) for k in range(FIRST, LAST + 1)}
    failed, shapes = False, 0
    print(f"{'shape':14s} {'engine':>6s} {'needed':>6s}  tightest at  distance (units)")
    for line in output.splitlines():
        *shape, margin = line.split()
        if len(shape) == 1 and "-" in shape[0]:
            needed, k, distance = derive_window(shape[0], factors, entries)
        else:
            needed, k, distance = derive(shape, factors, entries)
        shapes += 1
        verdict = "" if int(margin) >= needed else "   SMALLER THAN NEEDED"
        failed |= bool(verdict)
        print(f"{' '.join(shape):14s} {int(margin):6d} {needed:6d}  10^{k:<9d} {float(distance):8.3f}{verdict}")
    if shapes == 0:
        print("the engine printed no margins", file=sys.stderr)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
