#!/usr/bin/env python3
"""Writes an XPM image of at most 16 colours and None (MAINICON) as a Windows
icon file of one 16-colour image, the format of the icon it stands for: a
palette of its colours, 4 bits a pixel, and the AND mask for None. With
--check, says whether the file is what it would write instead.

    xpm_ico.py [--check] IMAGE.xpm OUTPUT.ico
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xpm_pixels import read_xpm  # noqa: E402


def ico(width, height, pixels):
    colours = []
    for p in pixels:
        if p != 0 and p not in colours:
            colours.append(p)
    # The pixels under the mask must be 0 and black (Windows draws screen AND
    # mask XOR image), so black is the palette's first entry.
    black = 0xFF000000
    if black in colours:
        colours.remove(black)
    colours.insert(0, black)
    if len(colours) > 16:
        sys.exit(f"{len(colours)} colours do not fit a 16-colour icon")
    colours += [black] * (16 - len(colours))
    index = {c: i for i, c in enumerate(colours)}

    def rows_bottom_up():
        return range(height - 1, -1, -1)

    image = bytearray()
    for y in rows_bottom_up():
        row = [index.get(pixels[y * width + x], 0) for x in range(width)]
        row += [0] * (-width % 8)  # rows of whole 32-bit words
        image += bytes(row[i] << 4 | row[i + 1] for i in range(0, len(row), 2))
    mask = bytearray()
    mask_row_bytes = (width + 31) // 32 * 4
    for y in rows_bottom_up():
        bits = bytearray(mask_row_bytes)
        for x in range(width):
            if pixels[y * width + x] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    palette = b"".join(struct.pack("<BBBB", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 0) for c in colours)
    # BITMAPINFOHEADER: the height counts the image and the mask.
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0, len(image) + len(mask), 0, 0, 16, 0)
    bitmap = header + palette + bytes(image) + bytes(mask)
    # ICONDIR and its one ICONDIRENTRY (a width or height of 256 is written 0).
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(bitmap), 6 + 16)
    return directory + bitmap


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    source, output = args
    with open(source, encoding="ascii") as f:
        data = ico(*read_xpm(f.read()))
    if check:
        with open(output, "rb") as f:
            if f.read() != data:
                sys.exit(f"{output} is not what {source} makes: rerun {sys.argv[0]} {source} {output}")
        return
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
