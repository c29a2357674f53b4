#!/usr/bin/python3
"""The standalone app as a new user meets it.

Starts a private Xvfb display and a private JACK server (dummy backend), runs the built
Chordwell app with a temporary HOME and XDG_CONFIG_HOME, and checks: the window titled
"Chordwell" appears, the app's ports show on the JACK server, a second launch opens no
second window, closing the window through the window manager's WM_DELETE_WINDOW writes
the settings file, and damaged settings still give a clean start.

Usage: standalone_test.py PATH_TO_STANDALONE_BINARY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

APP = None
WINDOW_TITLE = "Chordwell"
SCREEN_W, SCREEN_H = 1280, 1024


def wait_until(predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


class PrivateDisplay:
    """An Xvfb server on a display number no other run uses."""

    def __init__(self):
        self.process = None
        self.number = None
        self.connection = None

    def start(self):
        for number in range(200 + os.getpid() % 300, 1000):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            self.process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.number = number
            if wait_until(self._connect, 10):
                # JUCE looks the window-manager atoms up only if they already exist; a bare
                # Xvfb has none, so make them before any app connects (-noreset keeps them).
                for name in ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"):
                    self.connection.intern_atom(name)
                self.connection.sync()
                return
            self.stop()
        raise RuntimeError("could not start Xvfb")

    def _connect(self):
        if self.process.poll() is not None:
            return False
        try:
            self.connection = xdisplay.Display(f":{self.number}")
            return True
        except Exception:
            return False

    @property
    def name(self):
        return f":{self.number}"

    def windows_titled(self, title):
        """Top-level windows (and their children) whose WM_NAME is the title."""
        found = []
        root = self.connection.screen().root

        def walk(window):
            try:
                name = self.window_name(window)
                children = window.query_tree().children
            except xerror.XError:
                return
            if name == title:
                found.append(window)
            for child in children:
                walk(child)

        walk(root)
        return found

    def window_name(self, window):
        # JUCE writes the title as UTF8_STRING, which python-xlib's get_wm_name skips.
        for atom in (self.connection.intern_atom("_NET_WM_NAME"), Xatom.WM_NAME):
            prop = window.get_full_property(atom, X.AnyPropertyType)
            if prop is not None and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        return None

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def geometry(self, window):
        g = window.get_geometry()
        root_pos = window.translate_coords(self.connection.screen().root, 0, 0)
        return -root_pos.x, -root_pos.y, g.width, g.height

    def close_window(self, window):
        """What a window manager's close button sends."""
        protocols = self.connection.intern_atom("WM_PROTOCOLS")
        delete = self.connection.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.connection.flush()

    def stop(self):
        if self.connection is not None:
            try:
                self.connection.close()
            except Exception:
                pass
            self.connection = None
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None


