#!/usr/bin/env python3
"""Checks that the program's folders use only the layers below them: every
include of another folder of app/ ("form/Unit1.h") must name one that the
including folder may use. An upward include (the entry box reaching for the
shell, the form for the platform) makes the layers a tangle again.

    app_layers.py APP_DIR
"""
import pathlib
import re
import sys

# Each folder and the folders it may include from.
MAY_USE = {
    "dispatch": set(),
    "controls": {"dispatch"},
    "platform": {"controls"},
    "form": {"controls", "dispatch"},
    "shell": {"dispatch", "controls", "platform", "form"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"', re.MULTILINE)

app = pathlib.Path(sys.argv[1])
faults = []
folders = {path.name for path in app.iterdir() if path.is_dir()}
for folder in sorted(folders):
    if folder not in MAY_USE:
        if folder != "resources":
            faults.append(f"app/{folder}/ is in no layer")
        continue
    for source in sorted((app / folder).rglob("*")):
        if source.suffix not in {".h", ".cpp", ".ui"}:
            continue
        text = source.read_text(encoding="utf-8")
        used = set(INCLUDE.findall(text)) | set(re.findall(r"<header>([^/<]+)/", text))
        for other in sorted(used & folders - {folder} - MAY_USE[folder]):
            faults.append(f"{source.relative_to(app.parent)} includes from {other}/")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
