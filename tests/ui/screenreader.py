#!/usr/bin/python3
"""What a screen reader hears of the running program, read through AT-SPI as one reads it.

The built program runs on an X server of the test's own (Qt speaks AT-SPI from its xcb platform
only; the offscreen one has no bridge), with the AT-SPI bus launcher and registry on a private
session bus and a screen reader announced there as Orca announces itself. It is started with a
URL, and the save dialog's OK is pressed through AT-SPI. The server in this script sends half the
file and holds it there until the window has been read; then it closes the connection and, asked
again, answers that it is busy for a minute, so the window waits to try again; Pause and
Continue, pressed through AT-SPI, ask at once for the rest, which completes the file.

Runs under /usr/bin/python3, for Debian's python3-pyatspi, and starts itself again inside a
session bus of its own (dbus-run-session). A missing peer skips (exit 77) when run by hand and
fails under FETCHMERE_REQUIRE_PEERS=1.
"""

import base64
import ctypes
import http.server
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Each wait ends on the sign it waits for; this long only on a machine that has stalled.
TIMEOUT = 60.0
SIZE = 2048000  # "2.00 MB"; half of it is 1024000 bytes, "1000.00 KB"
SIGN_IN = "ann:s3cret-word"
# A file that a server holding each connection to PER_CONNECTION bytes a second serves in ranges:
# large enough that the program adds connections, and reads out how many carry it.
SEVERAL_SIZE = 12 * 1024 * 1024
PER_CONNECTION = 1024 * 1024
# Markup that must be read as the text it is.
SIGN_IN_REALM = "<b>Staff</b> files"


def missing(why):
    if os.environ.get("FETCHMERE_REQUIRE_PEERS") == "1":
        print("FAIL: %s -- scripts/test installs every peer (bash scripts/setup --test), so a missing one "
              "fails the run (FETCHMERE_REQUIRE_PEERS=1)" % why, file=sys.stderr)
        sys.exit(1)
    print("SKIP: %s" % why)
    sys.exit(SKIP)


try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, Gio, GLib
    import pyatspi
except (ImportError, ValueError) as error:
    missing("python3-pyatspi is not installed for %s (%s)" % (sys.executable, error))
for tool in (LAUNCHER, shutil.which("Xvfb") or "Xvfb"):
    if not os.access(tool, os.X_OK):
        missing("%s is not installed (at-spi2-core, xvfb)" % tool)
# Never the desktop's own session bus: the screen reader's switch is set on it.
if os.environ.get("FETCHMERE_SCREENREADER_BUS") != "1":
    if not shutil.which("dbus-run-session"):
        missing("dbus-run-session is not installed (dbus-daemon)")
    os.environ["FETCHMERE_SCREENREADER_BUS"] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)])
# The folder tree and the file list hold what is on the disk, not the window's controls.
CONTENT_ROLES = (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE)
PROGRAM = os.path.abspath(os.environ.get("FETCHMERE_PROGRAM", ""))
if not (os.path.isfile(PROGRAM) and os.access(PROGRAM, os.X_OK)):
    print("FAIL: FETCHMERE_PROGRAM does not name the built program: %r" % PROGRAM, file=sys.stderr)
    sys.exit(1)


@dataclass
class Language:
    tag: str
    environment: dict
    save_title: str
    ok: str
    pause: str
    names: dict  # what each control is called, by the test's own key
    captions: dict  # the caption on screen that labels it, by the same key
    total: str  # the size texts while half the file is in
    received: str
    connecting: str  # a pattern for the status line while the attempt after the cut waits for its answer
    waiting: str  # a pattern for the status line while the busy server's wait runs
    paused: str
    saved: str  # the saved line, {} the file's path
    limited: str  # the status line's speed limit, at --limit-rate 100000000


