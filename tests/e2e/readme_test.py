#!/usr/bin/python3
"""The README's commands for a build, run exactly as the README writes them.

Each command is read from the README (a test fails when the README no longer shows it)
and run by bash from a project folder whose build/ leads to this build's plug-ins, with a
temporary HOME, on a private JACK server (and Xvfb display):

- console jalv from the build, with -n, then the README's preset line typed at its
  prompt: the major triad is heard;
- jalv.gtk3 from the build while a JACK client named "Chordwell" runs (as the app's
  does): its window opens and its ports carry the name given with -n;
- Ardour without a sound card: the README's config file, then its ardour7-lua command
  bounces the tone through Chordwell and reports the latency;
- the first chordwell-render example on a guitar.wav: harmony.wav holds the triad.

(The installed package's commands are run by the package test.)

Usage: readme_test.py README LV2_FOLDER CHORDWELL_RENDER ARDOUR_SESSION_SCRIPT
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

import jack
import numpy as np

from jack_session import tone_amplitude
from readme_commands import readme_blocks, readme_command, run_console_jalv
from servers import DisplayAndJackTestCase, wait_until

README = LV2_FOLDER = RENDER = ARDOUR_SCRIPT = None
RATE = 48000
TONE = 220.0
BUILD_LV2 = "build/app/Chordwell_artefacts/Release/LV2"


def write_tone_wav(path, seconds=2.0):
    samples = (0.3 * np.sin(2 * np.pi * TONE * np.arange(int(seconds * RATE)) / RATE) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def read_wav_24(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 3 and w.getnchannels() == 1
        raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    values = raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)
    return np.where(values >= 1 << 23, values - (1 << 24), values) / float(1 << 23)


class ReadmeBuildCommandsTest(DisplayAndJackTestCase):
    jack_prefix = "chordwell_readme"

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="chordwell-readme-")
        # The project folder as the README's reader has it: build/ holds the plug-ins.
        self.project = os.path.join(self.home, "chordwell")
        os.makedirs(os.path.join(self.project, os.path.dirname(BUILD_LV2)))
        os.symlink(LV2_FOLDER, os.path.join(self.project, BUILD_LV2))
        os.makedirs(os.path.join(self.project, "tests", "e2e"))
        os.symlink(ARDOUR_SCRIPT, os.path.join(self.project, "tests", "e2e", "ardour_session.lua"))
        bin_folder = os.path.join(self.home, "bin")
        os.makedirs(bin_folder)
        os.symlink(RENDER, os.path.join(bin_folder, "chordwell-render"))
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        PATH=bin_folder + os.pathsep + os.environ["PATH"], **self.jack.env())
        for name in ("DISPLAY", "LV2_PATH", "VST3_PATH", "XDG_RUNTIME_DIR"):
            self.env.pop(name, None)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def test_console_jalv_from_a_build_plays_the_readme_preset(self):
        command = readme_command(README, r"^LV2_PATH=\$PWD/build/\S+ jalv -n ")
        preset = readme_command(README, r"^preset urn:")
        heard = run_console_jalv(command, self.env, self.project, self.jack, "Chordwell-jalv", preset)
        # "Major triad": Dry/Wet 50 with "Hear me" on, so the instrument at full level.
        self.assertAlmostEqual(heard["dry"], 0.3, delta=0.03, msg=heard)
        self.assertGreater(heard["third"], 0.03, heard)
        self.assertGreater(heard["fifth"], 0.03, heard)

    def test_jalv_gtk3_from_a_build_keeps_its_own_name_beside_the_app(self):
        command = readme_command(README, r"^LV2_PATH=\$PWD/build/\S+ jalv\.gtk3 -n ")
        env = dict(self.env, DISPLAY=self.display.name)
        app_like = jack.Client("Chordwell", no_start_server=True, servername=self.jack.name)
        app_like.inports.register("in_1")
        app_like.activate()
        host = subprocess.Popen(["/bin/bash", "-c", command], cwd=self.project, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            window = wait_until(lambda: next((w for w in self.display.windows_titled("Chordwell")
                                              if self.display.viewable(w)), None), 30)
            self.assertIsNotNone(window, f"jalv.gtk3 showed no window (exit code {host.poll()})")
            self.assertTrue(wait_until(lambda: "Chordwell-jalv:audio_in_1" in self.jack.ports(), 10),
                            self.jack.ports())
            self.assertNotIn("Chordwell:audio_in_1", self.jack.ports())
        finally:
            os.killpg(host.pid, 15)
            try:
                host.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(host.pid, 9)
                host.wait()
            app_like.deactivate()
            app_like.close()

    def test_ardour_without_a_sound_card_as_the_readme_says(self):
        config = next(text for language, text in readme_blocks(README) if language == "xml" and "hide-dummy-backend" in text)
        os.makedirs(os.path.join(self.home, ".config", "ardour7"))
        with open(os.path.join(self.home, ".config", "ardour7", "config"), "w") as f:
            f.write(config)
        command = readme_command(README, r"ardour7-lua tests/e2e/ardour_session\.lua$")
        env = dict(self.env, XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        for name in list(env):
            if name.startswith("JACK_"):
                del env[name]
        result = subprocess.run(["/bin/bash", "-c", command], cwd=self.project, env=env, capture_output=True, text=True,
                                timeout=300)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output[-3000:])
        self.assertIn("latency 960 960", output)
        bounced = [line.split()[1:3] for line in output.splitlines() if line.startswith("bounced ")]
        self.assertEqual([name for name, _ in bounced], ["tone", "dry", "wet"], output[-3000:])
        for _, path in bounced:
            self.assertTrue(path.startswith(os.path.join(self.home, "chordwell-session")), path)
            self.assertTrue(os.path.isfile(path), path)

    def test_the_first_render_example(self):
        command = readme_command(README, r"^chordwell-render guitar\.wav harmony\.wav ")
        work = os.path.join(self.home, "takes")
        os.makedirs(work)
        write_tone_wav(os.path.join(work, "guitar.wav"))
        result = subprocess.run(["/bin/bash", "-c", command], cwd=work, env=self.env, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        harmony = read_wav_24(os.path.join(work, "harmony.wav"))[RATE // 2:]
        self.assertAlmostEqual(tone_amplitude(harmony, TONE, RATE), 0.3, delta=0.03)
        for semitones in (4, 7):
            self.assertGreater(tone_amplitude(harmony, TONE * 2 ** (semitones / 12), RATE), 0.03, semitones)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    README, LV2_FOLDER, RENDER, ARDOUR_SCRIPT = (os.path.abspath(a) for a in sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main(verbosity=2)
