#!/usr/bin/env python3
"""Checks that the program's folders use only the layers below them, as the
compiler and the linker see them: every include of a file in another folder
of app/, in any of its forms ("form/Unit1.h", <form/Unit1.h>, "../form/Unit1.h",
a name found through another folder's include directory, a custom widget's
<header> in a form description), and every library a CMake target of app/
links, must belong to a layer the including folder may use. An upward use
(the entry box reaching for the shell, the form for the platform) makes the
layers a tangle again.

    app_layers.py APP_DIR

A layer is a folder of app/ with everything below it: app/platform/linux/ is
the platform's, as each system's folder beside it will be.
"""
import pathlib
import re
import sys

# Each layer and the layers it may use.
MAY_USE = {
    "dispatch": set(),
    "controls": {"dispatch"},
    "platform": {"controls"},
    "form": {"controls", "dispatch"},
    "shell": {"dispatch", "controls", "platform", "form"},
}
SOURCES = {".h", ".hpp", ".cpp", ".ui", ".rc"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
UI_HEADER = re.compile(r"<header>([^<]+)</header>")
# A CMake command and its arguments, comments left out.
COMMAND = re.compile(r"\b(add_library|add_executable|target_sources|target_link_libraries|"
                     r"target_include_directories)\s*\(([^)]*)\)", re.IGNORECASE)


def layer_of(app, path):
    """The layer a path inside app/ belongs to, or None outside app/."""
    try:
        parts = path.resolve().relative_to(app.resolve()).parts
    except ValueError:
        return None
    return parts[0] if len(parts) > 1 else None


def cmake_commands(path):
    text = re.sub(r"#[^\n]*", "", path.read_text(encoding="utf-8"))
    for name, args in COMMAND.findall(text):
        yield name.lower(), args.split()


def include_roots(app):
    """The folders of app/ that its targets give the compiler (-I)."""
    roots = []
    for cmake in sorted(app.rglob("CMakeLists.txt")):
        for name, args in cmake_commands(cmake):
            if name != "target_include_directories":
                continue
            for arg in args:
                folder = None
                if arg.startswith("${PROJECT_SOURCE_DIR}/app"):
                    folder = app / arg[len("${PROJECT_SOURCE_DIR}/app"):].lstrip("/")
                elif arg.startswith("${CMAKE_CURRENT_SOURCE_DIR}"):
                    folder = cmake.parent / arg[len("${CMAKE_CURRENT_SOURCE_DIR}"):].lstrip("/")
                if folder is not None and folder.is_dir() and folder not in roots:
                    roots.append(folder)
    return roots or [app]


def resolve(name, quoted, source, roots):
    """The file an include names, searched as the compiler searches: a quoted
    name beside the including file first, then in the include folders."""
    for folder in ([source.parent] if quoted else []) + roots:
        candidate = folder / name
        if candidate.is_file():
            return candidate
    return None


def include_faults(app, roots):
    faults = []
    for source in sorted(app.rglob("*")):
        if source.suffix not in SOURCES or not source.is_file():
            continue
        layer = layer_of(app, source)
        if layer not in MAY_USE:
            continue  # reported with its folder
        text = source.read_text(encoding="utf-8", errors="replace")
        named = [(quote == '"', name) for quote, name in INCLUDE.findall(text)]
        named += [(False, name) for name in UI_HEADER.findall(text)]
        for quoted, name in named:
            target = resolve(name, quoted, source, roots)
            other = layer_of(app, target) if target is not None else None
            if other is not None and other != layer and other not in MAY_USE[layer]:
                faults.append(f"{source.relative_to(app.parent)} includes {name} from {other}/")
    return faults


def link_faults(app):
    faults = []
    layer_of_target = {}
    links = []
    for cmake in sorted(app.rglob("CMakeLists.txt")):
        for name, args in cmake_commands(cmake):
            if name in ("add_library", "add_executable") and args:
                layer_of_target[args[0]] = layer_of(app, cmake)
            elif name == "target_link_libraries" and args:
                links.append((cmake, args[0], args[1:]))
    for cmake, target, linked in links:
        layer = layer_of_target.get(target, layer_of(app, cmake))
        if layer not in MAY_USE:
            continue
        for library in linked:
            other = layer_of_target.get(library)
            if other is not None and other != layer and other not in MAY_USE[layer]:
                faults.append(f"{cmake.relative_to(app.parent)}: {target} links {library} from {other}/")
    return faults


def main(argv):
    app = pathlib.Path(argv[1])
    faults = [f"app/{path.name}/ is in no layer" for path in sorted(app.iterdir())
              if path.is_dir() and path.name not in MAY_USE]
    faults += include_faults(app, include_roots(app))
    faults += link_faults(app)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
