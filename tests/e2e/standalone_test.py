#!/usr/bin/python3
"""The standalone app as a new user meets it.

Starts a private Xvfb display and a private JACK server (dummy backend), runs the built
Chordwell app with a temporary HOME and XDG_CONFIG_HOME, and checks: the window titled
"Chordwell" appears, the app's ports show on the JACK server, a second launch by the
same user opens no second window but brings the first one forward while another user's
copy starts, closing the window through the window manager's WM_DELETE_WINDOW writes
the settings file, damaged settings (kept as Chordwell.settings.bad) and damaged saved
states still give a clean start, a saved audio setup naming no device still gives
sound, and --help, --version and a missing display are answered on the terminal.

Usage: standalone_test.py PATH_TO_STANDALONE_BINARY
"""

import os
import pwd
import shutil
import struct
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from Xlib import X, error as xerror

from juce_state import juce_base64_decode, state_block
from servers import SCREEN_H, SCREEN_W, DisplayAndJackTestCase, wait_until

APP = None
WINDOW_TITLE = "Chordwell"


def read_settings(path):
    """The key/value pairs of a JUCE XML properties file (a value held as XML is given as
    its element)."""
    root = ET.parse(path).getroot()
    return {v.get("name"): (v.get("val") if v.get("val") is not None else next(iter(v), None))
            for v in root.iter("VALUE")}


def saved_parameters(settings):
    """The parameter values in the "filterState" of the settings."""
    block = juce_base64_decode(settings["filterState"])
    length = struct.unpack("<I", block[4:8])[0]
    root = ET.fromstring(block[8:8 + length].decode())
    return {p.get("id"): float(p.get("value")) for p in root.iter("PARAM") if p.get("value") is not None}


