#!/usr/bin/python3
"""Korvela as a screen reader meets it.

Starts the program on an X display of its own (Xvfb) with a private D-Bus session, on which
the accessibility bus of at-spi2-core is started, and reads the windows through AT-SPI with
pyatspi, the library that the Orca screen reader is built on: the roles, names and states of
the controls, the focus as Tab moves on, the rows of the chosen files as they come and go, the
message box, the save dialog and the about and help windows.

    tst_screenreader.py PROGRAM

Needs Xvfb, xdotool, dbus-daemon, at-spi2-core and python3-pyatspi; any of them missing is a
failure, not a skip. Every wait has a deadline, and everything it starts is ended on the way
out.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 50
ARABIC = re.compile("[\u0600-\u06ff]")

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def check(condition, what):
    if not condition:
        fail(what)
    return condition


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout(f"the test did not end within {DEADLINE_SECONDS} s")


def read_line(fd, seconds):
    """The first line written to the pipe within the time, or None."""
    data = b""
    end = time.monotonic() + seconds
    while b"\n" not in data:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 256)
        if not chunk:
            return None
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


def start_reporting(command, env, what):
    """Starts a server that writes where it can be reached to a pipe; returns it and that."""
    read_end, write_end = os.pipe()
    argv = [arg.replace("{fd}", str(write_end)) for arg in command]
    process = subprocess.Popen(argv, env=env, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    line = read_line(read_end, 10)
    os.close(read_end)
    if not line:
        end_group(process)
        raise RuntimeError(f"{what} did not start")
    return process, line


def end_group(process):
    """Ends a process started in a session of its own, and whatever it started in it."""
    if process is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if process.poll() is not None:
            break
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            pass
    # Services the bus started stay in its process group after the bus itself has gone.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Reader:
    """What the screen reader sees: the program's accessible objects and the events it sends."""

    def __init__(self, pyatspi, glib):
        self.pyatspi = pyatspi
        self.context = glib.MainContext.default()
        self.pid = None  # the program's, once it is started
        self.app = None
        self.children_changed = []  # (kind, source role, source name, child name)
        self.focused = []  # the control (for a row: its list or tree) as (role, name)
        self.expanded = []  # (entry's name, 1 expanded or 0 collapsed)
        # Before the program starts: it asks the registry once, as it starts, which events are
        # listened for, and only then hears of listeners registered later. A listener registered
        # between the two was never told anything.
        pyatspi.Registry.registerEventListener(self.on_event, "object:children-changed",
                                               "object:state-changed:focused",
                                               "object:state-changed:expanded")

    def on_event(self, event):
        try:
            if event.type.startswith("object:children-changed"):
                # A row that has gone can no longer be asked for its name.
                kind = event.type.split(":")[-1]
                child = event.any_data
                name = child.name if kind == "add" and child is not None else ""
                self.children_changed.append((kind, event.source.getRoleName(),
                                              event.source.name, name))
            elif event.type == "object:state-changed:expanded":
                self.expanded.append((event.source.name, event.detail1))
            elif event.detail1 == 1:
                source = event.source
                if source.getRoleName() in ("list item", "table cell", "tree item"):
                    self.focused.append(("row", source.name, source.parent.name))
                else:
                    self.focused.append((source.getRoleName(), source.name))
        except Exception as error:  # an object that went while its event was on the way
            print("note: event not read:", error, flush=True)

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def wait_for(self, condition, seconds=10):
        end = time.monotonic() + seconds
        while True:
            self.pump()
            try:
                if condition():
                    return True
            except Exception:  # not there yet
                pass
            if time.monotonic() > end:
                return False
            self.context.iteration(False)
            time.sleep(0.02)

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.pid:
                self.app = app
                return True
        return False

    def windows(self):
        return [(w.getRoleName(), w.name) for w in self.children(self.app)]

    def window(self, role, name):
        for w in self.children(self.app):
            if w.getRoleName() == role and w.name == name:
                return w
        return None

    def showing(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_SHOWING)

    @staticmethod
    def children(acc):
        return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c]

    def walk(self, acc, limit=400):
        """The objects under acc (acc included), depth first."""
        found, todo = [], [acc]
        while todo and len(found) < limit:
            node = todo.pop()
            found.append(node)
            todo.extend(reversed(self.children(node)))
        return found

    def find(self, root, role, name=None):
        for node in self.walk(root):
            if node.getRoleName() == role and (name is None or node.name == name):
                return node
        return None

    def press(self, root, role, name):
        control = self.find(root, role, name)
        if not check(control is not None, f"no {role} named {name!r}"):
            return False
        actions = control.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if not check("Press" in names, f"{name!r} cannot be pressed: {names}"):
            return False
        actions.doAction(names.index("Press"))
        return True