class PrivateJack:
    """A jackd server with the dummy backend, under a name no other run uses."""

    def __init__(self):
        self.name = f"chordwell_e2e_{os.getpid()}"
        self.process = None

    def env(self):
        return {"JACK_DEFAULT_SERVER": self.name, "JACK_NO_START_SERVER": "1"}

    def start(self):
        env = dict(os.environ, **self.env())
        self.process = subprocess.Popen(
            ["jackd", "-n", self.name, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "128"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: "system:playback_1" in self.ports(), 15, 0.2):
            self.stop()
            raise RuntimeError("jackd did not come up")

    def ports(self):
        if self.process is None or self.process.poll() is not None:
            return []
        result = subprocess.run(["jack_lsp"], env=dict(os.environ, **self.env()),
                                capture_output=True, text=True, timeout=10)
        return result.stdout.split()

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
        shm = "/dev/shm"
        if os.path.isdir(shm):
            for entry in os.listdir(shm):
                if entry.startswith("jack_sem.") and self.name in entry:
                    try:
                        os.remove(os.path.join(shm, entry))
                    except OSError:
                        pass


def read_settings(path):
    """The key/value pairs of a JUCE XML properties file."""
    root = ET.parse(path).getroot()
    return {v.get("name"): v.get("val") for v in root.iter("VALUE")}


class StandaloneAppTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = PrivateDisplay()
        cls.jack = PrivateJack()
        try:
            cls.display.start()
            cls.jack.start()
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.jack.stop()
        cls.display.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="chordwell-e2e-")
        self.config = os.path.join(self.home, "config")
        self.settings_file = os.path.join(self.config, "Chordwell", "Chordwell.settings")
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            if app.poll() is None:
                app.kill()
                app.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def launch(self):
        env = dict(os.environ, DISPLAY=self.display.name, HOME=self.home, XDG_CONFIG_HOME=self.config,
                   **self.jack.env())
        env.pop("XDG_RUNTIME_DIR", None)
        log = open(os.path.join(self.home, f"app-{len(self.apps)}.log"), "wb")
        app = subprocess.Popen([APP], env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        app.log_path = log.name
        self.apps.append(app)
        return app

    def wait_for_window(self, app):
        window = wait_until(lambda: app.poll() is None and next(
            (w for w in self.display.windows_titled(WINDOW_TITLE) if self.display.viewable(w)), None), 30)
        self.assertIsNotNone(window, f"no window titled {WINDOW_TITLE!r} (app exit code {app.poll()})")
        return window

    def close_and_wait(self, app, window):
        # Like a user who clicks close again when nothing happens: a close sent while the
        # app is still starting up may pass unseen.
        deadline = time.monotonic() + 30
        code = None
        while code is None and time.monotonic() < deadline:
            try:
                self.display.close_window(window)
            except xerror.XError:
                pass
            try:
                code = app.wait(2)
            except subprocess.TimeoutExpired:
                code = None
        if code is None:
            app.kill()
            app.wait()
            self.fail("the app did not quit after WM_DELETE_WINDOW")
        with open(app.log_path, "rb") as log:
            self.assertEqual(code, 0, log.read().decode(errors="replace")[-2000:])

    def write_settings(self, values):
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        body = "".join(f'  <VALUE name="{k}" val="{v}"/>\n' for k, v in values.items())
        with open(self.settings_file, "w") as f:
            f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n{body}</PROPERTIES>\n')

    def test_first_run_opens_the_window_on_jack_and_quitting_saves_the_settings(self):
        app = self.launch()
        window = self.wait_for_window(app)

        ports = wait_until(lambda: [p for p in self.jack.ports() if p.startswith("Chordwell:")], 20)
        self.assertIn("Chordwell:in_1", ports)
        self.assertIn("Chordwell:out_1", ports)
        self.assertIn("Chordwell:out_2", ports)

        # Centred on the display when no position was saved.
        x, y, w, h = self.display.geometry(window)
        self.assertLessEqual(abs(x - (SCREEN_W - w) // 2), 8)
        self.assertLessEqual(abs(y - (SCREEN_H - h) // 2), 8)

        # A second launch finds the running instance and leaves without a window.
        second = self.launch()
        try:
            self.assertEqual(second.wait(20), 0)
        except subprocess.TimeoutExpired:
            self.fail("the second instance kept running")
        self.assertEqual(len([w for w in self.display.windows_titled(WINDOW_TITLE) if self.display.viewable(w)]), 1)
        self.assertIsNone(app.poll(), "the first instance must keep running")

        self.close_and_wait(app, window)

        settings = read_settings(self.settings_file)
        for key in ("shouldMuteInput", "filterState", "windowX", "windowY", "audioSetup"):
            self.assertIn(key, settings)
        self.assertEqual(settings["shouldMuteInput"], "0")
        self.assertEqual((int(settings["windowX"]), int(settings["windowY"])), (x, y))
        self.assertGreater(len(settings["filterState"]), 20)

    def test_a_saved_window_position_is_restored(self):
        self.write_settings({"windowX": 40, "windowY": 60, "shouldMuteInput": 0})
        app = self.launch()
        window = self.wait_for_window(app)
        x, y, _, _ = self.display.geometry(window)
        self.assertEqual((x, y), (40, 60))
        self.close_and_wait(app, window)

    def test_damaged_settings_start_with_defaults(self):
        cases = {
            "not XML": None,
            "filterState that does not decode": {"filterState": "@@@ not base64 @@@", "shouldMuteInput": 0},
            "windowX of -100": {"windowX": -100, "windowY": 300},
        }
        for label, values in cases.items():
            with self.subTest(label):
                if values is None:
                    os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
                    with open(self.settings_file, "w") as f:
                        f.write("this is not XML <<<\x00\x01")
                else:
                    self.write_settings(values)

                app = self.launch()
                window = self.wait_for_window(app)
                x, y, w, h = self.display.geometry(window)
                if label == "windowX of -100":
                    self.assertLessEqual(abs(x - (SCREEN_W - w) // 2), 8, "-100 stands for no saved position")
                self.close_and_wait(app, window)

                settings = read_settings(self.settings_file)
                self.assertEqual(settings.get("shouldMuteInput"), "0")
                self.assertIn("filterState", settings)
                os.remove(self.settings_file)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    APP = os.path.abspath(sys.argv.pop(1))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main(verbosity=2)