class StandaloneAppTest(DisplayAndJackTestCase):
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

    def app_env(self, home=None, display=True):
        home = home or self.home
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), **self.jack.env())
        env.pop("XDG_RUNTIME_DIR", None)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = self.display.name
        # Under AddressSanitizer, libX11's locale caches show as leaks at every quit (JUCE
        # unloads the library); leak checking is off for the app's process only.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        return env

    def launch(self, args=(), home=None, as_user=None, display=True):
        env = self.app_env(home, display)
        command = [APP, *args]
        if as_user is not None:
            command = ["setpriv", f"--reuid={as_user}", f"--regid={as_user}", "--clear-groups", "--", *command]
        log_path = os.path.join(self.home, f"app-{len(self.apps)}.log")
        with open(log_path, "wb") as log:
            app = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        app.log_path = log_path
        self.apps.append(app)
        return app

    def output_of(self, app):
        with open(app.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def wait_for_window(self, app):
        """The app's viewable window; fails at once, with its exit code and output, if the
        app ends first."""
        def found():
            if app.poll() is not None:
                return "exited"
            return next((w for w in self.display.windows_titled(WINDOW_TITLE)
                         if self.display.viewable(w) and self.display.window_pid(w) in (app.pid, None)), None)

        window = wait_until(found, 30)
        if window == "exited" or window is None:
            self.fail(f"no window titled {WINDOW_TITLE!r}: the app "
                      + (f"exited with code {app.poll()}" if app.poll() is not None else "is still without one")
                      + f"; its output:\n{self.output_of(app)[-3000:]}")
        return window

    def run_to_end(self, args=(), display=True):
        """Runs the app to its end; returns the exit code, standard output and standard error."""
        result = subprocess.run([APP, *args], env=self.app_env(display=display), capture_output=True, text=True,
                                timeout=60)
        return result.returncode, result.stdout, result.stderr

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
            self.assertEqual(code, 0, log.read().decode(errors="replace")[-30000:])

    def write_settings(self, values, raw=None):
        """A settings file with the values (as attributes) and raw (as XML elements)."""
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        body = "".join(f'  <VALUE name="{k}" val="{v}"/>\n' for k, v in values.items())
        body += "".join(f'  <VALUE name="{k}">{v}</VALUE>\n' for k, v in (raw or {}).items())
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

        # A second launch by the same user finds the running instance, brings its window
        # forward (it takes the keyboard focus) and leaves without a window of its own.
        self.display.connection.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        self.display.connection.sync()
        self.assertNotEqual(self.display.focused_top_level(), window)
        second = self.launch()
        try:
            self.assertEqual(second.wait(20), 0)
        except subprocess.TimeoutExpired:
            self.fail("the second instance kept running")
        self.assertIn("already running", self.output_of(second))
        self.assertEqual(len([w for w in self.display.windows_titled(WINDOW_TITLE) if self.display.viewable(w)]), 1)
        self.assertIsNone(app.poll(), "the first instance must keep running")
        self.assertTrue(wait_until(lambda: self.display.focused_top_level() == window, 10),
                        "the running window was not brought forward")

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

    def test_damaged_settings_start_with_defaults_and_are_kept_as_a_bad_copy(self):
        deep = "<DEVICESETUP>" * 50000 + "</DEVICESETUP>" * 50000
        cases = {
            "not XML": "this is not XML <<<\x00\x01",
            "nested 50,000 deep": '<?xml version="1.0"?>\n<PROPERTIES><VALUE name="audioSetup">' + deep
                                  + "</VALUE></PROPERTIES>\n",
            "filterState that does not decode": {"filterState": "@@@ not base64 @@@", "shouldMuteInput": 0},
            "filterState nested 50,000 deep": {"filterState": state_block("<Parameters>" + "<PARAM>" * 50000
                                                                          + "</PARAM>" * 50000 + "</Parameters>")},
            "windowX of -100": {"windowX": -100, "windowY": 300},
        }
        bad_copy = self.settings_file + ".bad"
        for label, content in cases.items():
            with self.subTest(label):
                if isinstance(content, str):
                    os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
                    with open(self.settings_file, "w") as f:
                        f.write(content)
                else:
                    self.write_settings(content)

                app = self.launch()
                window = self.wait_for_window(app)
                x, y, w, h = self.display.geometry(window)
                if label == "windowX of -100":
                    self.assertLessEqual(abs(x - (SCREEN_W - w) // 2), 8, "-100 stands for no saved position")
                self.close_and_wait(app, window)

                settings = read_settings(self.settings_file)
                self.assertEqual(settings.get("shouldMuteInput"), "0")
                self.assertIn("filterState", settings)
                if isinstance(content, str):
                    with open(bad_copy) as f:
                        self.assertEqual(f.read(), content, "the damaged file is kept beside the new one")
                    os.remove(bad_copy)
                else:
                    self.assertFalse(os.path.exists(bad_copy), "a file that parses is not set aside")
                os.remove(self.settings_file)

    def test_a_saved_state_with_nan_values_starts_and_quits_with_their_defaults(self):
        params = "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in
                         (("DRYWET", "nan"), ("INPUT_GAIN", "nan"), ("OUTPUT_GAIN", "-inf"), ("INTERVAL_A", "7")))
        self.write_settings({"filterState": state_block(f"<Parameters>{params}</Parameters>"), "shouldMuteInput": 0})

        app = self.launch()
        window = self.wait_for_window(app)
        self.close_and_wait(app, window)

        values = saved_parameters(read_settings(self.settings_file))
        self.assertEqual(values["DRYWET"], 50.0, "the app's own start value")
        self.assertEqual(values["INPUT_GAIN"], 0.0)
        self.assertEqual(values["OUTPUT_GAIN"], 0.0)
        self.assertEqual(values["INTERVAL_A"], 7.0, "the rest is restored")

    def test_a_saved_audio_setup_that_opens_no_output_falls_back_to_the_default_device(self):
        for device_type in ("JACK", "NoSuchType"):
            with self.subTest(device_type):
                setup = (f'<DEVICESETUP deviceType="{device_type}" audioOutputDeviceName="" '
                         f'audioInputDeviceName=""/>')
                self.write_settings({"shouldMuteInput": 0}, raw={"audioSetup": setup})

                app = self.launch()
                window = self.wait_for_window(app)
                ports = wait_until(lambda: [p for p in self.jack.ports() if p.startswith("Chordwell:out")], 20)
                self.assertIn("Chordwell:out_1", ports or [], "the app has sound on the default device")
                self.close_and_wait(app, window)

                saved = read_settings(self.settings_file).get("audioSetup")
                self.assertFalse(saved is not None and not isinstance(saved, str)
                                 and saved.get("audioOutputDeviceName") == "",
                                 "the silent setup is not saved back")
                os.remove(self.settings_file)

    def test_a_fifo_where_the_mapping_file_belongs_does_not_stop_the_start(self):
        folder = os.path.join(self.config, "Tuvo")
        os.makedirs(folder)
        os.mkfifo(os.path.join(folder, "midi_mappings.tuvomap"))
        app = self.launch()
        window = self.wait_for_window(app)
        self.close_and_wait(app, window)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to start the app as a second user")
    def test_another_users_running_copy_does_not_stop_this_one(self):
        mine = self.launch()
        my_window = self.wait_for_window(mine)

        nobody = pwd.getpwnam("nobody").pw_uid
        other_home = tempfile.mkdtemp(prefix="chordwell-e2e-other-")
        # libjack keeps a folder of its own for each user that opens a client.
        jack_folder = f"/dev/shm/jack_db-{nobody}"
        jack_folder_was_there = os.path.exists(jack_folder)
        try:
            os.chmod(other_home, 0o755)
            os.chown(other_home, nobody, -1)
            theirs = self.launch(home=other_home, as_user=nobody)
            their_window = self.wait_for_window(theirs)
            self.assertNotEqual(their_window, my_window)
            theirs.kill()
            theirs.wait()
        finally:
            shutil.rmtree(other_home, ignore_errors=True)
            if not jack_folder_was_there:
                shutil.rmtree(jack_folder, ignore_errors=True)
        self.close_and_wait(mine, my_window)

    def test_help_version_and_no_display_are_answered_on_the_terminal(self):
        code, out, err = self.run_to_end(["--help"])
        self.assertEqual(code, 0, err)
        # The usage names the program as it was started ("chordwell" when installed).
        self.assertTrue(out.startswith("Usage: " + os.path.basename(APP) + " [--help | --version]"), out)
        self.assertIn("Chordwell:midi_in", out)
        self.assertIn("CC 11, 12, 13 and 14", out)

        code, out, err = self.run_to_end(["--version"])
        self.assertEqual((code, out.strip()), (0, "Chordwell 1.4.1"))

        code, out, err = self.run_to_end(["--frobnicate"])
        self.assertEqual(code, 2)
        self.assertIn("unknown option --frobnicate", err)

        for label, display in (("no DISPLAY", None), ("a display nobody serves", ":999")):
            with self.subTest(label):
                env = self.app_env(display=False)
                if display:
                    env["DISPLAY"] = display
                result = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=60)
                lines = [line for line in result.stderr.splitlines() if line.startswith("Chordwell:")]
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn("cannot open the display", lines[0])

        self.assertEqual([w for w in self.display.windows_titled(WINDOW_TITLE) if self.display.viewable(w)], [],
                         "none of these opens a window")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    APP = os.path.abspath(sys.argv.pop(1))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main(verbosity=2)
