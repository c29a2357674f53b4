#!/usr/bin/python3
"""The standalone app played as a player plays it: real clicks and key presses.

Starts a private Xvfb display and a private JACK server (dummy backend), puts nine
learned chords in the shared mapping file (the first: note 60 on channel 1, voice A +4,
voice B +7, voice C -12 but muted; then notes 61 to 68), runs the built app with a temporary HOME, and drives its window with
xdotool at the editor's layout positions:

- the first run opens the audio/MIDI panel; "Back" closes it;
- Keys turns musical typing on; the key A plays note 60, which recalls the chord: the
  recording of the app's JACK output holds the partials a major third and a fifth above
  the tone played into it, and none an octave below;
- clicking voice C's mute switch brings that voice in: the octave below appears;
- Rec, then Stop: the take in Music/Chordwell holds what the JACK output gave.

And when the JACK server dies under the app: the audio chip turns red (the device
stopped), Rec records nothing, and once a server of the same name is back the app is on
it again by itself and plays.

And over JACK MIDI: the app's JACK client has the ports it uses and a MIDI input
(Chordwell:midi_in, no unused in_2); a note sent there recalls the learned chord and CC 11
moves voice A, both heard at the output; Learn armed in the window learns a chord from
the port (the mapping file on disk gains it); switched off in the audio/MIDI panel, the
port's MIDI is ignored and the choice is saved.

And in Scale mode: the mode switch in the mix row clicked (C major), a sung melody, C D E
F G A B C, recalled chord A +4 and B +7: the recording holds, over each note, the third
and the fifth of the C major scale (minor thirds over D, E, A and B, where Intervals mode
would sing major ones; a diminished fifth over B), and while an A3 is sung the audio chip
names it ("Input present · A3").

And the panels, in a second run:

- the first run's audio/MIDI panel works the JACK device: choosing the second input
  channel in its INPUT box is applied and saved in the app's settings;
- "Maps" opens the mappings panel with the nine learned chords; scrolled to the end, the
  last row's X (right above the status bar's Reset) deletes that chord alone from the
  mapping file on disk; "Back" closes the panel, and so does Escape;
- Reset asks before it deletes every chord: Escape keeps them, Delete clears the file.

A picture of the window in each state is saved in the folder given, for review.

Usage: player_test.py PATH_TO_STANDALONE_BINARY SCREENSHOT_FOLDER
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import xml.etree.ElementTree as ET

import numpy as np

from jack_session import LoopPlayer, play_and_record, tone_amplitude
from servers import DisplayAndJackTestCase, wait_until

APP = None
SHOTS = None
RATE = 48000
LATENCY = 960
TONE = 220.0
THIRD, FIFTH, OCTAVE_DOWN = TONE * 2 ** (4 / 12), TONE * 2 ** (7 / 12), TONE / 2
NOTE_AT, CC_AT = RATE // 2, 3 * RATE // 2  # when the JACK MIDI test sends its note and CC

# Centres of the controls, in the editor's coordinates (720 x 546).
SETUP_BUTTON = (596 + 52, 84 + 25)
KEYS_BUTTON = (442 + 28, 401 + 13)
REC_BUTTON = (476 + 48, 24 + 13)
MUTE_C = (366 + 44 + 36, 336 + 12)
MAPS_BUTTON = (578 + 26, 401 + 13)
LEARN_BUTTON = (504 + 34, 401 + 13)
AUDIO_CHIP_MARKER = (212 + 16, 84 + 25)  # the AUDIO ENGINE chip's dot
RESET_BUTTON = (636 + 29, 401 + 13)
PANEL = (20, 148)  # the panels' top-left corner
AUDIO_DONE = (PANEL[0] + 584 + 40, PANEL[1] + 14 + 14)
INPUT_CHANNEL_BOX = (PANEL[0] + 108 + 152, PANEL[1] + 90 + 14)
ROWS = (PANEL[0] + 14 + 300, PANEL[1] + 54 + 80)  # inside the list of rows
# The first MIDI input's switch in the audio/MIDI panel (no ALSA inputs exist here: the
# app's JACK port is the first).
JACK_MIDI_SWITCH = (PANEL[0] + 452 + 102, PANEL[1] + 84 + 12)
# Scrolled to the end, the last of nine rows (36 apart, in a list 174 high) starts 138
# below the list's top; its X is 606 from the row's left, 5 from its top, 26 x 22.
LAST_ROW_DELETE = (PANEL[0] + 14 + 606 + 13, PANEL[1] + 54 + 138 + 5 + 11)
PROMPT_DELETE = (420 + 48, 292 + 14)  # the confirmation's Delete, centred in the window

# Where a pixel tells what is shown: between cards A and B, near their bottom (the
# window's background), or inside an open panel (its raised fill); the first mapping
# row's fill; the Keys button's fill, dimmed while a confirmation asks.
HARMONY_MODE_BUTTON = (536 - 290 + 44, 448 + 10)  # INTERVALS / SCALE, left of Hear me
CHIP_NOTE = (297, 106, 340, 126)  # right of "Input present" in the audio chip: the note's place

PANEL_PROBE = (187, 380)
FIRST_ROW_PROBE = (PANEL[0] + 14 + 400, PANEL[1] + 54 + 28)
KEYS_FILL_PROBE = (442 + 5, 401 + 5)
BG, BG_RAISED, ROW_FILL, CARD = (0x0c, 0x0b, 0x25), (0x13, 0x12, 0x2e), (0x23, 0x22, 0x4a), (0x1b, 0x1a, 0x3e)
LIME, DANGER = (0xe3, 0xfc, 0x02), (0xe0, 0x52, 0x52)

FIRST_CHORD = "note 1 60 4 7 -12 0 0 0 1 1\n"
OTHER_CHORDS = "".join(f"note 1 {n} 3 7 0 0 0 0 1 1\n" for n in range(61, 69))


def sung(notes, seconds):
    """A sung "ah": each MIDI note in turn, its harmonics shaped by three vowel formants."""
    n = int(seconds * RATE)
    f0 = np.repeat([440.0 * 2 ** ((note - 69) / 12) for note in notes], n)
    phase = 2 * np.pi * np.cumsum(f0) / RATE
    out = np.zeros(len(f0))
    for k in range(1, 40):
        # Each harmonic's level from the formants at 700, 1220 and 2600 Hz (its own pitch
        # changes with the note; the level is taken at the note's harmonic frequency).
        hz = k * f0
        level = sum(1.0 / (1.0 + ((hz - fc) / bw) ** 2) for fc, bw in ((700, 130), (1220, 150), (2600, 200)))
        out += level * np.sin(k * phase) / k ** 0.5
    return (0.4 * out / np.abs(out).max()).astype("float32")


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_wav(path):
    """Channel 0 of a 24-bit PCM WAV file, as floats."""
    with wave.open(path, "rb") as w:
        channels, width, frames = w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = np.frombuffer(w.readframes(frames), dtype=np.uint8)
    assert width == 3, f"expected 24-bit samples, got {8 * width}-bit"
    triples = raw.reshape(-1, 3).astype(np.int32)
    values = triples[:, 0] | (triples[:, 1] << 8) | (triples[:, 2] << 16)
    values = np.where(values >= 1 << 23, values - (1 << 24), values)
    return (values.reshape(-1, channels)[:, 0] / float(1 << 23)).astype(np.float32)


class PlayerTest(DisplayAndJackTestCase):
    jack_prefix = "chordwell_player"

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="chordwell-player-")
        tuvo = os.path.join(self.home, "config", "Tuvo")
        os.makedirs(tuvo)
        with open(os.path.join(tuvo, "midi_mappings.tuvomap"), "w") as f:
            f.write("TUVOMAP v1\n" + FIRST_CHORD + OTHER_CHORDS)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   DISPLAY=self.display.name, **self.jack.env())
        env.pop("XDG_RUNTIME_DIR", None)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        self.env = env
        self.log = open(os.path.join(self.home, "app.log"), "wb")
        self.app = subprocess.Popen([APP], env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def tearDown(self):
        if self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    # -- driving the window ----------------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=10)

    def click(self, point):
        x, y = self.origin[0] + point[0], self.origin[1] + point[1]
        self.xdotool("mousemove", str(x), str(y), "sleep", "0.1", "click", "1")
        time.sleep(0.3)  # a few editor ticks

    def press_key(self, key):
        self.xdotool("keydown", key)
        time.sleep(0.2)
        self.xdotool("keyup", key)
        time.sleep(0.3)

    def find_window(self):
        self.window = wait_until(lambda: next((w for w in self.display.windows_titled("Chordwell")
                                               if self.display.viewable(w)), None), 30)
        self.assertIsNotNone(self.window, "the app's window did not appear")
        # The window is mapped first with JUCE's own frame, then fitted to the editor.
        wait_until(lambda: self.display.geometry(self.window)[2:] == (720, 546), 10)
        x, y, w, h = self.display.geometry(self.window)
        self.assertEqual((w, h), (720, 546))
        self.origin = (x, y)
        self.assertTrue(wait_until(lambda: "Chordwell:out_1" in self.jack.ports(), 15))
        time.sleep(0.5)

    def pixel(self, point):
        """The colour of the window at a point, as (r, g, b)."""
        raw = subprocess.run(["import", "-display", self.display.name, "-window", hex(self.window.id), "-depth", "8",
                              "rgb:-"], env=self.env, capture_output=True, check=True, timeout=20).stdout
        image = np.frombuffer(raw, np.uint8).reshape(546, 720, 3)
        return tuple(int(c) for c in image[point[1], point[0]])

    def assert_shows(self, point, colour, message=None):
        """Waits (up to 5 s, as a player would look again) until the window shows the
        colour at the point."""
        seen = wait_until(lambda: self.pixel(point) == colour, 5, 0.1)
        if not seen:
            self.screenshot("failed-check", with_menus=True)
        self.assertTrue(seen, f"{message or ''}: {self.pixel(point)} at {point}, not {colour}")

    def scroll_down(self, point, notches):
        x, y = self.origin[0] + point[0], self.origin[1] + point[1]
        self.xdotool("mousemove", str(x), str(y), "sleep", "0.1", "click", "--repeat", str(notches), "--delay", "60", "5")
        time.sleep(0.3)

    def press(self, *keys):
        self.xdotool("key", "--delay", "150", *keys)
        time.sleep(0.4)

    def screenshot(self, name, with_menus=False):
        """Saves a picture of the window; with its pop-up menus (windows of their own),
        a picture of the screen where the window is."""
        os.makedirs(SHOTS, exist_ok=True)
        source = ["-window", hex(self.window.id)]
        if with_menus:
            source = ["-window", "root", "-crop", f"720x546+{self.origin[0]}+{self.origin[1]}"]
        subprocess.run(["import", "-display", self.display.name, *source, os.path.join(SHOTS, f"{name}.png")],
                       env=self.env, check=True, timeout=20)

    # -- listening ---------------------------------------------------------------------
    def record(self, seconds=1.5):
        """Plays the tone into the app and records its left output."""
        n = int(seconds * RATE)
        tone = (0.4 * np.sin(2 * np.pi * TONE * np.arange(n) / RATE)).astype("float32")
        out, = play_and_record(self.jack.env(), tone, ["Chordwell:in_1"], [], ["Chordwell:out_1"], [])
        return out

    @staticmethod
    def partials(samples):
        """The amplitudes of the third, the fifth and the octave below, in the steady part."""
        steady = samples[LATENCY + 4800:]
        return {name: tone_amplitude(steady, f, RATE)
                for name, f in (("third", THIRD), ("fifth", FIFTH), ("octave_down", OCTAVE_DOWN))}

    def assert_heard(self, partials, expected):
        for name, present in expected.items():
            if present:
                self.assertGreater(partials[name], 0.02, f"{name} missing: {partials}")
            else:
                self.assertLess(partials[name], 0.005, f"{name} unexpected: {partials}")

    # -- the test ------------------------------------------------------------------------
    def test_keys_recall_a_learned_chord_a_mute_switch_brings_a_voice_in_and_rec_keeps_a_take(self):
        self.find_window()
        self.screenshot("1-first-run-audio-panel")

        self.click(SETUP_BUTTON)  # "Back" closes the first-run panel
        self.screenshot("2-idle")
        self.assert_heard(self.partials(self.record()), {"third": False, "fifth": False, "octave_down": False})

        self.click(KEYS_BUTTON)
        self.press_key("a")
        self.screenshot("3-keys-chord-recalled")
        self.assert_heard(self.partials(self.record()), {"third": True, "fifth": True, "octave_down": False})

        self.click(MUTE_C)
        self.screenshot("4-voice-c-in")
        heard = self.record()
        self.assert_heard(self.partials(heard), {"third": True, "fifth": True, "octave_down": True})

        self.click(REC_BUTTON)
        self.screenshot("5-recording")
        heard = self.record(2.0)
        self.click(REC_BUTTON)
        self.screenshot("6-take-saved")

        takes = glob.glob(os.path.join(self.home, "Music", "Chordwell", "Take *.wav"))
        self.assertEqual(len(takes), 1, f"takes: {takes}")
        take = read_wav(takes[0])
        # The tone's stretch in the take: where the take is loud.
        loud = np.flatnonzero(np.abs(take) > 0.05)
        self.assertGreater(len(loud), RATE, f"take of {len(take)} samples, peak {np.abs(take).max(initial=0):.3f}")
        section = take[loud[0]:loud[-1]]
        in_take, on_jack = self.partials(section), self.partials(heard)
        for name in in_take:
            self.assertAlmostEqual(in_take[name], on_jack[name], delta=0.15 * on_jack[name],
                                   msg=f"{name}: take {in_take}, JACK {on_jack}")

    def text_in(self, box):
        """How many pixels of light text the window shows in a box (x0, y0, x1, y1)."""
        raw = subprocess.run(["import", "-display", self.display.name, "-window", hex(self.window.id), "-depth", "8",
                              "rgb:-"], env=self.env, capture_output=True, check=True, timeout=20).stdout
        area = np.frombuffer(raw, np.uint8).reshape(546, 720, 3)[box[1]:box[3], box[0]:box[2]].astype(int)
        return int(np.sum(np.all(area > 150, axis=-1)))

    def test_scale_mode_follows_a_sung_melody_in_key_and_names_the_note_heard(self):
        self.find_window()
        self.click(SETUP_BUTTON)  # "Back" closes the first-run panel
        self.click(KEYS_BUTTON)
        self.press_key("a")  # the chord: A +4, B +7
        self.click(HARMONY_MODE_BUTTON)  # INTERVALS -> SCALE, in C major
        self.screenshot("scale-1-mode-on")

        melody = [60, 62, 64, 65, 67, 69, 71, 72]
        seconds = 0.5
        out, = play_and_record(self.jack.env(), sung(melody, seconds), ["Chordwell:in_1"], [], ["Chordwell:out_1"], [])
        third = [4, 3, 3, 4, 4, 3, 3, 4]  # the scale's third above each note
        fifth = [7, 7, 7, 7, 7, 7, 6, 7]
        n = int(seconds * RATE)
        for i, note in enumerate(melody):
            # The note's later part, at the output (20 ms later), once the voices follow it.
            part = out[i * n + LATENCY + int(0.15 * RATE):(i + 1) * n + LATENCY - 480]
            hz = 440.0 * 2 ** ((note - 69) / 12)
            amp = lambda semitones: tone_amplitude(part, hz * 2 ** (semitones / 12), RATE)
            # Each voice shares the harmony level (Hear me on, 50 %: a third of the dry's
            # level each, about): its fundamental beside the dry's.
            dry = amp(0)
            heard = {s: round(amp(s) / dry, 3) for s in (3, 4, 6, 7)}
            self.assertGreater(heard[third[i]], 0.15, f"note {note}: no third {third[i]} above: {heard}")
            self.assertGreater(heard[fifth[i]], 0.15, f"note {note}: no fifth {fifth[i]} above: {heard}")
            for wrong in {3, 4} - {third[i]}:
                self.assertLess(heard[wrong], heard[third[i]] / 5, f"note {note}: a third of {wrong} semitones: {heard}")
            if fifth[i] != 7:
                self.assertLess(heard[7], heard[fifth[i]] / 5, f"note {note}: a perfect fifth: {heard}")

        # The note on screen while it is sung, gone soon after.
        with LoopPlayer(self.jack.env(), sung([57], 1.0), ["Chordwell:in_1"]):
            shown = wait_until(lambda: self.text_in(CHIP_NOTE) > 20, 5)
            self.screenshot("scale-2-note-shown")
            self.assertTrue(shown, "no note in the audio chip")
        self.assertTrue(wait_until(lambda: self.text_in(CHIP_NOTE) == 0, 5), "the note stays in the chip")

    def test_a_jack_server_that_dies_is_shown_records_nothing_and_is_rejoined_when_back(self):
        self.find_window()
        self.click(SETUP_BUTTON)  # "Back" closes the first-run panel
        self.click(KEYS_BUTTON)
        self.press_key("a")       # the learned triad: something to hear
        # Input present while the tone plays (once it ends, the chip says so a moment later:
        # a busy machine may take that long to look).
        tone = (0.4 * np.sin(2 * np.pi * TONE * np.arange(RATE) / RATE)).astype("float32")
        with LoopPlayer(self.jack.env(), tone, ["Chordwell:in_1"]):
            self.assert_shows(AUDIO_CHIP_MARKER, LIME, "the engine should be running")

        try:
            self.jack.kill()
            self.assert_shows(AUDIO_CHIP_MARKER, DANGER, "the stopped device is not shown")
            self.screenshot("jack-died")

            self.click(REC_BUTTON)
            time.sleep(0.5)
            self.assertEqual(glob.glob(os.path.join(self.home, "Music", "Chordwell", "*.wav")), [],
                             "a take was made without a device")
        finally:
            self.jack.start()

        # The app finds the server again by itself and plays through it.
        self.assertTrue(wait_until(lambda: "Chordwell:out_1" in self.jack.ports(), 15),
                        f"the app did not come back to JACK: {self.jack.ports()}")
        time.sleep(0.5)
        self.assert_heard(self.partials(self.record()), {"third": True, "fifth": True})
        self.assert_shows(AUDIO_CHIP_MARKER, LIME, "the running engine is not shown again")
        self.screenshot("jack-back")

    def test_jack_midi_recalls_steers_learns_and_can_be_switched_off(self):
        self.find_window()
        mapping_file = os.path.join(self.home, "config", "Tuvo", "midi_mappings.tuvomap")
        ports = sorted(p for p in self.jack.ports() if p.startswith("Chordwell:"))
        self.assertEqual(ports, ["Chordwell:in_1", "Chordwell:midi_in", "Chordwell:out_1", "Chordwell:out_2"])
        self.click(SETUP_BUTTON)  # "Back" closes the first-run panel

        def heard(out, start, end):
            segment = out[start:end]
            return {name: tone_amplitude(segment, TONE * 2 ** (semitones / 12), RATE)
                    for name, semitones in (("third", 4), ("fifth", 7), ("octave", 12))}

        def play(events, seconds):
            n = int(seconds * RATE)
            tone = (0.4 * np.sin(2 * np.pi * TONE * np.arange(n) / RATE)).astype("float32")
            out, = play_and_record(self.jack.env(), tone, ["Chordwell:in_1"], ["Chordwell:midi_in"],
                                   ["Chordwell:out_1"], events)
            return out

        # Note 60 recalls the learned triad; CC 11 = 76 then moves voice A to the octave.
        out = play([(NOTE_AT, bytes([0x90, 60, 100])), (CC_AT, bytes([0xB0, 11, 76]))], 2.5)
        self.screenshot("jack-midi-steered")
        before = heard(out, LATENCY + 2400, NOTE_AT)
        chord = heard(out, NOTE_AT + LATENCY + 4800, CC_AT)
        moved = heard(out, CC_AT + LATENCY + 4800, len(out))
        self.assertTrue(all(v < 0.005 for v in before.values()), f"harmony before the note: {before}")
        self.assertGreater(chord["third"], 0.02, chord)
        self.assertGreater(chord["fifth"], 0.02, chord)
        self.assertLess(chord["octave"], 0.005, chord)
        self.assertLess(moved["third"], 0.005, moved)
        self.assertGreater(moved["octave"], 0.02, moved)
        self.assertGreater(moved["fifth"], 0.02, moved)

        # Learn, armed in the window, takes the next note from the port: note 70 recalls
        # the voices as they are now (A an octave up, B a fifth, C and D muted).
        self.click(LEARN_BUTTON)
        play([(100, bytes([0x90, 70, 90]))], 0.3)
        learned = "note 1 70 12 7 -12 0 0 0 1 1\n"
        self.assertTrue(wait_until(lambda: learned in read_text(mapping_file), 5),
                        f"the mapping file holds: {read_text(mapping_file)!r}")
        self.screenshot("jack-midi-learned")

        # Switched off in the audio/MIDI panel, the port's CC 11 moves nothing.
        self.click(SETUP_BUTTON)
        self.assert_shows(PANEL_PROBE, BG_RAISED, "Audio & MIDI did not open")
        self.click(JACK_MIDI_SWITCH)
        self.screenshot("panel-audio-midi-jack-midi-off")
        self.click(AUDIO_DONE)
        out = play([(100, bytes([0xB0, 11, 68]))], 1.5)
        still = heard(out, LATENCY + 4800, len(out))
        self.assertGreater(still["octave"], 0.02, f"voice A moved: {still}")
        self.assertLess(still["third"], 0.005, f"voice A moved: {still}")

        self.display.close_window(self.window)
        self.assertEqual(self.app.wait(30), 0)
        settings = ET.parse(os.path.join(self.home, "config", "Chordwell", "Chordwell.settings")).getroot()
        switch = next((v.get("val") for v in settings.iter("VALUE") if v.get("name") == "jackMidiInput"), None)
        self.assertEqual(switch, "0", "the switch is remembered")

    def test_panels_first_run_settings_then_maps_delete_back_and_escape(self):
        self.find_window()
        mapping_file = os.path.join(self.home, "config", "Tuvo", "midi_mappings.tuvomap")

        # The first run opened the audio/MIDI panel on the JACK device.
        self.assert_shows(PANEL_PROBE, BG_RAISED, "the audio/MIDI panel is not open")
        self.screenshot("panel-audio-midi-first-run")
        self.click(INPUT_CHANNEL_BOX)
        self.screenshot("panel-audio-midi-input-menu", with_menus=True)
        self.press("Down", "Return")
        # The device restarts with the new input (JACK's client closes and opens again on
        # the message thread): let it settle before the picture.
        time.sleep(1.5)
        self.screenshot("panel-audio-midi-second-input")
        self.click(AUDIO_DONE)
        self.assert_shows(PANEL_PROBE, BG, "Done did not close the audio/MIDI panel")

        # Maps: the learned chords are listed. Scrolled to the end, the last row's X sits
        # right above the status bar's Reset: it deletes that chord alone, on disk.
        self.click(MAPS_BUTTON)
        self.assert_shows(PANEL_PROBE, BG_RAISED, "Maps did not open the mappings panel")
        self.assert_shows(FIRST_ROW_PROBE, ROW_FILL, "the learned chords have no rows")
        self.scroll_down(ROWS, 12)
        self.screenshot("panel-mappings-scrolled")
        self.click(LAST_ROW_DELETE)
        all_but_last = "TUVOMAP v1\n" + FIRST_CHORD + OTHER_CHORDS.replace("note 1 68 3 7 0 0 0 0 1 1\n", "")
        self.assertTrue(wait_until(lambda: read_text(mapping_file) == all_but_last, 5),
                        f"the mapping file holds: {read_text(mapping_file)!r}")
        self.screenshot("panel-mappings-last-deleted")

        # "Back" closes it; opened again, Escape closes it too.
        self.click(MAPS_BUTTON)
        self.assert_shows(PANEL_PROBE, BG, "Back did not close the mappings panel")
        self.click(MAPS_BUTTON)
        self.assert_shows(PANEL_PROBE, BG_RAISED)
        self.press("Escape")
        self.assert_shows(PANEL_PROBE, BG, "Escape did not close the mappings panel")

        # Reset asks first: Escape keeps every chord; Delete clears them.
        self.click(RESET_BUTTON)
        self.assertTrue(wait_until(lambda: self.pixel(KEYS_FILL_PROBE) != CARD, 5), "Reset did not ask")
        self.screenshot("confirm-delete-all")
        self.press("Escape")
        self.assert_shows(KEYS_FILL_PROBE, CARD, "Escape did not close the question")
        self.assertEqual(read_text(mapping_file), all_but_last, "asking deleted something")
        self.click(RESET_BUTTON)
        self.assertTrue(wait_until(lambda: self.pixel(KEYS_FILL_PROBE) != CARD, 5), "Reset did not ask again")
        self.click(PROMPT_DELETE)
        self.assertTrue(wait_until(lambda: read_text(mapping_file) == "TUVOMAP v1\n", 5),
                        f"the mapping file still holds: {read_text(mapping_file)!r}")
        self.assert_shows(KEYS_FILL_PROBE, CARD, "the question stayed after Delete")

        # The chosen input was saved with the device setup (read once the app has quit).
        self.display.close_window(self.window)
        self.assertEqual(self.app.wait(30), 0)
        settings = ET.parse(os.path.join(self.home, "config", "Chordwell", "Chordwell.settings")).getroot()
        setup = next((v[0] for v in settings.iter("VALUE") if v.get("name") == "audioSetup" and len(v)), None)
        self.assertIsNotNone(setup, "no audio setup was saved")
        self.assertEqual(setup.get("deviceType"), "JACK")
        self.assertEqual(setup.get("audioInputDeviceName"), "system")
        self.assertEqual(setup.get("audioDeviceInChans"), "10", "the second input channel")


if __name__ == "__main__":
    APP, SHOTS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