def key(display_env, name):
    subprocess.run(["xdotool", "key", name], env=display_env, timeout=5, check=True)


def last_focus(reader):
    return reader.focused[-1] if reader.focused else None


def control_of(focus):
    """The control that a focus event is about: a row stands for its list or tree."""
    return focus[2] if focus and focus[0] == "row" else (focus[1] if focus else None)


def check_main_window(reader, frame):
    nodes = reader.walk(frame)
    hidden = [(n.getRoleName(), n.name) for n in nodes if not reader.showing(n)]
    check(not hidden, f"the main window offers controls that are not shown: {hidden}")
    roles = [n.getRoleName() for n in nodes]
    check("table column header" not in roles, "the folder tree offers its hidden header")
    check(roles.count("text") == 1, f"{roles.count('text')} text boxes, not the extension box")
    check(roles.count("list") == 2, f"{roles.count('list')} lists, not the file list and List1")
    found = {(n.getRoleName(), n.name) for n in nodes}
    for control in [("tree", "المجلدات"), ("list", "الملفات"), ("list", "الملفات المطلوبة"),
                    ("text", "الملحق"), ("panel", "اختر"),
                    ("radio button", "مسار الملفات كاملاً"), ("radio button", "أسماء الملفات فقط"),
                    ("push button", "نفذ"), ("push button", "تحديد الكل"),
                    ("push button", "حذف الكل"), ("push button", "خروج"), ("push button", "حول"),
                    ("label", "الملفات المطلوبة")]:
        check(control in found, f"the main window has no {control[0]} named {control[1]!r}")
    # The extension box is named once, not also by the frame around it, and says what its "."
    # means.
    check(("panel", "الملحق") not in found, "the extension box's frame is named as the box")
    box = reader.find(frame, "text", "الملحق")
    check(box is not None and box.description == ". تعني كل الملفات",
          f"the extension box does not say what its '.' means: "
          f"{box.description if box is not None else None!r}")
    tree = reader.find(frame, "tree", "المجلدات")
    if tree is not None:
        entries = reader.children(tree)
        check(entries and all(e.getRoleName() in ("table cell", "tree item") for e in entries),
              f"the folder tree's children are not its entries: "
              f"{[(e.getRoleName(), e.name) for e in entries]}")


def check_tab_order(reader, env):
    # The window manager's part: the window takes the keyboard, the folder tree the focus.
    subprocess.run(["xdotool", "search", "--name", "^Korvela$", "windowfocus"], env=env,
                   timeout=5, check=True)
    if not check(reader.wait_for(lambda: control_of(last_focus(reader)) == "المجلدات"),
                 f"the folder tree did not get the focus: {reader.focused}"):
        return
    # Its first entry became the current one as it took the focus, and that entry was told
    # last: a screen reader says the last control told to have the focus.
    tree = reader.find(reader.window("frame", "Korvela"), "tree", "المجلدات")
    first = reader.children(tree)[0].name if tree is not None and tree.childCount else None
    check(first and reader.wait_for(lambda: last_focus(reader) == ("row", first, "المجلدات"), 5),
          f"the folder tree's current entry {first!r} was not told last: {reader.focused[-3:]}")
    # The lists that hold rows say their current row when Tab comes into them; the empty list
    # of chosen files is told as the list.
    with_rows = {"الملفات", "المجلدات"}
    stops = []
    for expected in ["الملفات", "نفذ", "الملفات المطلوبة", "تحديد الكل", "حذف الكل", "خروج",
                     "حول", "مسار الملفات كاملاً", "الملحق", "المجلدات"]:
        before = control_of(last_focus(reader))
        key(env, "Tab")
        if expected in with_rows:
            reader.wait_for(lambda: last_focus(reader)[0] == "row" and
                            last_focus(reader)[2] == expected, 5)
        else:
            reader.wait_for(lambda: control_of(last_focus(reader)) != before, 5)
        stops.append(control_of(last_focus(reader)))
        if not check(stops[-1] == expected, f"Tab went to {stops[-1]!r}, not {expected!r}"):
            return
        if expected in with_rows:
            check(last_focus(reader)[0] == "row",
                  f"Tab into {expected!r} was told last as {last_focus(reader)}, not its row")


