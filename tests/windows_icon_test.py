#!/usr/bin/env python3
"""MAINICON.ico, the icon of the Windows program and of its installer, is
what tools/icon/xpm_ico.py makes of MAINICON.xpm, and ImageMagick, another
reader of both formats, reads the same pixels from the two files: the same
colour wherever a pixel is opaque, and transparency in the same places.

Usage: windows_icon_test.py SOURCE_DIR
"""
import subprocess
import sys


def rgba(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout


def main(source_dir):
    xpm = f"{source_dir}/app/shell/resources/MAINICON.xpm"
    ico = f"{source_dir}/app/shell/resources/MAINICON.ico"
    if subprocess.run([sys.executable, f"{source_dir}/tools/icon/xpm_ico.py", "--check", xpm, ico]).returncode:
        sys.exit(1)
    a, b = rgba(ico), rgba(xpm)
    if len(a) != len(b):
        sys.exit(f"{ico} has {len(a) // 4} pixels, {xpm} {len(b) // 4}")
    for i in range(0, len(a), 4):
        pa, pb = a[i:i + 4], b[i:i + 4]
        if pa[3] != pb[3] or (pa[3] and pa != pb):
            sys.exit(f"pixel {i // 4}: {pa.hex()} in the .ico, {pb.hex()} in the .xpm")


if __name__ == "__main__":
    main(sys.argv[1])
