#!/usr/bin/python3
"""Korvela as Orca speaks it.

Starts the program on an X display of its own with a private D-Bus session, the accessibility
bus, speech-dispatcher, a window manager and the Orca screen reader, whose speech goes to a
file instead of a sound card. Walks the three windows by keyboard alone in the C locale, and
the extension box and the help window again in an Arabic locale (ar_SA.UTF-8), and checks what
Orca said at each step.

    tst_orca.py PROGRAM SLOWDISK

SLOWDISK is the slow-disk stand-in (tests/slowdisk), preloaded into the program to hold back a
folder and refuse another in the save dialog.

Needs Xvfb, xdotool, dbus-daemon, at-spi2-core, speech-dispatcher, openbox, orca and the
Arabic locale; any of them missing is a failure, not a skip. Every wait has a deadline, and everything it starts is
ended on the way out.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The shared part is imported from the source tree: no bytecode is left in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tst_screenreader import (  # noqa: E402
    Timeout, check, end_group, fail, failures, start_reporting)

DEADLINE_SECONDS = 150
TOOLS = ("Xvfb", "xdotool", "dbus-daemon", "dbus-send", "speech-dispatcher", "openbox", "orca")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def on_alarm(signum, frame):
    raise Timeout(f"the test did not end within {DEADLINE_SECONDS} s")


# Orca refuses to start while any other process named "orca" of this user runs anywhere on the
# machine, and renames itself to "orca": this starts the same Orca without either, so that two
# runs side by side do not stop each other.
ORCA_STARTER = """
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("orca_launcher", "/usr/bin/orca")
spec = importlib.util.spec_from_loader("orca_launcher", loader)
launcher = importlib.util.module_from_spec(spec)
loader.exec_module(launcher)
launcher.otherOrcas = lambda: []
launcher.setProcessName = lambda name: None
sys.argv = ["orca"] + sys.argv[1:]
sys.exit(launcher.main())
"""

# Each utterance becomes one line of the speech file: its language, a tab, its text.
SPEECHD_CONF = """
AddModule "filewriter" "sd_generic" "filewriter.conf"
DefaultModule filewriter
LanguageDefaultModule "en" "filewriter"
LanguageDefaultModule "ar" "filewriter"
AudioOutputMethod "alsa"
"""
FILEWRITER_CONF = """
GenericExecuteSynth "printf '%s\\\\t%s\\\\n' '$LANGUAGE' \\"$DATA\\" >> {speech}"
GenericCmdDependency "printf"
GenericMaxChunkLength 100000
GenericDelimiters ""
AddVoice "en" "MALE1" "en"
AddVoice "ar" "MALE1" "ar"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "ar" "ar" "utf-8"
GenericDefaultCharset "utf-8"
"""


class Speech:
    """What Orca has said, one utterance a line, as the speech file grows."""

    def __init__(self, path):
        self.path = path
        self.mark = 0

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                return [line.rstrip("\n").split("\t", 1)[-1] for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def since_mark(self):
        return self.lines()[self.mark:]

    def set_mark(self):
        self.mark = len(self.lines())

    def wait_for(self, *phrases, seconds=10):
        """Waits until everything said since the mark holds every phrase; returns whether."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            said = " | ".join(self.since_mark())
            if all(p in said for p in phrases):
                return True
            time.sleep(0.05)
        return False

    def settle(self, seconds=0.6, limit=5):
        """Waits until Orca has said nothing more for a moment (or the limit passes)."""
        end = time.monotonic() + limit
        count, quiet_since = len(self.lines()), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = len(self.lines())
            if now != count:
                count, quiet_since = now, time.monotonic()
            elif time.monotonic() - quiet_since >= seconds:
                return


def key(env, *names):
    for name in names:
        subprocess.run(["xdotool", "key", name], env=env, timeout=5, check=True)


def bus_has_owner(env, name):
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
        env=env, capture_output=True, text=True, timeout=5)
    return "boolean true" in result.stdout


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


def step(speech, env, keys, phrases, what, seconds=10):
    """Presses the keys and checks that Orca then says every phrase."""
    speech.settle()
    speech.set_mark()
    key(env, *keys)
    ok = speech.wait_for(*phrases, seconds=seconds)
    check(ok, f"{what}: Orca did not say {phrases}; it said {speech.since_mark()}")
    return ok


def said_last(speech, phrase):
    said = speech.since_mark()
    return bool(said) and phrase in said[-1]


