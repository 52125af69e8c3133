#!/usr/bin/python3
"""Windows' own save dialog, as Korvela opens it, driven by keys.

Starts the Windows program under Wine in the Arabic locale (ANSI code page 1256), on Qt's
Windows platform and an X display of its own (Xvfb, no window manager), in a folder that holds
an MP3 file with an Arabic name. For each row the program is started afresh: Select all and
«نفذ» by keys, then in the system's save dialog (Wine's common item dialog) a full path typed
into the name box and a type chosen in the type box (Tab to it, Down), and Enter. The playlist
written must have the row's name, and its line the file's path in the row's encoding: an .m3u in
code page 1256, an .m3u8 in UTF-8, a portable one relative to the playlist's folder.

    tst_windowsdialog.py WINE_RUN KORVELA_EXE PREFIX

WINE_RUN is the Windows build's wine-run.sh and PREFIX the Wine prefix to use (made on the first
run). Needs Xvfb, xdotool and Wine; any of them missing is a failure, not a skip. Every wait has
a deadline, and everything it starts is ended on the way out.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 280
# The first start makes the Wine prefix, which takes a while on a busy machine.
FIRST_START_SECONDS = 150
WAIT_SECONDS = 30
MAIN_TITLE = "^Korvela$"
DIALOG_TITLE = "^حفظ قائمة التشغيل$"
SONG = "أغنية.mp3"

# What is done in the dialog, which opens with the name box focused and the first type
# («قوائم التشغيل (*.m3u)») chosen. "{out}" is the output folder's Windows path. Then: the file
# expected, the encoding of its line, and whether the line is relative to the playlist's folder.
ROWS = [
    ("a name without a suffix, the first type",
     [("type", r"{out}\قائمة")], "قائمة.m3u", "cp1256", False),
    # The dialog puts the type's suffix on the name in its box as the type changes.
    ("a name, then the UTF-8 type chosen",
     [("type", r"{out}\قائمة"), ("keys", ["Tab", "Down"])], "قائمة.m3u8", "utf-8", False),
    # The type chosen before the name: a name with another extension gets the type's suffix
    # after it ("Party.mp3" is saved as "Party.mp3.m3u8").
    ("the UTF-8 type chosen, then a name with another extension",
     [("keys", ["Tab", "Down", "shift+Tab"]), ("type", r"{out}\حفلة.mp3")],
     "حفلة.mp3.m3u8", "utf-8", False),
    # The suffix is that of the first type: only the type read back from the dialog makes the
    # line relative.
    ("a name, then the portable type chosen",
     [("type", r"{out}\محمول"), ("keys", ["Tab", "Down", "Down"])], "محمول.m3u", "cp1256", True),
]

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout(f"the test did not end within {DEADLINE_SECONDS} s")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Display:
    """An Xvfb server of its own, and xdotool on it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 10
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("WAYLAND_DISPLAY", None)

    def close(self):
        self.server.kill()
        self.server.wait()

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                              text=True, timeout=20)

    def keys(self, *names):
        self.xdotool("key", "--delay", "50", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def window(self, title, seconds):
        """The first window whose name matches, once it is there; None after the time."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            found = self.xdotool("search", "--onlyvisible", "--name", title).stdout.split()
            if found:
                return found[0]
            time.sleep(0.1)
        return None

    def window_names(self):
        found = self.xdotool("search", "--onlyvisible", "--name", ".").stdout.split()
        return [self.xdotool("getwindowname", w).stdout.strip() for w in found]


def wait_for_file(folder, name, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(os.path.join(folder, name)):
            return True
        time.sleep(0.1)
    return False


def run_row(display, wine, row, work, first):
    what, actions, expected, encoding, relative = row
    music = os.path.join(work, "music")
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)

    # The file list starts on the folder the program is started in.
    program = subprocess.Popen(wine, cwd=music, env=display.program_env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        main = display.window(MAIN_TITLE, FIRST_START_SECONDS if first else WAIT_SECONDS)
        if not main:
            fail(f"{what}: the main window did not open")
            return
        display.xdotool("windowfocus", main)
        # From the folder tree, where the window opens: the file list, «نفذ», the chosen files,
        # «تحديد الكل» (kept until the folder's names come), then back to «نفذ», which waits for it.
        display.keys("Tab", "Tab", "Tab", "Tab", "space", "shift+Tab", "shift+Tab", "space")
        dialog = display.window(DIALOG_TITLE, WAIT_SECONDS)
        if not dialog:
            fail(f"{what}: the save dialog did not open; windows: {display.window_names()}")
            return
        for kind, value in actions:
            if kind == "type":
                display.type(value.format(out=windows_path(out)))
            else:
                display.keys(*value)
        display.keys("Return")

        if not wait_for_file(out, expected, WAIT_SECONDS):
            fail(f"{what}: {expected} not written; the folder holds {sorted(os.listdir(out))}, "
                 f"windows: {display.window_names()}")
            return
        written = sorted(os.listdir(out))
        if written != [expected]:
            fail(f"{what}: the folder holds {written}, not only {expected}")
        line = ("..\\music\\" if relative else windows_path(music) + "\\") + SONG
        with open(os.path.join(out, expected), "rb") as playlist:
            content = playlist.read()
        if content != line.encode(encoding):
            fail(f"{what}: {expected} holds {content!r}, not {line!r} in {encoding}")
        else:
            print(f"PASS: {what}: {expected}, {line} in {encoding}", flush=True)

        # The close box's key leaves at once.
        display.keys("alt+F4")
        try:
            program.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            fail(f"{what}: the program did not end after Alt+F4")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    wine_run, korvela, prefix = sys.argv[1:]
    for tool in ("Xvfb", "xdotool", "wineserver"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is not installed", flush=True)
            return 1

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(DEADLINE_SECONDS)
    work = tempfile.mkdtemp(prefix="tst_windowsdialog-")
    display = None
    try:
        os.mkdir(os.path.join(work, "music"))
        with open(os.path.join(work, "music", SONG), "wb") as song:
            song.write(b"\0" * 16)
        display = Display()
        # Korvela's own dialog is what the tests' environment asks for elsewhere.
        display.program_env = dict(display.env, KORVELA_WINEPREFIX=prefix,
                                   QT_QPA_PLATFORM="windows")
        display.program_env.pop("KORVELA_OWN_SAVE_DIALOG", None)
        for index, row in enumerate(ROWS):
            run_row(display, [wine_run, korvela], row, work, index == 0)
    except Timeout as error:
        fail(str(error))
    finally:
        signal.alarm(0)
        # Wine's server and its system programs outlive the program; its server is tied to
        # the display, which ends here.
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)

    print(f"{len(ROWS)} rows, {len(failures)} failures", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
