#!/usr/bin/python3
# The program as a screen reader meets it through AT-SPI: the roles and
# names of the window, the entry and the buttons, the named icon of the error
# box, and one calculation driven through AT-SPI alone, whose result is
# announced while the focus stays where it was. Then the program is asked to
# close and must end with exit code 0.
# Or, with a compositor to lose: the window only, an error box up if asked,
# then the compositor is killed under the program, which must end with exit
# code 0 too.
# Debian's AT-SPI bindings (python3-gi) belong to the system's interpreter.
# Usage: screen_reader.py STDERR-FILE PROGRAM [WM-CLOSE]
#   with WM-CLOSE: its window is closed as a window manager's close box does
#     (WM-CLOSE is given the X11 window's id; on Wayland, with no DISPLAY, the
#     program's process id);
#   without: it gets SIGTERM.
#        screen_reader.py STDERR-FILE PROGRAM --lose-compositor PID [--with-box]
import os
import signal
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# AT-SPI 2.46 marks the action's name getter deprecated but offers no other.
warnings.filterwarnings("ignore", message=".*get_action_name is deprecated")

DEADLINE_S = 20
BUTTONS = [("+", "足す"), ("=", "計算する"), ("-", "引く"), ("*", "掛ける"), ("/", "割る")]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def pump(seconds):
    """Delivers AT-SPI events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(find, what):
    """The first non-empty answer of find() before the deadline; fails otherwise."""
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        try:
            found = find()
        except GLib.Error:
            found = None  # an object went away while it was read: ask again
        if found:
            return found
        pump(0.1)
    print("FAIL: gave up waiting for", what)
    sys.exit(1)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def first(node, role, name=None):
    for d in descendants(node):
        if d.get_role() == role and (name is None or d.get_name() == name):
            return d
    return None


def press(button):
    for i in range(button.get_n_actions()):
        if button.get_action_name(i) == "Press":
            button.do_action(i)
            return
    check(False, f"button {button.get_name()!r} offers no Press action")


def text_of(node):
    return node.get_text(0, node.get_character_count())


def top_levels(app):
    return [c for c in (app.get_child_at_index(i) for i in range(app.get_child_count())) if c is not None]


def listen_for_announcements():
    """The names of the notifications that appear, as they appear."""
    announced = []

    def on_showing(event):
        try:
            if event.detail1 == 1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                announced.append(event.source.get_name())
        except GLib.Error:
            pass  # a piece of a box that is gone again

    # Listening before the program starts: Qt sends only the events that
    # some client has asked the registry for.
    listener = Atspi.EventListener.new(on_showing)
    listener.register("object:state-changed:showing")
    return listener, announced


def raise_error_box(app, frame):
    """ "+" on the empty entry fails: the error box comes up and stays."""
    plus = wait_for(lambda: first(frame, Atspi.Role.PUSH_BUTTON, "+"), 'the button "+"')
    press(plus)
    return wait_for(lambda: next((c for c in top_levels(app) if c.get_role() in (Atspi.Role.DIALOG, Atspi.Role.ALERT)),
                                 None), "the error box")


def check_program(pid, announced):
    """The checks on the running program; failures are collected."""
    app = wait_for(lambda: application(pid), f"the program (pid {pid}) on the AT-SPI bus")
    frame = wait_for(lambda: first(app, Atspi.Role.FRAME, "Form1"), 'a frame named "Form1"')
    entry = wait_for(lambda: first(frame, Atspi.Role.TEXT), "the entry")
    check(entry.get_name() == "入力欄", f"the entry is named {entry.get_name()!r}")
    buttons = {}
    for caption, description in BUTTONS:
        b = first(frame, Atspi.Role.PUSH_BUTTON, caption)
        if check(b is not None, f"no button {caption!r}"):
            buttons[caption] = b
            check(b.get_description() == description,
                  f"button {caption!r} is described as {b.get_description()!r}")
    if failures:
        return

    # "+" on the empty entry fails: the error box, its icon named.
    box = raise_error_box(app, frame)
    icon = first(box, Atspi.Role.IMAGE)
    check(icon is not None and icon.get_name() == "エラー",
          f"the box's icon is named {icon.get_name() if icon else None!r}")
    ok = first(box, Atspi.Role.PUSH_BUTTON)
    if not check(ok is not None, "the box has no button"):
        return
    press(ok)
    wait_for(lambda: all(c.get_role() == Atspi.Role.FRAME for c in top_levels(app)), "the box to close")

    # 12 + 3 = through AT-SPI alone: the written result is announced, once;
    # a step that writes nothing announces nothing.
    entry.set_text_contents("12")
    wait_for(lambda: text_of(entry) == "12", 'the entry to read "12"')
    press(buttons["+"])
    pump(1.0)
    check(announced == [], f"an operator step announced {announced}")
    entry.set_text_contents("3")
    wait_for(lambda: text_of(entry) == "3", 'the entry to read "3"')
    press(buttons["="])
    wait_for(lambda: text_of(entry) == "15", 'the entry to read "15"')
    wait_for(lambda: announced, "an announcement of the result")
    pump(0.5)
    check(announced == ["15"], f"announced {announced}, want ['15']")


def lose_compositor(pid, compositor, with_box):
    """The window up (and the box, if asked), then the compositor is killed."""
    app = wait_for(lambda: application(pid), f"the program (pid {pid}) on the AT-SPI bus")
    frame = wait_for(lambda: first(app, Atspi.Role.FRAME, "Form1"), 'a frame named "Form1"')
    if with_box:
        raise_error_box(app, frame)
    os.kill(compositor, signal.SIGKILL)


def x11_window_of(pid):
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^Form1$"],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def main():
    stderr_file, program = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    compositor = int(rest[1]) if rest[:1] == ["--lose-compositor"] else None
    wm_close = rest[0] if rest and compositor is None else None
    listener, announced = listen_for_announcements()
    with open(stderr_file, "w") as err:
        process = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    try:
        if compositor is not None:
            lose_compositor(process.pid, compositor, "--with-box" in rest)  # it ends by itself
        elif wm_close:
            check_program(process.pid, announced)
            window = (wait_for(lambda: x11_window_of(process.pid), "the X11 window titled Form1")
                      if "DISPLAY" in os.environ else str(process.pid))
            subprocess.run([wm_close, window], check=True)
        else:
            check_program(process.pid, announced)
            process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            check(False, "still running 10 s after it was asked to close")
            return 1
        if failures:
            return 1
        if code != 0:
            print(f"exit code {code}")
            return 143 if code == -signal.SIGTERM else 1
        return 0
    finally:
        if process.poll() is None:
            process.kill()
        listener.deregister("object:state-changed:showing")


if __name__ == "__main__":
    sys.exit(main())
