#!/usr/bin/python3
"""The LV2 plug-in in a real host: console jalv on a private JACK server.

The host's HOME holds a shared mapping file that maps note 60 on channel 1 to a major
triad (voices A and B at +4 and +7). A tone goes in, note 60 is sent, the output is
recorded. The plug-in recalls the chord on the audio thread whether or not the host
restored a saved state; what is heard follows Dry/Wet, which a plug-in starts at 0 %
(the dry sound only), so the chord sounds once a saved state brings the mix up, or a
factory preset typed at jalv's console does. A saved state in Scale mode (C major) makes
the chord's third over the A played a minor one.

And with its own window: jalv.gtk3 on a private Xvfb display opens the plug-in's real
editor embedded in the host's window, on the plug-in path (no Rec button; "Setup"
beside the chips, and the setup guide open on a first run); a screenshot is saved.

Usage: lv2_host_test.py FOLDER_HOLDING_Chordwell.lv2 SCREENSHOT_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np

from jack_session import play_and_record, tone_amplitude
from juce_state import state_block
from servers import DisplayAndJackTestCase, PrivateJack, stop_process, wait_until

LV2_FOLDER = None
SHOTS = None
URI = "urn:tuvo:chordwell"
RATE = 48000
LATENCY = 960      # half of the 40 ms window at 48 kHz
NOTE_AT = 24000    # the note, 0.5 s into the tone
CC_AT = 72000      # CC 12 = 76 (voice B an octave up), 1.5 s into the tone
LENGTH = 3 * RATE
TONE = 220.0


def write_state(folder, xml):
    """A saved LV2 state for the plug-in, as jalv -l reads it."""
    os.makedirs(folder)
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                f"<state.ttl> a pset:Preset ; lv2:appliesTo <{URI}> ; rdfs:seeAlso <state.ttl> .\n")
    with open(os.path.join(folder, "state.ttl"), "w") as f:
        f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                f"<> a pset:Preset ; lv2:appliesTo <{URI}> ;\n"
                f"  state:state [ <{URI}:StateString> \"{state_block(xml)}\" ] .\n")


class Lv2HostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.jack = PrivateJack("chordwell_lv2")
        cls.jack.start()

    @classmethod
    def tearDownClass(cls):
        cls.jack.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="chordwell-lv2-")
        mappings = os.path.join(self.home, "config", "Tuvo")
        os.makedirs(mappings)
        with open(os.path.join(mappings, "midi_mappings.tuvomap"), "w") as f:
            f.write("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n")
        self.host = None

    def tearDown(self):
        if self.host is not None and self.host.poll() is None:
            stop_process(self.host, 10)
        shutil.rmtree(self.home, ignore_errors=True)

    def run_host(self, state_xml=None, typed=None):
        """Starts jalv (with a saved state when given; `typed` at its console prompt when
        given), plays the tone and the note, and returns the recorded output."""
        arguments = ["jalv", "-x", "-n", "dut"] + (["-i"] if typed is None else [])
        if state_xml is not None:
            state = os.path.join(self.home, "state")
            write_state(state, state_xml)
            arguments += ["-l", state]
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   LV2_PATH=LV2_FOLDER, **self.jack.env())
        # A plug-in built with a sanitizer needs its runtime loaded first into the host;
        # jalv never frees some of lilv's and serd's memory, so leak checking is off for
        # the host's process only.
        if os.environ.get("CHORDWELL_HOST_PRELOAD"):
            env["LD_PRELOAD"] = os.environ["CHORDWELL_HOST_PRELOAD"]
            env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        self.log = os.path.join(self.home, "jalv.log")
        with open(self.log, "wb") as log:
            self.host = subprocess.Popen(arguments + [URI], env=env, stdout=log, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL if typed is None else subprocess.PIPE)
        ports = ("dut:audio_in_1", "dut:audio_out_1", "dut:in")
        if not wait_until(lambda: self.host.poll() is None and all(p in self.jack.ports() for p in ports), 20, 0.2):
            with open(self.log, errors="replace") as f:
                self.fail(f"jalv did not come up (exit code {self.host.poll()}):\n{f.read()[-2000:]}")
        if typed is not None:
            self.host.stdin.write((typed + "\n").encode())
            self.host.stdin.flush()
            time.sleep(1.0)  # jalv applies it on its own loop

        t = np.arange(LENGTH) / RATE
        tone = (0.3 * np.sin(2 * np.pi * TONE * t)).astype("float32")
        [out] = play_and_record(self.jack.env(), tone, ["dut:audio_in_1"], ["dut:in"], ["dut:audio_out_1"],
                                [(NOTE_AT, bytes([0x90, 60, 100])), (CC_AT, bytes([0xB0, 12, 76]))])
        return out, tone

    def reported_latency(self):
        """The latency jalv read from the plug-in's latency port and gave JACK: the
        playback latency of the plug-in's output port, as (min, max) frames."""
        listing = subprocess.run(["jack_lsp", "-l", "dut:audio_out_1"], env=dict(os.environ, **self.jack.env()),
                                 capture_output=True, text=True, timeout=10).stdout
        for line in listing.splitlines():
            if "playback latency" in line:
                low, high = line.split("[")[1].split("]")[0].split()
                return int(low), int(high)
        return None

    def partials(self, out, start, end):
        segment = out[start:end]
        return {name: tone_amplitude(segment, TONE * 2 ** (semitones / 12), RATE)
                for name, semitones in (("dry", 0), ("third", 4), ("fifth", 7), ("octave", 12))}

    def test_the_shared_mapping_file_recalls_its_chord_at_the_mix_of_a_saved_state(self):
        out, tone = self.run_host('<Parameters><PARAM id="DRYWET" value="50"/></Parameters>')

        # The dry sound at the reported latency (plus the one period JACK adds).
        lags = [np.dot(out[12000:20000], tone[12000 - lag:20000 - lag]) for lag in range(0, 2048)]
        self.assertIn(int(np.argmax(lags)) - LATENCY, range(0, 1025), "the output lags the input by the latency")

        self.assertEqual(self.reported_latency(), (LATENCY, LATENCY), "the latency port after prepareToPlay at 48 kHz")

        before = self.partials(out, 4800, NOTE_AT)
        after = self.partials(out, NOTE_AT + 2 * LATENCY + 2048, CC_AT)
        self.assertLess(before["third"], 0.01)
        self.assertLess(before["fifth"], 0.01)
        # Dry/Wet 50 with "Hear me" off: the dry sound at cos 45 degrees, the two voices
        # sharing sin 45 degrees.
        self.assertAlmostEqual(after["dry"], 0.3 * 0.7071, delta=0.02)
        self.assertAlmostEqual(after["third"], 0.3 * 0.7071 / 2, delta=0.02)
        self.assertAlmostEqual(after["fifth"], 0.3 * 0.7071 / 2, delta=0.02)

        # CC 12 = 76 moves voice B from the fifth to the octave.
        steered = self.partials(out, CC_AT + 2 * LATENCY + 2048, LENGTH)
        self.assertAlmostEqual(steered["third"], 0.3 * 0.7071 / 2, delta=0.02)
        self.assertLess(steered["fifth"], 0.01)
        self.assertAlmostEqual(steered["octave"], 0.3 * 0.7071 / 2, delta=0.02)

    def test_a_saved_state_in_scale_mode_sings_the_chord_in_the_key(self):
        out, _ = self.run_host('<Parameters><PARAM id="DRYWET" value="50"/><PARAM id="HARMONY_MODE" value="1"/>'
                               '<PARAM id="KEY" value="0"/><PARAM id="SCALE" value="0"/></Parameters>')
        # Over A in C major the chord's +4 sings C (a minor third) and +7 sings E; CC 12 = 76
        # (+12) moves voice B to the octave, which every scale has.
        after = self.partials(out, NOTE_AT + 2 * LATENCY + 2048, CC_AT)
        minor_third = tone_amplitude(out[NOTE_AT + 2 * LATENCY + 2048:CC_AT], TONE * 2 ** (3 / 12), RATE)
        self.assertAlmostEqual(minor_third, 0.3 * 0.7071 / 2, delta=0.02)
        self.assertLess(after["third"], 0.01)
        self.assertAlmostEqual(after["fifth"], 0.3 * 0.7071 / 2, delta=0.02)
        steered = self.partials(out, CC_AT + 2 * LATENCY + 2048, LENGTH)
        self.assertAlmostEqual(steered["octave"], 0.3 * 0.7071 / 2, delta=0.02)

    def test_a_factory_preset_chosen_at_the_console_sets_the_voices_and_keeps_the_learned_chords(self):
        out, _ = self.run_host(typed=f"preset {URI}:preset4")  # "Octave up"

        # Dry/Wet 50 with "Hear me" on: the instrument at full level, the harmony at
        # sin 45 degrees.
        before = self.partials(out, 4800, NOTE_AT)
        self.assertAlmostEqual(before["dry"], 0.3, delta=0.02)
        self.assertAlmostEqual(before["octave"], 0.3 * 0.7071, delta=0.02)
        self.assertLess(before["third"], 0.01)

        # Note 60 still recalls the chord learned in the shared file.
        after = self.partials(out, NOTE_AT + 2 * LATENCY + 2048, CC_AT)
        self.assertLess(after["octave"], 0.01)
        self.assertAlmostEqual(after["third"], 0.3 * 0.7071 / 2, delta=0.02)
        self.assertAlmostEqual(after["fifth"], 0.3 * 0.7071 / 2, delta=0.02)
        with open(os.path.join(self.home, "config", "Tuvo", "midi_mappings.tuvomap")) as f:
            self.assertEqual(f.read(), "TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n")

    def test_a_saved_state_nested_60000_deep_is_ignored(self):
        out, _ = self.run_host("<Parameters>" + "<PARAM>" * 60000 + "</PARAM>" * 60000 + "</Parameters>")
        self.assertIsNone(self.host.poll(), "the host still runs")
        after = self.partials(out, NOTE_AT + 2 * LATENCY + 2048, CC_AT)
        self.assertAlmostEqual(after["dry"], 0.3, delta=0.02, msg="the plug-in plays, with its defaults")

    def test_without_a_saved_state_the_plug_in_starts_at_dry_wet_0_and_plays_the_dry_sound(self):
        out, _ = self.run_host()
        after = self.partials(out, NOTE_AT + 2 * LATENCY + 2048, CC_AT)
        self.assertAlmostEqual(after["dry"], 0.3, delta=0.02)
        self.assertLess(after["third"], 0.01)
        self.assertLess(after["fifth"], 0.01)


