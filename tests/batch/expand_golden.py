#!/usr/bin/env python3
"""Splits golden.src into the driver's input and its expected output.

    tests/batch/expand_golden.py golden.src OUT_PREFIX   -> OUT_PREFIX.in, OUT_PREFIX.out
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bits import bits_of  # noqa: E402

CONV = "error EConvertError '{}' は浮動小数点数ではありません"
BYTES = {b"<TAB>": b"\t", b"<CR>": b"\r", b"<SUB>": b"\x1a", b"<FF>": b"\xff", b"<FE>": b"\xfe"}


def expand(text):
    text = re.sub(r"\{zeros:(\d+)\}", lambda m: "0" * int(m.group(1)), text)
    text = re.sub(r"\{b:([^}]*)\}", lambda m: bits_of(m.group(1)), text)
    text = re.sub(r"\{conv:([^}]*)\}", lambda m: CONV.format(m.group(1)), text)
    text = text.replace("{ovf}", "error EOverflow 浮動小数点数のオーバーフロー")
    text = text.replace("{zd}", "error EZeroDivide 0 による浮動小数点数除算")
    text = text.replace("{io}", "error EInvalidOp 不正な浮動小数点数演算命令")
    data = text.encode()
    for name, byte in BYTES.items():
        data = data.replace(name, byte)
    return data


def main(source, prefix):
    commands, expected = [], []
    with open(source, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("#"):
                commands.append(line.encode())
            elif " => " in line:
                command, output = line.split(" => ", 1)
                commands.append(expand(command))
                expected.append(expand(output))
            else:
                commands.append(expand(line))
    with open(prefix + ".in", "wb") as f:
        f.write(b"\n".join(commands).rstrip(b"\n") + b"\n")
    with open(prefix + ".out", "wb") as f:
        f.write(b"\n".join(expected) + b"\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