LANGUAGES = [
    Language("en", {"LANGUAGE": "en", "LANG": "en_US.UTF-8"},
             "Save File To....", "Ok", "Pause",
             {"url": "URL", "total": "Total size", "received": "Received size", "speed": "Speed",
              "remaining": "Time remaining", "elapsed": "Elapsed time", "progress": "Progress"},
             {"url": "Enter the url in which the file is located:", "total": "Total Size:",
              "received": "Recieved Size:", "speed": "Speed:", "remaining": "Time Remaining:",
              "elapsed": "Elapsed Time:"},
             "2.00 MB", "1000.00 KB",
             "Connecting to 127\\.0\\.0\\.1\u2026 \\(attempt 2\\)",
             r"Server busy \(503\): trying again in \d+ s \(attempt 3\)", "Download Paused",
             "Saved to {}", "Limited to 100 MB/s"),
    Language("de", {"LANGUAGE": "de", "LANG": "de_DE.UTF-8"},
             "Datei speichern unter …", "OK", "Pause",
             {"url": "URL", "total": "Gesamtgröße", "received": "Empfangene Größe", "speed": "Geschwindigkeit",
              "remaining": "Verbleibende Zeit", "elapsed": "Vergangene Zeit", "progress": "Fortschritt"},
             {"url": "Geben Sie die URL ein, unter der die Datei liegt:", "total": "Gesamtgröße:",
              "received": "Empfangen:", "speed": "Geschwindigkeit:", "remaining": "Verbleibende Zeit:",
              "elapsed": "Vergangene Zeit:"},
             "2,00 MB", "1000,00 KB",
             "Verbindung zu 127\\.0\\.0\\.1 wird hergestellt\u2026 \\(Versuch 2\\)",
             r"Server ausgelastet \(503\): neuer Versuch in \d+ s \(Versuch 3\)", "Download angehalten",
             "Gespeichert unter {}", "Begrenzt auf 100 MB/s"),
    # French sets a no-break space before a colon.
    Language("fr", {"LANGUAGE": "fr", "LANG": "fr_FR.UTF-8"},
             "Enregistrer le fichier sous…", "OK", "Pause",
             {"url": "URL", "total": "Taille totale", "received": "Taille reçue", "speed": "Vitesse",
              "remaining": "Temps restant", "elapsed": "Temps écoulé", "progress": "Progression"},
             {"url": "Saisissez l’URL où se trouve le fichier\u00a0:", "total": "Taille totale\u00a0:",
              "received": "Reçu\u00a0:", "speed": "Vitesse\u00a0:", "remaining": "Temps restant\u00a0:",
              "elapsed": "Temps écoulé\u00a0:"},
             "2,00 Mo", "1000,00 Ko",
             "Connexion à 127\\.0\\.0\\.1\u2026 \\(tentative 2\\)",
             "Serveur occupé \\(503\\)\u00a0: nouvel essai dans \\d+\u00a0s \\(tentative 3\\)",
             "Téléchargement en pause", "Enregistré dans {}", "Limité à 100 Mo/s"),
]


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


class Downloads(http.server.BaseHTTPRequestHandler):
    """Per path: the first request gets half the file and, once the test has read the window,
    a closed connection; the next, once the test has heard that it connects, is told to come back
    in a minute; the one after that gets the rest."""
    protocol_version = "HTTP/1.1"
    ranges = {}  # each path's requests, by the Range they asked for
    halfway = {}  # set by the test once it has read the window at half way
    connecting = {}  # set by the test once it has heard the second attempt connect
    lock = threading.Lock()

    def do_GET(self):
        if self.path.startswith("/signin/"):
            self.sign_in()
            return
        if self.path.startswith("/several/"):
            self.several()
            return
        with Downloads.lock:
            asked = Downloads.ranges.setdefault(self.path, [])
            asked.append(self.headers.get("Range"))
            count = len(asked)
            release = Downloads.halfway.setdefault(self.path, threading.Event())
            heard = Downloads.connecting.setdefault(self.path, threading.Event())
        if count == 2:
            heard.wait(3 * TIMEOUT)
            self.send_response(503)
            self.send_header("Retry-After", "60")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        half = SIZE // 2
        if count == 1:
            self.send_response(200)
            self.send_header("Content-Length", str(SIZE))
        else:
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (half, SIZE - 1, SIZE))
            self.send_header("Content-Length", str(SIZE - half))
        self.send_header("ETag", '"screenreader-1"')
        self.end_headers()
        try:
            self.wfile.write(b"\0" * half)
            self.wfile.flush()
            if count == 1:
                release.wait(3 * TIMEOUT)
                self.close_connection = True
        except OSError:
            pass

    def several(self):
        """Each range asked for, at PER_CONNECTION bytes a second on each connection."""
        first, last = 0, SEVERAL_SIZE - 1
        asked = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range") or "")
        if asked:
            first = int(asked.group(1))
            last = min(int(asked.group(2)), last) if asked.group(2) else last
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, SEVERAL_SIZE))
        else:
            self.send_response(200)
            self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(last - first + 1))
        self.send_header("ETag", '"screenreader-several"')
        self.end_headers()
        piece = PER_CONNECTION // 32
        try:
            while first <= last:
                count = min(piece, last - first + 1)
                self.wfile.write(b"\1" * count)
                self.wfile.flush()
                first += count
                time.sleep(1 / 32)
        except OSError:
            pass  # the program closed this connection

    def sign_in(self):
        """A file behind a password: 401 until the request carries ann's."""
        body = b"signed in\n"
        if self.headers.get("Authorization") != "Basic " + base64.b64encode(SIGN_IN.encode()).decode():
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="%s"' % SIGN_IN_REALM)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def process_events():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, find, timeout=TIMEOUT):
    """Polls until find() gives something: the tree changes as the program goes on."""
    deadline = time.monotonic() + timeout
    while True:
        process_events()
        try:
            found = find()
        except GLib.Error:
            found = None  # an object that went away while it was read
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failed("%s did not appear within %d s" % (what, timeout))
        time.sleep(0.1)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            # What is read is asked anew each time, not taken from libatspi's cache of events.
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        if node.getRole() not in CONTENT_ROLES:
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))