def check_folder_tree(reader, frame, env):
    """Right and Left open and close the current folder and say so; only folders that hold
    folders can be opened."""
    tree = reader.find(frame, "tree", "المجلدات")
    home = reader.children(tree)[0] if tree is not None and tree.childCount else None
    if not check(home is not None and last_focus(reader) == ("row", home.name, "المجلدات"),
                 f"the folder tree's first entry is not the focus: {reader.focused[-2:]}"):
        return
    states = lambda entry: entry.getState()
    check(states(home).contains(reader.pyatspi.STATE_EXPANDABLE) and
          states(home).contains(reader.pyatspi.STATE_COLLAPSED),
          f"the home folder, which holds folders, is not told as collapsed")
    key(env, "Right")
    check(reader.wait_for(lambda: (home.name, 1) in reader.expanded, 5),
          f"Right told no expanded entry: {reader.expanded}")
    entries = lambda: {e.name: e for e in reader.children(tree)}
    if not check(reader.wait_for(lambda: "فارغ" in entries() and "أغاني" in entries(), 5),
                 f"the home folder's subfolders were not offered: {list(entries())}"):
        return
    empty, songs = entries()["فارغ"], entries()["أغاني"]
    # Which subfolders hold folders is found out once they are shown.
    check(reader.wait_for(lambda: not states(empty).contains(reader.pyatspi.STATE_EXPANDABLE) and
                          not states(empty).contains(reader.pyatspi.STATE_COLLAPSED), 5),
          "a folder without subfolders is told as one that can be expanded")
    check(states(songs).contains(reader.pyatspi.STATE_EXPANDABLE),
          "a folder with a subfolder is not told as one that can be expanded")
    key(env, "Left")
    check(reader.wait_for(lambda: (home.name, 0) in reader.expanded, 5),
          f"Left told no collapsed entry: {reader.expanded}")
    check(reader.wait_for(lambda: "فارغ" not in entries(), 5),
          "the closed folder's subfolders are still offered")
    check(last_focus(reader) == ("row", home.name, "المجلدات"),
          f"opening and closing moved the focus: {reader.focused[-2:]}")


def check_chosen_files(reader, frame, env):
    chosen = reader.find(frame, "list", "الملفات المطلوبة")
    if not check(chosen is not None, "no list of chosen files"):
        return
    on_chosen = lambda kind: [c for c in reader.children_changed
                              if c[0] == kind and c[1:3] == ("list", "الملفات المطلوبة")]

    reader.children_changed.clear()
    reader.press(frame, "push button", "تحديد الكل")
    reader.wait_for(lambda: len(on_chosen("add")) >= 3)
    check(sorted(c[3] for c in on_chosen("add")) == ["a.mp3", "b.mp3", "c.mp3"],
          f"adding three files told {reader.children_changed}")
    check([c.name for c in reader.children(chosen)] == ["a.mp3", "b.mp3", "c.mp3"],
          f"the chosen files read {[c.name for c in reader.children(chosen)]}")

    # The focus is on the folder tree again: three stops on to the list, a row down, Enter.
    for _ in range(3):
        key(env, "Tab")
    # The current row is told as the list is reached, so the first Down goes on to the second.
    check(reader.wait_for(lambda: last_focus(reader) == ("row", "a.mp3", "الملفات المطلوبة"), 5),
          f"Tab into the chosen files did not say their first row: {reader.focused[-3:]}")
    key(env, "Down")
    check(reader.wait_for(lambda: last_focus(reader) == ("row", "b.mp3", "الملفات المطلوبة"), 5),
          f"the current row of the chosen files is not told: {reader.focused[-3:]}")
    reader.children_changed.clear()
    key(env, "Return")
    reader.wait_for(lambda: on_chosen("remove"))
    check(len(on_chosen("remove")) == 1, f"taking one file out told {reader.children_changed}")
    reader.wait_for(lambda: chosen.childCount == 2, 5)
    check([c.name for c in reader.children(chosen)] == ["a.mp3", "c.mp3"],
          f"after taking b.mp3 out the chosen files read "
          f"{[c.name for c in reader.children(chosen)]}")


