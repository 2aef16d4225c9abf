#!/usr/bin/env python3
"""Prints the target path and the working folder of a Windows shortcut
(.lnk, the Shell Link format), one a line, for check-install.

    lnk_target.py FILE.lnk
"""
import struct
import sys


def utf16z(data, pos):
    end = pos
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[pos:end].decode("utf-16-le")


def main(path):
    data = open(path, "rb").read()
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76  # the header
    if flags & 0x1:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = ""
    if flags & 0x2:  # HasLinkInfo: the local base path, in UTF-16 where the header has it
        size, header_size = struct.unpack_from("<II", data, pos)
        if header_size >= 0x24:
            target = utf16z(data, pos + struct.unpack_from("<I", data, pos + 28)[0])
        else:
            base = pos + struct.unpack_from("<I", data, pos + 16)[0]
            target = data[base:data.index(b"\0", base)].decode("latin-1")
        pos += size
    strings = {}
    width = 2 if flags & 0x80 else 1  # IsUnicode
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            text = data[pos + 2:pos + 2 + count * width]
            strings[name] = text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            pos += 2 + count * width
    print(target)
    print(strings.get("workdir", ""))


if __name__ == "__main__":
    main(sys.argv[1])
