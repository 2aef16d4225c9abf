#!/usr/bin/env python3
"""The layer check on a small tree laid out as app/ is: it passes as it
stands, and each kind of upward use put into it fails the check, named.

    app_layers_test.py
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("app_layers.py")

TREE = {
    "CMakeLists.txt": "add_subdirectory(dispatch)\n",
    "dispatch/CMakeLists.txt": "add_library(d_dispatch STATIC dispatch.h)\n"
                               "target_include_directories(d_dispatch PUBLIC ${PROJECT_SOURCE_DIR}/app)\n",
    "dispatch/dispatch.h": "#pragma once\n#include <string>\n",
    "controls/CMakeLists.txt": "add_library(d_controls STATIC edit.h)\n"
                               "target_include_directories(d_controls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"
                               "target_link_libraries(d_controls PUBLIC Qt6::Widgets d_dispatch)\n",
    "controls/edit.h": '#pragma once\n#include "dispatch/dispatch.h"\n#include <QWidget>\n',
    "platform/CMakeLists.txt": "add_library(d_platform STATIC reader.h)\n"
                               "target_link_libraries(d_platform PUBLIC d_controls)\nadd_subdirectory(linux)\n",
    "platform/reader.h": '#pragma once\n#include "controls/edit.h"\n',
    "platform/linux/CMakeLists.txt": "target_sources(d_platform PRIVATE x.cpp)\n"
                                     "target_link_libraries(d_platform PRIVATE ${CMAKE_DL_LIBS})\n",
    "platform/linux/x.cpp": '#include "platform/reader.h"\n#include <xcb/xcb.h>\n',
    "form/CMakeLists.txt": "add_library(d_form STATIC Form.h)\n"
                           "target_link_libraries(d_form PUBLIC d_controls d_dispatch)\n",
    "form/Form.h": '#pragma once\n#include "edit.h"\n#include "ui_Form.h"\n',
    "form/Form.ui": "<ui><customwidget><header>controls/edit.h</header></customwidget></ui>\n",
    "shell/CMakeLists.txt": "add_library(d_shell STATIC app.h)\n"
                            "target_link_libraries(d_shell PUBLIC d_form d_platform)\n"
                            "add_executable(prog main.cpp)\ntarget_link_libraries(prog PRIVATE d_shell)\n",
    "shell/app.h": '#pragma once\n#include "form/Form.h"\n',
    "shell/main.cpp": '#include "app.h"\n#include "platform/reader.h"\n',
}

# Each kind of upward use: the file it goes into, what is added, and the
# fault the check must name.
MUTATIONS = [
    ("a folder's name in quotes", "controls/edit.h", '#include "form/Form.h"\n',
     "app/controls/edit.h includes form/Form.h from form/"),
    ("angle brackets", "controls/edit.h", "#include <shell/app.h>\n",
     "app/controls/edit.h includes shell/app.h from shell/"),
    ("a path up and over", "form/Form.h", '#include "../shell/app.h"\n',
     "app/form/Form.h includes ../shell/app.h from shell/"),
    ("a name found through another folder's include directory", "dispatch/dispatch.h", '#include "edit.h"\n',
     "app/dispatch/dispatch.h includes edit.h from controls/"),
    ("from a system's folder of the platform", "platform/linux/x.cpp", '#include "form/Form.h"\n',
     "app/platform/linux/x.cpp includes form/Form.h from form/"),
    ("a form description's custom widget", "form/Form.ui", "<header>shell/app.h</header>\n",
     "app/form/Form.ui includes shell/app.h from shell/"),
    ("a link line", "controls/CMakeLists.txt", "target_link_libraries(d_controls PRIVATE\n  d_form)\n",
     "app/controls/CMakeLists.txt: d_controls links d_form from form/"),
    ("a link line in a system's folder", "platform/linux/CMakeLists.txt",
     "target_link_libraries(d_platform PRIVATE d_shell)  # comment\n",
     "app/platform/linux/CMakeLists.txt: d_platform links d_shell from shell/"),
    ("a folder in no layer", "resources/icon.h", "#pragma once\n", "app/resources/ is in no layer"),
]


def run_check(app):
    result = subprocess.run([sys.executable, str(CHECK), str(app)], capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


class LayerCheck(unittest.TestCase):
    def tree(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        app = pathlib.Path(directory.name) / "app"
        for path, text in TREE.items():
            (app / path).parent.mkdir(parents=True, exist_ok=True)
            (app / path).write_text(text, encoding="utf-8")
        return app

    def test_the_tree_as_laid_out_passes(self):
        self.assertEqual(run_check(self.tree()), (0, []))

    def test_each_kind_of_upward_use_fails_named(self):
        for kind, path, added, fault in MUTATIONS:
            with self.subTest(kind):
                app = self.tree()
                (app / path).parent.mkdir(parents=True, exist_ok=True)
                with (app / path).open("a", encoding="utf-8") as out:
                    out.write(added)
                self.assertEqual(run_check(app), (1, [fault]))


if __name__ == "__main__":
    unittest.main()