def walk(speech, env, korvela, existing):
    """The keyboard walk through the three windows and what Orca says at each step."""
    # The window opens with the focus in the folder tree, on its first entry, which holds
    # folders and is closed.
    check(speech.wait_for("Korvela frame", "المجلدات tree", "collapsed", seconds=15),
          f"the main window was not announced: {speech.since_mark()}")
    # The first Down moves to the next entry, the root folder, and says it; Up then says the
    # start folder again, which it would not if Down had stayed where it was.
    start = os.path.basename(os.path.dirname(os.path.dirname(existing)))
    if step(speech, env, ["Down"], ["/ collapsed"], "the first Down in the folder tree"):
        check(start not in said_since_mark(speech),
              f"the first Down in the tree did not move: {speech.since_mark()}")
    step(speech, env, ["Up"], [start], "Up back to the start folder")
    step(speech, env, ["Right"], ["expanded"], "Right on the home folder")
    step(speech, env, ["Left"], ["collapsed"], "Left on the home folder")
    step(speech, env, ["Return"], ["عدد الملفات في المجلد:"], "Enter on the home folder")

    # Into the file list: its current row is what Orca says last.
    if step(speech, env, ["Tab"], ["الملفات", "a.mp3"], "Tab into the file list"):
        check(said_last(speech, "a.mp3"),
              f"Tab into the file list did not end on its row: {speech.since_mark()}")
    step(speech, env, ["Return"], ["أضيف ملف واحد، ومجموع الملفات المطلوبة 1"],
         "Enter on a.mp3")
    step(speech, env, ["Down"], ["b.mp3"], "the first Down in the file list")
    step(speech, env, ["Tab"], ["نفذ push button"], "Tab to Execute")

    # Saving over a playlist that exists: the question names it as written, not letter by
    # letter. No, the default, leaves it as it was.
    step(speech, env, ["space"], ["حفظ قائمة التشغيل dialog", "اسم الملفّ: text"], "Execute")
    speech.settle()
    subprocess.run(["xdotool", "type", "--delay", "5", existing[:-len(".m3u")]], env=env,
                   timeout=30, check=True)
    name = os.path.basename(existing)
    step(speech, env, ["Return"], ["alert Korvela", name, "موجود", "لا push button"],
         "the question before replacing a playlist")
    # No: the dialog comes back with the name typed, for another name.
    step(speech, env, ["Return"], ["حفظ قائمة التشغيل dialog"], "No")
    speech.settle()
    # Saved under a new name: the result is told.
    fresh = os.path.join(os.path.dirname(existing), "fresh")
    subprocess.run(["xdotool", "key", "ctrl+a"], env=env, timeout=30, check=True)
    subprocess.run(["xdotool", "type", "--delay", "5", fresh], env=env, timeout=30, check=True)
    step(speech, env, ["Return"], ["حُفظت قائمة التشغيل في", "fresh.m3u"], "saving")
    check(os.path.exists(fresh + ".m3u"), "the playlist was not written")
    walk_save_dialog(speech, env, os.path.dirname(existing))
    step(speech, env, ["Tab"], ["الملفات المطلوبة", "a.mp3"], "Tab into the chosen files")
    step(speech, env, ["Tab"], ["تحديد الكل push button"], "Tab to Select all")
    step(speech, env, ["space"], ["أضيفت الملفات: 5، ومجموع الملفات المطلوبة 6"], "Select all")
    step(speech, env, ["Tab"], ["حذف الكل push button"], "Tab to Delete all")
    step(speech, env, ["space"], ["حُذفت الملفات المطلوبة كلها"], "Delete all")
    step(speech, env, ["Tab"], ["خروج push button"], "Tab to Exit")
    step(speech, env, ["Tab"], ["حول push button"], "Tab to About")

    # The about window: its credit is read as it opens.
    step(speech, env, ["space"], ["حول dialog", "برمجة: فريق كورفيلا", "المساعدة push button"],
         "About")
    # The help window reads its text as it opens, and line by line in flat review: from the
    # line of the OK button up, one line at a time.
    step(speech, env, ["space"],
         ["المساعدة dialog", "هذا البرنامج يصنع ملفات m3u", "موافق push button"], "Help")
    lines = [line.strip() for line in HELP_LINES if line.strip()]
    for expected, earlier in zip(reversed(lines), list(reversed(lines))[1:] + [None]):
        if not step(speech, env, ["KP_Home"], [expected], "the previous line in flat review"):
            break
        said = " ".join(speech.since_mark())
        check(earlier is None or earlier not in said,
              f"flat review read more than the line {expected!r}: {said!r}")
        if len(lines) - lines.index(expected) >= 4:
            break
    step(speech, env, ["Return"], ["Korvela frame", "حول push button"], "OK in the help window")

    step(speech, env, ["shift+Tab"], ["خروج push button"], "Shift+Tab to Exit")
    step(speech, env, ["space"], ["هل تريد حقا الخروج من البرنامج", "نعم push button"],
         "the exit question")
    key(env, "Return")
    try:
        check(korvela.wait(timeout=10) == 0, "Yes ended the program with an error")
    except subprocess.TimeoutExpired:
        fail("Yes in the exit question did not end the program")

    # Nothing was spelled out letter by letter.
    spelled = [line for line in speech.lines()
               if "\u200b" in line or re.search(r"(?:^|\s)(?:\S\s){6,}", line)]
    check(not spelled, f"Orca spelled out: {spelled}")