def open_save_dialog(reader, frame):
    """Presses «نفذ» and gives the save dialog once it is shown, or None, a failure told."""
    reader.press(frame, "push button", "نفذ")
    if not check(reader.wait_for(lambda: reader.window("dialog", "حفظ قائمة التشغيل")),
                 f"no save dialog named 'حفظ قائمة التشغيل': {reader.windows()}"):
        return None
    return reader.window("dialog", "حفظ قائمة التشغيل")


def wait_for_name_box(reader, dialog):
    """Waits a while for the dialog's name box to take the focus, as it does when it opens."""
    reader.wait_for(lambda: reader.find(dialog, "text", "اسم الملفّ:").getState().contains(
        reader.pyatspi.STATE_FOCUSED), 5)


def check_save_dialog(reader, frame, env):
    dialog = open_save_dialog(reader, frame)
    if dialog is None:
        return
    nodes = [n for n in reader.walk(dialog, 800) if reader.showing(n)]
    named = [(n.getRoleName(), n.name) for n in nodes
             if n.getRoleName() in ("push button", "label") and n.name]
    # The folder shown is a path, read as it is written.
    foreign = [n for n in named if not ARABIC.search(n[1]) and not os.path.isabs(n[1])]
    check(named and not foreign, f"the save dialog reads {foreign} in no Arabic")
    check(reader.wait_for(lambda: reader.find(dialog, "text", "اسم الملفّ:") is not None and
                          reader.find(dialog, "text", "اسم الملفّ:").getState().contains(
                              reader.pyatspi.STATE_FOCUSED), 5),
          "the save dialog's file name box is not focused under its Arabic label")
    key(env, "Escape")
    check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela")]),
          f"Escape left {reader.windows()}")


def check_save_dialog_lists(reader, frame, env):
    """The save dialog's lists as a screen reader meets them: the places and the folder's
    entries by their Arabic names, the row told as Tab reaches the list (the first Down then
    goes on to the next), the type box described by the type chosen, and the folder shown told
    as a notification."""
    dialog = open_save_dialog(reader, frame)
    if dialog is None:
        return
    check(reader.wait_for(lambda: any(
        n.getRoleName() == "notification" and n.name.startswith("المجلد «")
        for n in reader.walk(dialog, 800)), 5),
        "the save dialog did not tell which folder it shows")
    places = reader.find(dialog, "list", "الأماكن")
    check(places is not None and reader.wait_for(
        lambda: "المجلد الشخصي" in [c.name for c in reader.children(places)], 5),
        f"the save dialog has no places with the home folder: {places}")
    combo = reader.find(dialog, "combo box")
    check(combo is not None and combo.description == "قوائم التشغيل (*.m3u)",
          f"the type box is not described by its type: "
          f"{combo.description if combo is not None else None!r}")
    entries = reader.find(dialog, "list", "محتويات المجلد")
    if not check(entries is not None and reader.wait_for(lambda: entries.childCount >= 2, 5),
                 "the save dialog's folder list has not its entries"):
        key(env, "Escape")
        return
    first, second = [c.name for c in reader.children(entries)][:2]
    # From the name box past the type box, Save and Cancel.
    for _ in range(4):
        key(env, "Tab")
    check(reader.wait_for(lambda: last_focus(reader) == ("row", first, "محتويات المجلد"), 5),
          f"Tab into the folder list did not say its first row: {reader.focused[-3:]}")
    key(env, "Down")
    check(reader.wait_for(lambda: last_focus(reader) == ("row", second, "محتويات المجلد"), 5),
          f"the first Down did not go to the second row: {reader.focused[-3:]}")
    key(env, "Escape")
    check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela")]),
          f"Escape left {reader.windows()}")


