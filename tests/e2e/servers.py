"""Private servers for end-to-end tests: an Xvfb display and a JACK server (dummy
backend) under names no other run uses, always stopped afterwards."""

import os
import subprocess
import time
import unittest

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

SCREEN_W, SCREEN_H = 1280, 1024


def stop_process(process, timeout):
    """Asks the process to end, and ends it if it has not after `timeout` seconds."""
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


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
                for name in ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                             "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE"):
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

    def window_pid(self, window):
        prop = window.get_full_property(self.connection.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
        return prop.value[0] if prop is not None and len(prop.value) else None

    def focused_top_level(self):
        """The top-level window (a child of the root) that holds the keyboard focus."""
        focus = self.connection.get_input_focus().focus
        root = self.connection.screen().root
        while isinstance(focus, int) is False and focus is not None and focus != root:
            try:
                parent = focus.query_tree().parent
            except xerror.XError:
                return None
            if parent == root:
                return focus
            focus = parent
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
            stop_process(self.process, 5)
            self.process = None


class PrivateJack:
    """A jackd server with the dummy backend, under a name no other run uses."""

    def __init__(self, prefix="chordwell_e2e"):
        self.name = f"{prefix}_{os.getpid()}"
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

    def kill(self):
        """Ends the server at once (SIGKILL), as a crash would, leaving its clients to notice."""
        if self.process is not None:
            self.process.kill()
            self.process.wait(10)
            self.process = None
        self.stop()

    def stop(self):
        if self.process is not None:
            stop_process(self.process, 10)
            self.process = None
        shm = "/dev/shm"
        if os.path.isdir(shm):
            for entry in os.listdir(shm):
                if entry.startswith("jack_sem.") and self.name in entry:
                    try:
                        os.remove(os.path.join(shm, entry))
                    except OSError:
                        pass


class DisplayAndJackTestCase(unittest.TestCase):
    """Tests that share one private display and JACK server, started before the first
    test of the class and stopped after the last."""

    jack_prefix = "chordwell_e2e"

    @classmethod
    def setUpClass(cls):
        cls.display = PrivateDisplay()
        cls.jack = PrivateJack(cls.jack_prefix)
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
