#!/usr/bin/env python3
"""Writes the pixels of an XPM image (one character per pixel, colours as
#RRGGBB or None) as a C++ header of ARGB32 words, so that the program makes
its icon without Qt's XPM reader. Each word is opaque or zero, and so the
same straight and premultiplied.

    xpm_pixels.py IMAGE.xpm NAME OUTPUT.h
"""
import re
import sys


def read_xpm(text):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', re.sub(r"/\*.*?\*/", "", text, flags=re.S))
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    if per_pixel != 1:
        sys.exit("only one character per pixel is supported")
    palette = {}
    for entry in strings[1:1 + colours]:
        key, fields = entry[0], entry[1:].split()
        value = fields[fields.index("c") + 1]
        if value.lower() == "none":
            palette[key] = 0x00000000
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette[key] = 0xFF000000 | int(value[1:], 16)
        else:
            sys.exit(f"colour {value!r} is neither #RRGGBB nor None")
    rows = strings[1 + colours:1 + colours + height]
    if len(rows) != height or any(len(row) != width for row in rows):
        sys.exit("the image's rows do not match its size")
    return width, height, [palette[c] for row in rows for c in row]


def main():
    source, name, output = sys.argv[1:4]
    with open(source, encoding="ascii") as f:
        width, height, pixels = read_xpm(f.read())
    lines = [f"// Generated from {source.replace(chr(92), '/').split('/')[-1]} by tools/icon/xpm_pixels.py.",
             "#pragma once", "", "#include <cstdint>", "",
             f"inline constexpr int {name}Width = {width};",
             f"inline constexpr int {name}Height = {height};",
             "// ARGB32, opaque or zero (the same straight and premultiplied), row by row.",
             f"inline constexpr std::uint32_t {name}Pixels[{width * height}] = {{"]
    for row in range(height):
        words = pixels[row * width:(row + 1) * width]
        lines.append("    " + ", ".join(f"0x{w:08X}" for w in words) + ",")
    lines.append("};")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