def walk_save_dialog(speech, env, lists):
    """The save dialog by keys: its folder, its type box, its places and lists, a folder entered
    and left, one being read and one that cannot be read; Escape goes back to Execute."""
    home = os.path.dirname(lists)
    home_name = os.path.basename(home)
    step(speech, env, ["space"], ["حفظ قائمة التشغيل dialog", "اسم الملفّ: text",
                                  "notification المجلد «", "عدد العناصر:"], "the save dialog")
    step(speech, env, ["Tab"], ["combo box", "قوائم التشغيل (*.m3u)"], "Tab to the type box")
    step(speech, env, ["Down"], ["قوائم التشغيل بترميز UTF-8 (*.m3u8)"], "another type")
    step(speech, env, ["Up"], ["قوائم التشغيل (*.m3u)"], "the first type again")
    # On past Save, Cancel and the folder's list to the places: the first is told with them.
    key(env, "Tab", "Tab", "Tab")
    step(speech, env, ["Tab"], ["الأماكن", "المجلد الشخصي"], "Tab into the places")
    step(speech, env, ["Return"], [f"المجلد «{home_name}»، عدد العناصر:"], "the home place")

    # Back into the folder's list: its first row is told, and the first Down goes to the next.
    rows = sorted(name for name in os.listdir(home)
                  if not name.startswith(".") and os.path.isdir(os.path.join(home, name)))
    if step(speech, env, ["shift+Tab"], ["محتويات المجلد", rows[0]], "Tab into the folder"):
        check(said_last(speech, rows[0]),
              f"Tab into the folder did not end on its row: {speech.since_mark()}")
    step(speech, env, ["Down"], [rows[1]], "the first Down in the folder")
    playlists = len([n for n in os.listdir(lists) if n.lower().endswith(".m3u")])
    step(speech, env, ["l"], ["lists"], "a letter typed in the folder")
    step(speech, env, ["Return"], [f"المجلد «lists»، عدد العناصر: {playlists}"],
         "a folder entered")
    step(speech, env, ["BackSpace"], [f"المجلد «{home_name}»"], "the folder above")
    # A folder being read, then one that cannot be read (the slow-disk stand-in holds back the
    # first and refuses the second).
    step(speech, env, ["s", "Return"], ["جارٍ قراءة المجلد"], "a slow folder entered")
    step(speech, env, ["alt+Up"], [f"المجلد «{home_name}»"], "Alt+Up", seconds=15)
    step(speech, env, ["u", "Return"], ["لا يمكن قراءة هذا المجلد"], "a folder that cannot be read")
    step(speech, env, ["Escape"], ["Korvela frame", "نفذ push button"], "Escape in the save dialog")


# The start folder of the walk in Arabic.
ARABIC_FILES = ("أغنية.mp3", "b.mp3", "c.flac")
# Orca's words when the focus leaves a text box whose selection is dropped, in English (its
# Arabic translation has none) and in Arabic.
UNSELECTED = ("Text unselected", "غير منتقى")


def said_since_mark(speech):
    return " | ".join(speech.since_mark())


def leave_text_box(speech, env, what):
    """Tab from the extension box to the folder tree: nothing is said to be unselected."""
    if step(speech, env, ["Tab"], ["المجلدات"], f"Tab from the extension box, {what}"):
        speech.settle()
        said = said_since_mark(speech)
        check(not any(phrase in said for phrase in UNSELECTED),
              f"leaving the extension box {what}, Orca said {speech.since_mark()}")