def find(app, role, name=None, pattern=None, text=None):
    for node in nodes(app):
        if node.getRole() != role:
            continue
        if name is not None and node.name != name:
            continue
        if pattern is not None and not re.fullmatch(pattern, node.name):
            continue
        if text is not None and text_of(node) != text:
            continue
        return node
    return None


def text_of(node):
    try:
        content = node.queryText()
    except NotImplementedError:
        return None
    return content.getText(0, content.characterCount)


def dump(app):
    """The tree as read, for a failure's report."""
    lines = []
    def walk(node, depth):
        try:
            line = "%s%s %r" % ("  " * depth, node.getRoleName(), node.name)
            if node.description:
                line += " description=%r" % node.description
            try:
                line += " value=%s" % node.queryValue().currentValue
            except NotImplementedError:
                pass
            shown = text_of(node)
            if shown is not None:
                line += " text=%r" % shown
            lines.append(line)
            if node.getRole() not in CONTENT_ROLES:
                for i in range(node.childCount):
                    walk(node.getChildAtIndex(i), depth + 1)
        except GLib.Error as error:
            lines.append("%s(%s)" % ("  " * depth, error))
    walk(app, 0)
    return "\n".join(lines)


def labelled_by(node):
    return [relation.getTarget(i).name for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def press(node):
    check(node.getState().contains(pyatspi.STATE_SHOWING), "%r is not on screen to be pressed" % node.name)
    node.queryAction().doAction(0)


def run_language(language, url, folder):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG", "QT_QPA_PLATFORM",
                                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}
    environment.update(language.environment)
    environment["QT_QPA_PLATFORM"] = "xcb"
    # A reader hears the bar move from the events it is sent, not by asking.
    bar_values = []
    def heard(event):
        try:
            if event.source.getRole() == pyatspi.ROLE_PROGRESS_BAR:
                bar_values.append((event.source.name, event.source.queryValue().currentValue))
        except GLib.Error:
            pass  # gone before it was read
    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-value")
    # A limit far above what the test's server sends, which the status line says.
    program = subprocess.Popen([PROGRAM, "--limit-rate", "100000000", url], cwd=folder, env=environment)
    app = None
    try:
        def registered():
            check(program.poll() is None, "the program ended at start with %s" % program.returncode)
            return application(program.pid)
        app = wait_for("the program on the accessibility bus", registered)
        path = os.path.join(folder, "setup.iso")
        address = "/%s/setup.iso" % language.tag

        # The save dialog proposes the working folder; its OK, pressed as a reader's user would.
        # A window of the program's own, at the top of its tree (read as a filler, not a dialog).
        # Announced as a dialog under its title, as readers announce a dialog that opens.
        wait_for("the save dialog %r" % language.save_title,
                 lambda: any(app.getChildAtIndex(i).name == language.save_title
                             and app.getChildAtIndex(i).getRole() == pyatspi.ROLE_DIALOG
                             for i in range(app.childCount)))
        wait_for("the dialog's path box holding %s" % path, lambda: find(app, pyatspi.ROLE_TEXT, text=path))
        press(wait_for("the dialog's %r button" % language.ok,
                       lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name=language.ok)))

        # Half way: each control by its name, each figure by its value. (Read within the 30 s after
        # which the program takes a silent connection for lost.)
        names = language.names
        bar = wait_for("the progress bar %r at 50" % names["progress"],
                       lambda: next((n for n in [find(app, pyatspi.ROLE_PROGRESS_BAR, name=names["progress"])]
                                     if n is not None and n.queryValue().currentValue == 50), None))
        wait_for("the bar's move to 50 announced", lambda: (names["progress"], 50) in bar_values)
        value = bar.queryValue()
        check((value.minimumValue, value.maximumValue) == (0, 100),
              "the bar's range is %s..%s, not 0..100" % (value.minimumValue, value.maximumValue))
        wait_for("the %r box holding the URL" % names["url"],
                 lambda: find(app, pyatspi.ROLE_TEXT, name=names["url"], text=url))
        for key, shown in (("total", language.total), ("received", language.received)):
            wait_for("the label %r reading %r" % (names[key], shown),
                     lambda: find(app, pyatspi.ROLE_LABEL, name=names[key], text=shown))
        elapsed = wait_for("the label %r" % names["elapsed"],
                           lambda: find(app, pyatspi.ROLE_LABEL, name=names["elapsed"]))
        wait_for("the elapsed time as a clock", lambda: re.fullmatch(r"\d\d:\d\d:\d\d", text_of(elapsed) or ""))
        for key in ("speed", "remaining"):
            label = wait_for("the label %r" % names[key], lambda: find(app, pyatspi.ROLE_LABEL, name=names[key]))
            check(text_of(label) is not None, "the label %r has no text to read" % names[key])
        # Each is labelled by the caption beside it, as a reader moving through the window hears it.
        for key, caption in language.captions.items():
            role = pyatspi.ROLE_TEXT if key == "url" else pyatspi.ROLE_LABEL
            control = find(app, role, name=names[key])
            check(caption in labelled_by(control), "%r is labelled by %r, not by the caption %r"
                  % (names[key], labelled_by(control), caption))

        # The connection lost at half way: the attempt after the wait says that it connects until
        # its answer comes, with the reason it tries again beside.
        Downloads.halfway.setdefault(address, threading.Event()).set()
        connecting = wait_for("the connecting text matching %r" % language.connecting,
                              lambda: find(app, pyatspi.ROLE_LABEL, pattern=language.connecting))
        check(connecting.description, "the connecting text has no description of why")
        Downloads.connecting.setdefault(address, threading.Event()).set()
        # The busy server's wait: the status line says so in words, with the reason beside.
        status = wait_for("the waiting text matching %r" % language.waiting,
                          lambda: find(app, pyatspi.ROLE_LABEL, pattern=language.waiting))
        check(status.description, "the waiting text has no description of why")
        check(len(Downloads.ranges[address]) == 2, "the busy server was asked again before its wait: %r"
              % Downloads.ranges[address])
        # Pause holds the attempts; Continue, the same button, asks at once for the rest.
        pause = wait_for("the %r button" % language.pause,
                         lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name=language.pause))
        press(pause)
        wait_for("the status %r" % language.paused, lambda: find(app, pyatspi.ROLE_LABEL, name=language.paused))
        press(pause)

        wait_for("the status line's %r" % language.limited,
                 lambda: find(app, pyatspi.ROLE_LABEL, name=language.limited))

        # Complete: the saved line names the whole path.
        saved = language.saved.format(path)
        wait_for("the saved line %r" % saved, lambda: find(app, pyatspi.ROLE_LABEL, name=saved))
        check(Downloads.ranges[address][2] == "bytes=%d-" % (SIZE // 2), "the rest was asked for as %r"
              % Downloads.ranges[address][2])
        check(os.path.getsize(path) == SIZE, "the saved file is not whole")
    except Failed as failure:
        if app is not None:
            raise Failed("%s; the window read:\n%s" % (failure, dump(app)))
        raise
    finally:
        pyatspi.Registry.deregisterEventListener(heard, "object:property-change:accessible-value")
        program.terminate()
        try:
            program.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def run_sign_in(url, folder):
    """The sign-in dialog as a reader hears it: a dialog under its title, the server's realm read
    as the text it is, each field named by its caption, the password never readable as text."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG", "QT_QPA_PLATFORM",
                                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}
    environment.update({"LANGUAGE": "en", "LANG": "en_US.UTF-8", "QT_QPA_PLATFORM": "xcb"})
    program = subprocess.Popen([PROGRAM, url], cwd=folder, env=environment)
    app = None
    try:
        def registered():
            check(program.poll() is None, "the program ended at start with %s" % program.returncode)
            return application(program.pid)
        app = wait_for("the program on the accessibility bus", registered)
        press(wait_for("the save dialog's 'Ok' button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name="Ok")))
        dialog = wait_for("the dialog 'Sign In'",
                          lambda: find(app, pyatspi.ROLE_DIALOG, name="Sign In"))
        check(find(dialog, pyatspi.ROLE_LABEL, name="The server %s asks for a password." % url.split("/")[2]),
              "the dialog does not say who asks")
        check(find(dialog, pyatspi.ROLE_LABEL, name="Realm: " + SIGN_IN_REALM),
              "the realm is not read as the text the server gave")
        check(find(dialog, pyatspi.ROLE_LABEL, name="The connection is not encrypted: the password is sent readable."),
              "the plain-http warning is not read")
        user = wait_for("the field 'User name'", lambda: find(dialog, pyatspi.ROLE_TEXT, name="User name"))
        password = wait_for("the password field 'Password'",
                            lambda: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, name="Password"))
        check("User name:" in labelled_by(user), "the user name field is labelled by %r" % labelled_by(user))
        check("Password:" in labelled_by(password), "the password field is labelled by %r" % labelled_by(password))
        name, secret = SIGN_IN.split(":")
        user.queryEditableText().setTextContents(name)
        password.queryEditableText().setTextContents(secret)
        wait_for("the user name typed", lambda: text_of(user) == name)
        shown = text_of(password) or ""
        check(secret not in shown and len(shown) in (0, len(secret)),
              "the password field reads %r, not its hidden form" % shown)
        check(find(dialog, pyatspi.ROLE_CHECK_BOX, name="Remember in the desktop's password store"),
              "the remember box is not read")
        press(wait_for("the dialog's 'OK' button", lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, name="OK")))
        path = os.path.join(folder, "report.pdf")
        wait_for("the saved line", lambda: find(app, pyatspi.ROLE_LABEL, name="Saved to " + path))
        with open(path, "rb") as saved:
            check(saved.read() == b"signed in\n", "the saved file is not the protected one")
    except Failed as failure:
        if app is not None:
            raise Failed("%s; the window read:\n%s" % (failure, dump(app)))
        raise
    finally:
        program.terminate()
        try:
            program.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def run_several(url, folder):
    """While several connections carry the download, the status line says how many, and a reader
    hears it under that name."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG", "QT_QPA_PLATFORM",
                                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}
    # The number given is kept in the settings: those of the test's own folder, not the user's.
    environment.update({"LANGUAGE": "en", "LANG": "en_US.UTF-8", "QT_QPA_PLATFORM": "xcb",
                        "XDG_CONFIG_HOME": os.path.join(folder, "config")})
    program = subprocess.Popen([PROGRAM, "--connections", "3", url], cwd=folder, env=environment)
    app = None
    try:
        def registered():
            check(program.poll() is None, "the program ended at start with %s" % program.returncode)
            return application(program.pid)
        app = wait_for("the program on the accessibility bus", registered)
        press(wait_for("the save dialog's 'Ok' button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name="Ok")))
        said = wait_for("the status line's number of connections",
                        lambda: find(app, pyatspi.ROLE_LABEL, pattern="[23] connections"))
        check(said.getState().contains(pyatspi.STATE_SHOWING), "%r is read but not on screen" % said.name)
    except Failed as failure:
        if app is not None:
            raise Failed("%s; the window read:\n%s" % (failure, dump(app)))
        raise
    finally:
        program.terminate()
        try:
            program.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def session_bus_has(name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def announce_screen_reader():
    # As Orca does when it starts: programs turn their bridges on when they read this.
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, -1, None)


def adopt_orphans():
    # The registry outlives the bus that started it by a moment; as this script's child it is
    # waited for here rather than left to an init that may never reap it.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap_orphans():
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            if time.monotonic() > deadline:
                for entry in os.listdir("/proc"):
                    try:
                        with open("/proc/%s/stat" % entry) as stat:
                            parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                    except (OSError, ValueError, IndexError):
                        continue
                    if parent == os.getpid():
                        os.kill(int(entry), signal.SIGKILL)
                deadline = time.monotonic() + TIMEOUT
            time.sleep(0.05)


def main():
    adopt_orphans()
    scratch = tempfile.mkdtemp(prefix="fetchmere-screenreader-")
    helpers = []  # each in a process group of its own, ended as a group: the launcher's bus and
                  # the registry it starts are its children
    server = None
    xvfb_log = None
    failures = []
    try:
        # Xvfb writes its display number once it takes connections, or closes the pipe as it fails;
        # it stays as it is between the two programs, not reset as the first one goes.
        readable, writable = os.pipe()
        xvfb_log = open(os.path.join(scratch, "xvfb.log"), "w+")
        helpers.append(subprocess.Popen(["Xvfb", "-displayfd", str(writable), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp", "-noreset"], pass_fds=(writable,),
                                        stdout=subprocess.DEVNULL, stderr=xvfb_log, start_new_session=True))
        os.close(writable)
        with os.fdopen(readable) as display:
            number = display.readline().strip()
        check(number, "Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        # The launcher keeps the screen reader's switch in GSettings: in memory here, never in the
        # desktop settings of whoever runs the test.
        helpers.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], stderr=subprocess.DEVNULL,
                                        env=dict(os.environ, GSETTINGS_BACKEND="memory"), start_new_session=True))
        wait_for("the accessibility bus on the session bus", lambda: session_bus_has("org.a11y.Bus"))
        announce_screen_reader()

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Downloads)
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        for language in LANGUAGES:
            folder = os.path.join(scratch, language.tag)
            os.mkdir(folder)
            url = "http://127.0.0.1:%d/%s/setup.iso" % (server.server_address[1], language.tag)
            started = time.monotonic()
            try:
                run_language(language, url, folder)
                print("PASS: %s in %.1f s" % (language.tag, time.monotonic() - started))
            except Failed as failure:
                failures.append("%s: %s" % (language.tag, failure))
                print("FAIL: %s: %s" % (language.tag, failure), file=sys.stderr)
        folder = os.path.join(scratch, "signin")
        os.mkdir(folder)
        started = time.monotonic()
        try:
            run_sign_in("http://127.0.0.1:%d/signin/report.pdf" % server.server_address[1], folder)
            print("PASS: sign-in in %.1f s" % (time.monotonic() - started))
        except Failed as failure:
            failures.append("sign-in: %s" % failure)
            print("FAIL: sign-in: %s" % failure, file=sys.stderr)
        folder = os.path.join(scratch, "several")
        os.mkdir(folder)
        started = time.monotonic()
        try:
            run_several("http://127.0.0.1:%d/several/disk.img" % server.server_address[1], folder)
            print("PASS: several connections in %.1f s" % (time.monotonic() - started))
        except Failed as failure:
            failures.append("several connections: %s" % failure)
            print("FAIL: several connections: %s" % failure, file=sys.stderr)
    finally:
        if failures and xvfb_log is not None:
            xvfb_log.seek(0)
            print("Xvfb said:\n" + xvfb_log.read(), file=sys.stderr)
        for release in Downloads.halfway.values():
            release.set()
        if server is not None:
            server.shutdown()
            server.server_close()
        for helper in reversed(helpers):
            try:
                os.killpg(helper.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                helper.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(helper.pid, signal.SIGKILL)
                helper.wait()
        reap_orphans()
        if xvfb_log is not None:
            xvfb_log.close()
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
