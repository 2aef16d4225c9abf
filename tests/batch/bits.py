#!/usr/bin/env python3
"""Prints the IEEE bits (16 hex digits) of the double nearest an exact value.

A value is a decimal ("0.1", "-1e-310"), a quotient of decimals ("1/3"),
a power of two ("2^-1074", "-2^53"), or "max" (the largest double), each
optionally followed by a step of whole units in the last place ("+1ulp",
"-2ulp", toward larger or smaller bit patterns of the magnitude). Used to work
out the golden file's expected bits by hand; the rounding is Python's exact
Fraction-to-float conversion (nearest, ties to even).

    tests/batch/bits.py .4987547648+1ulp 1/3 2^-1074
"""
import re
import struct
import sys
from fractions import Fraction


def exact(text):
    sign = -1 if text.startswith("-") else 1
    text = text.lstrip("-")
    if text == "max":
        return sign * Fraction((2 ** 53 - 1) * 2 ** 971)
    if "^" in text:
        base, power = text.split("^")
        return sign * Fraction(int(base)) ** int(power)
    if "/" in text:
        p, q = text.split("/")
        return sign * Fraction(p) / Fraction(q)
    return sign * Fraction(text)


def bits_of(text):
    m = re.fullmatch(r"(.+?)(?:([+-]\d+)ulp)?", text)
    value, step = m.group(1), int(m.group(2) or 0)
    x = exact(value)
    b = struct.unpack("<Q", struct.pack("<d", float(x)))[0]
    if x < 0 or (x == 0 and value.startswith("-")):
        b |= 1 << 63
    b += step
    return f"{b:016x}"


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(bits_of(arg))
