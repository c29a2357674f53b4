#!/usr/bin/python3
"""CPU cost of the standalone app with its window open, on a private Xvfb display and a
private JACK server (dummy backend, 48 kHz, 128-sample periods, running in real time).

Measures the app process's CPU time (all its threads: audio, message thread, X) over
two stretches: idle (no input, no voice sounding), then playing (a tone into its input,
a saved chord of +4 and +7 sounding, the meters moving). Prints the share of one core.

Usage: bench/standalone_cpu.py PATH_TO_STANDALONE [SECONDS]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import jack
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from juce_state import state_block  # noqa: E402
from servers import PrivateDisplay, PrivateJack, stop_process, wait_until  # noqa: E402

CHORD = "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in
                (("INTERVAL_A", 4), ("INTERVAL_B", 7), ("MUTE_A", 0), ("MUTE_B", 0), ("DRYWET", 50), ("HEAR_ME", 1)))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def share_of_a_core(pid, seconds):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


class TonePlayer:
    """A JACK client playing a 220 Hz tone into the app's input until stopped."""

    def __init__(self, server):
        self.client = jack.Client("chordwell_cpu_tone", no_start_server=True, servername=server)
        self.out = self.client.outports.register("out")
        self.phase = 0
        self.client.set_process_callback(self.process)

    def process(self, n):
        k = self.phase + np.arange(n)
        self.out.get_array()[:] = 0.3 * np.sin(2 * np.pi * 220.0 * k / self.client.samplerate)
        self.phase += n

    def __enter__(self):
        self.client.activate()
        self.client.connect(self.out, "Chordwell:in_1")
        return self

    def __exit__(self, *args):
        self.client.deactivate()
        self.client.close()


def main():
    app, seconds = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    display, server = PrivateDisplay(), PrivateJack("chordwell_cpu")
    home = tempfile.mkdtemp(prefix="chordwell-cpu-")
    process = None
    try:
        display.start()
        server.start()
        config = os.path.join(home, "config")
        for folder, name, values in ((os.path.join(config, "Chordwell"), "Chordwell.settings",
                                      {"filterState": state_block(f"<Parameters>{CHORD}</Parameters>"),
                                       "shouldMuteInput": 0}),
                                     (os.path.join(config, "Tuvo"), "plugin_ui.settings", {"standaloneAudioDone": 1})):
            os.makedirs(folder, exist_ok=True)
            body = "".join(f'  <VALUE name="{k}" val="{v}"/>\n' for k, v in values.items())
            with open(os.path.join(folder, name), "w") as f:
                f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n{body}</PROPERTIES>\n')

        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, DISPLAY=display.name, **server.env())
        env.pop("XDG_RUNTIME_DIR", None)
        process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: "Chordwell:in_1" in server.ports() and display.windows_titled("Chordwell"), 30):
            raise RuntimeError("the app did not start")
        time.sleep(3)  # start-up work (fonts, first paints, the update check) settles

        idle = share_of_a_core(process.pid, seconds)
        with TonePlayer(server.name):
            time.sleep(1)
            playing = share_of_a_core(process.pid, seconds)

        print(f"Standalone app, window open (Xvfb, JACK dummy 48 kHz / 128): idle {100 * idle:.2f} % of a core, "
              f"chord playing with moving meters {100 * playing:.2f} % of a core")
    finally:
        if process is not None:
            stop_process(process, 10)
        server.stop()
        display.stop()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