# jalv.gtk3 with a sanitizer's runtime preloaded never opens its window (GTK stalls
# while it starts); the editor's own tests run under the sanitizers instead.
@unittest.skipIf(os.environ.get("CHORDWELL_HOST_PRELOAD"), "GTK does not start under a preloaded sanitizer")
class Lv2EditorTest(DisplayAndJackTestCase):
    jack_prefix = "chordwell_lv2_ui"

    def test_jalv_gtk_shows_the_real_editor_on_the_plug_in_path(self):
        home = tempfile.mkdtemp(prefix="chordwell-lv2-ui-")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), LV2_PATH=LV2_FOLDER,
                   DISPLAY=self.display.name, **self.jack.env())
        log_path = os.path.join(home, "jalv.log")
        with open(log_path, "wb") as log:
            host = subprocess.Popen(["jalv.gtk3", "--no-menu", "--jack-name=dut", "--exact-jack-name", URI], env=env,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            window = wait_until(lambda: next((w for w in self.display.windows_titled("Chordwell")
                                              if self.display.viewable(w)), None), 30)
            if window is None:
                with open(log_path, errors="replace") as f:
                    self.fail(f"jalv.gtk3 showed no window for the plug-in (exit code {host.poll()}):\n"
                              f"{f.read()[-3000:]}")
            self.assertEqual(self.display.geometry(window)[2:], (720, 546), "the editor's fixed size")
            time.sleep(1.0)  # the first editor ticks: the setup guide opens

            os.makedirs(SHOTS, exist_ok=True)
            shot = os.path.join(SHOTS, "lv2-jalv-gtk3-editor.png")
            raw = subprocess.run(["import", "-display", self.display.name, "-window", hex(window.id), "-depth", "8",
                                  "rgb:-"], capture_output=True, check=True, timeout=20).stdout
            subprocess.run(["import", "-display", self.display.name, "-window", hex(window.id), shot],
                           check=True, timeout=20)
            image = np.frombuffer(raw, np.uint8).reshape(546, 720, 3)
            pixel = lambda x, y: tuple(int(c) for c in image[y, x])

            background, raised = (0x0c, 0x0b, 0x25), (0x13, 0x12, 0x2e)
            self.assertEqual(pixel(480, 37), background, "no Rec button in a plug-in")
            self.assertEqual(pixel(622, 109), background, "the narrow Setup button, not Audio & MIDI")
            self.assertNotEqual(pixel(664, 109), background, "the Setup button")
            self.assertEqual(pixel(187, 322), raised, "the setup guide opens on a first run")
        finally:
            stop_process(host, 10)
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SHOTS = os.path.abspath(sys.argv.pop(2))
    LV2_FOLDER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