def check_save_dialog_new_folder(reader, frame, env):
    """The new-folder button by keys: a folder made in the folder shown, its name open for
    typing; the name typed and Enter rename it, and the dialog stays."""
    dialog = open_save_dialog(reader, frame)
    if dialog is None:
        return
    wait_for_name_box(reader, dialog)
    shown = [n.name for n in reader.walk(dialog, 800)
             if n.getRoleName() == "label" and os.path.isabs(n.name)]
    if not check(shown, "the save dialog does not say which folder it shows"):
        key(env, "Escape")
        return
    folder = shown[0]
    made, renamed = os.path.join(folder, "مجلد جديد"), os.path.join(folder, "made_by_keys")
    # Back from the name box to the last stop of the tab order, the new-folder button.
    key(env, "shift+Tab")
    check(reader.wait_for(lambda: last_focus(reader) == ("push button", "إنشاء مجلد جديد"), 5),
          f"Shift+Tab from the name box did not reach the new-folder button: "
          f"{reader.focused[-2:]}")
    key(env, "space")
    check(reader.wait_for(lambda: os.path.isdir(made), 5), f"no folder made in {folder}")
    check(reader.wait_for(lambda: last_focus(reader) is not None and
                          last_focus(reader)[0] == "text", 5),
          f"the new folder's name is not open for typing: {reader.focused[-2:]}")
    subprocess.run(["xdotool", "key", "ctrl+a"], env=env, timeout=5, check=True)
    subprocess.run(["xdotool", "type", "--delay", "5", "made_by_keys"], env=env, timeout=20,
                   check=True)
    key(env, "Return")
    check(reader.wait_for(lambda: os.path.isdir(renamed) and not os.path.exists(made), 5),
          f"the name typed did not rename the new folder: {os.listdir(folder)}")
    check(reader.window("dialog", "حفظ قائمة التشغيل") is not None,
          "Enter in the new folder's name closed the dialog")
    key(env, "Escape")
    check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela")]),
          f"Escape left {reader.windows()}")


def check_exit_question(reader, frame, answer):
    reader.press(frame, "push button", "خروج")
    if not check(reader.wait_for(lambda: reader.window("alert", "Korvela")),
                 f"no message box titled Korvela: {reader.windows()}"):
        return False
    box = reader.window("alert", "Korvela")
    texts = {(n.getRoleName(), n.name) for n in reader.walk(box)}
    check(("label", "هل تريد حقا الخروج من البرنامج") in texts,
          f"the exit question does not read its text: {texts}")
    check(("push button", "نعم") in texts and ("push button", "لا") in texts,
          f"the exit question's buttons are not Yes and No in Arabic: {texts}")
    check(reader.wait_for(lambda: reader.find(box, "push button", "نعم").getState().contains(
        reader.pyatspi.STATE_FOCUSED), 5), "Yes is not the focused button of the exit question")
    return reader.press(box, "push button", answer)


def count_events(reader, seconds):
    """The events the program sends in that time, of any kind, as (type, source role)."""
    seen = []

    def note(event):
        try:
            if event.source is not None and event.source.get_process_id() == reader.pid:
                seen.append((event.type, event.source.getRoleName()))
        except Exception:  # an object that went while its event was on the way
            seen.append((event.type, "gone"))

    kinds = ("object:state-changed", "object:property-change", "object:text-changed",
             "object:children-changed", "object:visible-data-changed",
             "object:bounds-changed", "object:text-caret-moved")
    reader.pyatspi.Registry.registerEventListener(note, *kinds)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        reader.pump()
        time.sleep(0.02)
    reader.pyatspi.Registry.deregisterEventListener(note, *kinds)
    return seen