def walk_in_arabic(speech, env, korvela, work):
    """The extension box and the help window in an Arabic locale, Orca's own words in Arabic."""
    check(speech.wait_for("Korvela", "المجلدات", seconds=15),
          f"the main window was not announced: {speech.since_mark()}")
    # Shift+Tab from the tree comes to the extension box, its text selected; leaving keeps the
    # selection, and nothing is said of it.
    step(speech, env, ["shift+Tab"], ["الملحق"], "Shift+Tab into the extension box")
    leave_text_box(speech, env, "with its text selected")

    # Typing echoes the letters; once it has settled, the number of files shown is said once.
    step(speech, env, ["shift+Tab"], ["الملحق"], "Shift+Tab into the extension box again")
    speech.settle()
    speech.set_mark()
    subprocess.run(["xdotool", "type", "--delay", "60", "mp3"], env=env, timeout=30, check=True)
    mp3 = len([n for n in ARABIC_FILES if n.endswith(".mp3")])
    count = f"عدد الملفات في المجلد: {mp3}"
    if check(speech.wait_for(count), f"typing mp3: Orca did not say {count!r}; it said "
                                     f"{speech.since_mark()}"):
        speech.settle()
        check(said_since_mark(speech).count("عدد الملفات في المجلد") == 1,
              f"typing mp3: the count was not said once: {speech.since_mark()}")
    leave_text_box(speech, env, "after typing")

    # The box is read once, and whole.
    if step(speech, env, ["shift+Tab"], ["الملحق", "mp3"], "Shift+Tab into the typed box"):
        speech.settle()
        said = said_since_mark(speech)
        check(said.count("mp3") == 1 and not re.search(r"\bmp(?!3)", said),
              f"the extension box was not read once and whole: {speech.since_mark()}")
    leave_text_box(speech, env, "after typing, its text selected")

    # About and Help: the help text is read whole as it opens, its heading line too.
    step(speech, env, ["shift+Tab", "shift+Tab", "shift+Tab"], ["حول"], "Shift+Tab to About")
    step(speech, env, ["space"], ["برمجة: فريق كورفيلا", "المساعدة"], "About")
    if step(speech, env, ["space"], ["هذا البرنامج يصنع ملفات m3u", "لكنه يمكنك من نقله"],
            "Help"):
        said = said_since_mark(speech)
        check("[ اختر]" in said, f"the help text was read without «[ اختر]»: {said!r}")
    step(speech, env, ["Return"], ["Korvela", "حول"], "OK in the help window")


# The help window's lines as it prints them.
HELP_LINES = [
    "      ",
    "  هذا البرنامج يصنع ملفات m3u التي تشغل الملفات الصوتية ",
    "  عن طريق معرفة مسارات الملفات اختر ملفات الصوت من القائمة",
    "  (الملفات) بالنقر على الملف المطلوب نقرتين فتضاف إلى القائمة",
    "  (الملفات المطلوبة) أو اضغط على الزر (تحديد الكل) لاختيار الكل",
    "  (حذف الكل) لحذف الملفات كلها أو بالنقر على الملف المطلوب حذفه ",
    " نقرتين من القائمة(الملفات المطلوبة) ثم اضغط الزر (نفذ) لإنشاء ملف m3u",
    " ",
    " [ اختر]",
    " عند اختيار الأمر (مسار الملفات كاملاً) فذلك يمكنك من وضع الملف في أي مكان",
    " من حاسوبك لكن لا تستطيع نقله من حاسوب إلى آخر أما الخيار الأمر ",
    " الثاني (أسماء الملفات فقط)فيجبرك على وضع الملف مكان ملفات الصوت",
    " لكنه يمكنك من نقله من حاسوب إلى آخر",
]


def preloaded(program, library):
    """LD_PRELOAD for `library` in `program`. A sanitizer's runtime that the program links must
    be the first library loaded, or it refuses to start: it goes before `library`."""
    linked = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=30).stdout
    runtimes = re.findall(r"^\s*lib(?:a|t)san\.so\S* => (\S+)", linked, re.MULTILINE)
    return ":".join(runtimes + [library])


