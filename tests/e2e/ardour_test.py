#!/usr/bin/python3
"""Chordwell in a real DAW without a screen: Debian's Ardour 7, through its headless Lua
session tool (ardour7-lua) on Ardour's dummy audio backend, as LV2 and as VST3.

For each format, ardour_session.lua builds a session: a 440 Hz tone from Ardour's own
SinGen plug-in, bounced into a region at sample 24000; Chordwell inserted on the track;
the track bounced with Dry/Wet at 0 and again with voice A alone at +7. Then:

- Ardour reports the plug-in's 960 samples of latency, on the plug-in and the track;
- its latency compensation lines the dry bounce up with the tone to the sample (the
  dry sound is the input delayed by the plug-in's latency, which the bounce removes);
- the wet bounce holds the fifth above (659.3 Hz), not the tone;
- Ardour closes the session and quits cleanly (exit status 0).

The VST3 is found as a user installs one: the bundle linked into ~/.vst3, and Ardour's
own scanner run on it (the headless tool only reads the scanner's cache).

Usage: ardour_test.py FOLDER_HOLDING_Chordwell.lv2 PATH_TO_Chordwell.vst3
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import numpy as np

LV2_FOLDER = None
VST3_BUNDLE = None
HERE = os.path.dirname(os.path.abspath(__file__))
URI = "urn:tuvo:chordwell"
RATE = 48000
LATENCY = 960
REGION_AT = 24000
TONE, FIFTH = 440.0, 440.0 * 2 ** (7 / 12)
# Ardour's dummy backend is hidden in release builds unless this is set.
ARDOUR_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
"""


def read_float_wav(path):
    """The samples of a mono 32-bit float WAV file (what Ardour bounces)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path} is not a WAV file"
    position = 12
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        if chunk == b"fmt ":
            audio_format, channels = struct.unpack("<HH", data[position + 8:position + 12])
            assert (audio_format, channels) in ((3, 1), (0xFFFE, 1)), f"{path}: format {audio_format}, {channels} channels"
        if chunk == b"data":
            return np.frombuffer(data[position + 8:position + 8 + size], dtype="<f4")
        position += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no data chunk")


def amplitude(samples, frequency):
    n = np.arange(len(samples))
    return 2 * abs(np.dot(samples, np.exp(-2j * np.pi * frequency * n / RATE))) / len(samples)


class ArdourTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="chordwell-ardour-")
        config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(config, "ardour7"))
        with open(os.path.join(config, "ardour7", "config"), "w") as f:
            f.write(ARDOUR_CONFIG)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config,
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        for name in ("DISPLAY", "JACK_DEFAULT_SERVER", "LV2_PATH", "VST3_PATH", "XDG_RUNTIME_DIR"):
            self.env.pop(name, None)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def run_session(self, plugin_format, plugin_id, **extra_env):
        session = os.path.join(self.home, "session")
        env = dict(self.env, CHORDWELL_SESSION=session, CHORDWELL_FORMAT=plugin_format,
                   CHORDWELL_PLUGIN=plugin_id, **extra_env)
        result = subprocess.run(["ardour7-lua", os.path.join(HERE, "ardour_session.lua")], env=env,
                                capture_output=True, text=True, timeout=300)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, f"ardour7-lua exited {result.returncode}:\n{output}")
        latency = next((line.split()[1:] for line in output.splitlines() if line.startswith("latency ")), None)
        bounced = dict(line.split()[1:3] for line in output.splitlines() if line.startswith("bounced "))
        self.assertEqual(set(bounced), {"tone", "dry", "wet"}, output)
        self.assertIsNotNone(latency, output)
        return [int(v) for v in latency], {name: read_float_wav(path) for name, path in bounced.items()}

    def check_session(self, latency, audio):
        self.assertEqual(latency, [LATENCY, LATENCY], "latency Ardour reports for the plug-in and the track")
        tone, dry, wet = audio["tone"], audio["dry"], audio["wet"]
        self.assertGreater(np.abs(tone).max(), 0.05, "SinGen made no tone")

        # Lined up to the sample: silence before the region, then the region itself
        # (away from its short fades), and worse at any other offset.
        self.assertLess(np.abs(dry[:REGION_AT]).max(), 1e-6, "sound before the region")
        inner = slice(1000, len(tone) - 1000)
        def mismatch(offset):
            start = REGION_AT + offset
            return np.abs(dry[start + inner.start:start + inner.stop] - tone[inner]).max()
        self.assertLess(mismatch(0), 1e-4, "the dry bounce is not the tone, lined up")
        for offset in (-2, -1, 1, 2):
            self.assertGreater(mismatch(offset), 100 * mismatch(0), f"as close at {offset} samples off")

        # The fifth above, as strong as the tone was; the tone itself gone.
        steady = wet[REGION_AT + 9600:REGION_AT + len(tone) - 9600]
        reference = amplitude(tone[9600:-9600], TONE)
        self.assertAlmostEqual(amplitude(steady, FIFTH), reference, delta=0.1 * reference)
        self.assertLess(amplitude(steady, TONE), 0.01 * reference)

    def test_lv2(self):
        self.check_session(*self.run_session("LV2", URI, LV2_PATH=LV2_FOLDER))

    def test_vst3(self):
        # Installed for the user, then scanned by Ardour's own scanner.
        user_vst3 = os.path.join(self.home, ".vst3")
        os.makedirs(user_vst3)
        bundle = os.path.join(user_vst3, "Chordwell.vst3")
        os.symlink(VST3_BUNDLE, bundle)
        scan = subprocess.run(["/usr/lib/ardour7/ardour-vst3-scanner", "-f", bundle],
                              env=dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7"),
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(scan.returncode, 0, scan.stdout + scan.stderr)

        cache = os.path.join(self.home, ".cache", "ardour7", "vst")
        infos = [info for name in os.listdir(cache) if name.endswith(".v3i")
                 for info in ET.parse(os.path.join(cache, name)).getroot().iter("VST3Info")]
        self.assertEqual([i.get("name") for i in infos], ["Chordwell"])
        info = infos[0]
        self.assertEqual((info.get("n_inputs"), info.get("n_outputs"), info.get("n_midi_inputs")), ("1", "1", "1"))

        self.check_session(*self.run_session("VST3", info.get("uid")))


if __name__ == "__main__":
    LV2_FOLDER, VST3_BUNDLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