def check_about_and_help(reader, frame):
    reader.press(frame, "push button", "حول")
    if not check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela"),
                                                              ("dialog", "حول")]),
                 f"About opened {reader.windows()}"):
        return
    about = reader.window("dialog", "حول")
    nodes = reader.walk(about)
    hidden = [(n.getRoleName(), n.name) for n in nodes if not reader.showing(n)]
    check(not hidden, f"the about window offers controls that are not shown: {hidden}")
    found = [(n.getRoleName(), n.name) for n in nodes]
    check(not any(role == "text" for role, _ in found), "the about window offers its counter")
    for control in [("image", "كورفيلا"), ("label", "برمجة: فريق كورفيلا"),
                    ("push button", "المساعدة"), ("push button", "موافق")]:
        check(control in found, f"the about window has no {control[0]} named {control[1]!r}")
    # The credit is one text of at least three words (Orca reads the labels of a dialog that
    # belong to no control only then), not three labels of a word each.
    labels = [name for role, name in found if role == "label"]
    check(all(len(name.split()) >= 3 for name in labels),
          f"the about window has labels too short to be read as it opens: {labels}")
    check(any(role == "link" for role, _ in found), "the about window has no link")
    # The animation goes on ten times a second, in objects that are not offered: nothing of it
    # is told.
    # (An announcement of the main window may go away meanwhile.)
    events = [e for e in count_events(reader, 1.0) if e[1] != "notification"]
    check(len(events) <= 2, f"the animating about window sent {len(events)} events in a second: "
                            f"{sorted(set(events))}")

    reader.press(about, "push button", "المساعدة")
    if not check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela"),
                                                              ("dialog", "المساعدة")]),
                 f"Help left {reader.windows()}"):
        return
    help_window = reader.window("dialog", "المساعدة")
    # One text, read whole as the window opens (its two-word heading too, which Orca would pass
    # over as a label of its own), whose lines stand one below the other where they are drawn.
    texts = lambda: [n for n in reader.children(help_window) if n.getRoleName() == "label"]
    reader.wait_for(lambda: len(texts()) == 1 and texts()[0].name.count("\n") >= 12, 5)
    found = texts()
    if not check(len(found) == 1, f"the help window offers {len(found)} texts"):
        return
    names = found[0].name.split("\n")
    check(len(names) == 13 and "هذا البرنامج يصنع ملفات m3u" in names[1] and
          names[8].strip() == "[ اختر]" and
          names[12].strip() == "لكنه يمكنك من نقله من حاسوب إلى آخر",
          f"the help window reads {names!r}")
    text = found[0].queryText()
    tops, offset = [], 0
    while offset < text.characterCount:
        line, start, end = text.getTextAtOffset(offset, reader.pyatspi.TEXT_BOUNDARY_LINE_START)
        if end <= offset:
            break
        last = start + len(line.rstrip("\n")) - 1
        tops.append(text.getRangeExtents(last, last + 1, reader.pyatspi.DESKTOP_COORDS)[1])
        offset = end
    check(len(tops) == 13 and tops == sorted(tops) and len(set(tops)) == len(tops),
          f"the help text's lines do not stand one below the other: {tops}")
    check(not help_window.description, "the help text is offered a second time, whole")
    reader.press(help_window, "push button", "موافق")
    check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela")]),
          f"OK in the help window left {reader.windows()}")


def check_no_letter_by_letter(reader, root):
    """No text that a screen reader is given holds a zero-width space, which makes it read the
    text letter by letter."""
    spelled = []
    for node in reader.walk(root, 800):
        texts = [node.name or "", node.description or ""]
        try:
            text = node.queryText()
            texts.append(text.getText(0, -1))
        except NotImplementedError:
            pass
        if any("\u200b" in t for t in texts):
            spelled.append((node.getRoleName(), texts))
    check(not spelled, f"texts with zero-width spaces: {spelled}")