def arabic_locale():
    """The name of an Arabic UTF-8 locale of the system, or None (`localedef -i ar_SA -f UTF-8
    ar_SA.UTF-8` makes one; `./dev test` does)."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True, timeout=10).stdout
    for name in listed.split():
        if name.lower().replace("-", "") == "ar_sa.utf8":
            return name
    return None


def session(program, work, lang, walker, **program_env):
    """Starts a display, a D-Bus session, the accessibility bus, speech-dispatcher, openbox,
    Orca and the program in the locale, walks it, and ends everything it started."""
    started = []
    try:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(work, "config")
        speechd = os.path.join(config, "speech-dispatcher")
        os.makedirs(os.path.join(speechd, "modules"))
        speech_file = os.path.join(work, "speech.txt")
        with open(os.path.join(speechd, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(speechd, "modules", "filewriter.conf"), "w") as f:
            f.write(FILEWRITER_CONF.format(speech=speech_file))
        # No sound card: the stock module would block on opening one.
        with open(os.path.join(work, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type null }\n")
        orca_starter = os.path.join(work, "orca-starter.py")
        with open(orca_starter, "w") as f:
            f.write(ORCA_STARTER)

        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("AT_SPI", "DBUS_", "QT_", "WAYLAND", "XDG_", "LC_"))
               and k not in ("DISPLAY", "LANGUAGE")}
        env.update(HOME=work, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), LANG=lang, LC_ALL=lang)

        display, number = start_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            env, "Xvfb")
        started.append(display)
        env["DISPLAY"] = ":" + number
        bus, address = start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], env,
            "the D-Bus session")
        started.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = address

        def launch(argv, **extra):
            process = subprocess.Popen(argv, env=dict(env, **extra), cwd=work,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            started.append(process)
            return process

        launch([BUS_LAUNCHER, "--launch-immediately"])
        if not check(wait_until(lambda: bus_has_owner(env, "org.a11y.Bus"), 10),
                     "the accessibility bus did not start"):
            return
        launch(["speech-dispatcher", "-s", "-t", "0", "-C", speechd])
        launch(["openbox"])
        launch(["/usr/bin/python3", orca_starter, "--user-prefs",
                os.path.join(work, "orca-prefs")])
        speech = Speech(speech_file)
        if not check(speech.wait_for("Screen reader on", seconds=20),
                     f"Orca did not start speaking ({lang}): {speech.lines()}"):
            return
        speech.set_mark()
        korvela = launch([program], QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                         **program_env)
        walker(speech, env, korvela, work)
    finally:
        for process in reversed(started):
            end_group(process)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    slowdisk = os.path.abspath(sys.argv[2])
    for tool in TOOLS:
        if shutil.which(tool) is None:
            fail(f"{tool} is not installed")
    if not os.access(BUS_LAUNCHER, os.X_OK):
        fail(f"{BUS_LAUNCHER} is not installed (at-spi2-core)")
    arabic = arabic_locale()
    if arabic is None:
        fail("no Arabic locale: localedef -i ar_SA -f UTF-8 ar_SA.UTF-8 (package locales)")
    if failures:
        return 1

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(DEADLINE_SECONDS)
    try:
        # The files are made before the program starts: it shows its start folder's files.
        with tempfile.TemporaryDirectory(prefix="korvela-orca-") as work:
            for name in ("b.mp3", "a.mp3", "c.mp3"):
                open(os.path.join(work, name), "w").close()
            # A playlist whose name, long and without a blank, wraps in a message.
            os.mkdir(os.path.join(work, "lists"))
            existing = os.path.join(work, "lists", "a_playlist_with_a_long_name_and_no_blank.m3u")
            open(existing, "w").close()
            # For the save dialog: a folder slow to answer and one that cannot be read.
            for name in ("slow", "unreadable"):
                os.mkdir(os.path.join(work, name))
            session(program, work, "C.UTF-8",
                    lambda speech, env, korvela, _: walk(speech, env, korvela, existing),
                    LD_PRELOAD=preloaded(program, slowdisk),
                    KORVELA_SLOW_FOLDERS=os.path.join(work, "slow") + "=3000",
                    KORVELA_DENIED_FOLDERS=os.path.join(work, "unreadable") + "=0")
        with tempfile.TemporaryDirectory(prefix="korvela-orca-ar-") as work:
            for name in ARABIC_FILES:
                open(os.path.join(work, name), "w").close()
            session(program, work, arabic, walk_in_arabic)
    except Exception as error:
        fail(f"{type(error).__name__}: {error}")
    finally:
        signal.alarm(0)
    print(f"{len(failures)} failures" if failures else "all Orca checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