def check_replace_question(reader, frame, env, existing):
    """The question before a playlist is replaced names it as a plain sentence."""
    dialog = open_save_dialog(reader, frame)
    if dialog is None:
        return
    wait_for_name_box(reader, dialog)
    subprocess.run(["xdotool", "type", "--delay", "5", existing[:-len(".m3u")]], env=env,
                   timeout=20, check=True)
    key(env, "Return")
    if not check(reader.wait_for(lambda: reader.window("alert", "Korvela")),
                 f"no question before replacing: {reader.windows()}"):
        return
    box = reader.window("alert", "Korvela")
    check_no_letter_by_letter(reader, box)
    texts = [n.name for n in reader.walk(box) if n.getRoleName() == "label"]
    check(any(existing in t for t in texts),
          f"the replace question does not name {existing!r} as written: {texts}")
    reader.press(box, "push button", "لا")
    # The dialog comes back for another name; Cancel ends the save.
    if not check(reader.wait_for(lambda: reader.windows() == [
            ("frame", "Korvela"), ("dialog", "حفظ قائمة التشغيل")]),
                 f"No in the replace question left {reader.windows()}"):
        return
    key(env, "Escape")
    check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela")]),
          f"Cancel after No left {reader.windows()}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool", "dbus-daemon"):
        if shutil.which(tool) is None:
            fail(f"{tool} is not installed")
    if failures:
        return 1

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(DEADLINE_SECONDS)
    display = bus = korvela = None
    with tempfile.TemporaryDirectory(prefix="korvela-atspi-") as work:
        try:
            for name in ("b.mp3", "a.mp3", "c.mp3"):
                open(os.path.join(work, name), "w").close()
            # A folder without subfolders and one with a subfolder, in the home folder.
            os.mkdir(os.path.join(work, "فارغ"))
            os.makedirs(os.path.join(work, "أغاني", "قديمة"))
            # A playlist whose long name, a run of letters without a blank, wraps in a message
            # (in Latin letters, which xdotool can type).
            os.mkdir(os.path.join(work, "lists"))
            existing = os.path.join(work, "lists", "a_playlist_with_a_long_name_and_no_blank.m3u")
            open(existing, "w").close()
            runtime = os.path.join(work, "runtime")
            os.mkdir(runtime, 0o700)
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("AT_SPI", "DBUS_", "QT_", "WAYLAND")) and k != "DISPLAY"}
            env.update(HOME=work, XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", LC_ALL="C.UTF-8")

            display, number = start_reporting(
                ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                env, "Xvfb")
            env["DISPLAY"] = ":" + number
            # The bus starts the accessibility bus when asked for it, with this environment.
            bus, address = start_reporting(
                ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], env,
                "the D-Bus session")
            env["DBUS_SESSION_BUS_ADDRESS"] = address
            os.environ.update(env)
            for name in [k for k in os.environ if k not in env]:
                del os.environ[name]

            try:
                import gi
                gi.require_version("Atspi", "2.0")
                from gi.repository import Atspi, GLib
                import pyatspi
            except ImportError as error:
                fail(f"pyatspi cannot be loaded: {error}")
                return 1
            Atspi.set_timeout(5000, 10000)

            reader = Reader(pyatspi, GLib)
            korvela = subprocess.Popen(
                [program], cwd=work, stdin=subprocess.DEVNULL, start_new_session=True,
                env=dict(env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                         QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            reader.pid = korvela.pid
            if not check(reader.wait_for(lambda: reader.find_app() and
                                         reader.window("frame", "Korvela") and
                                         reader.showing(reader.window("frame", "Korvela")), 15),
                         "the program's main window never showed as a frame named Korvela"):
                if reader.app is not None:
                    fail(f"the program offers {reader.windows()}")
                return 1
            check(reader.windows() == [("frame", "Korvela")],
                  f"the program offers the windows {reader.windows()}")
            frame = reader.window("frame", "Korvela")

            check_main_window(reader, frame)
            check_tab_order(reader, env)
            check_folder_tree(reader, frame, env)
            check_chosen_files(reader, frame, env)
            check_save_dialog(reader, frame, env)
            check_save_dialog_lists(reader, frame, env)
            check_save_dialog_new_folder(reader, frame, env)
            check_replace_question(reader, frame, env, existing)
            check_no_letter_by_letter(reader, frame)
            if check_exit_question(reader, frame, "لا"):
                check(reader.wait_for(lambda: reader.windows() == [("frame", "Korvela")]),
                      f"No in the exit question left {reader.windows()}")
            check_about_and_help(reader, frame)
            if check_exit_question(reader, frame, "نعم"):
                try:
                    check(korvela.wait(timeout=10) == 0, "Yes ended the program with an error")
                except subprocess.TimeoutExpired:
                    fail("Yes in the exit question did not end the program")
        except Exception as error:
            fail(f"{type(error).__name__}: {error}")
        finally:
            signal.alarm(0)
            end_group(korvela)
            end_group(bus)
            end_group(display)
    print(f"{len(failures)} failures" if failures else "all screen-reader checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
