"""Plays a signal and MIDI into JACK ports and records others, sample-accurately: one
pass of the JACK process callback per block, events at their frames. The server
freewheels meanwhile (every client runs every cycle as fast as it can), so a busy
machine cannot drop cycles from the recording."""

import threading

import jack
import numpy as np


def play_and_record(server_env, signal, play_to, midi_to, record_from, events, name="chordwell_probe"):
    """Plays `signal` (float32 samples) into the ports `play_to`, sends `events` (pairs of
    frame and MIDI bytes) to `midi_to`, and returns what `record_from` gave over the same
    frames, as one array per port."""
    client = jack.Client(name, no_start_server=True, servername=server_env["JACK_DEFAULT_SERVER"])
    total = len(signal)
    recorded = [np.zeros(total, dtype="float32") for _ in record_from]
    out = client.outports.register("out")
    midi = client.midi_outports.register("midi")
    ins = [client.inports.register(f"rec_{i + 1}") for i in range(len(record_from))]
    state = {"pos": 0}
    started, done = threading.Event(), threading.Event()

    @client.set_process_callback
    def process(n):
        buffer = out.get_array()
        midi.clear_buffer()
        if not started.is_set() or done.is_set():
            buffer.fill(0)
            return
        pos = state["pos"]
        chunk = signal[pos:pos + n]
        buffer[:len(chunk)] = chunk
        buffer[len(chunk):] = 0
        for frame, data in events:
            if pos <= frame < pos + n:
                midi.write_midi_event(frame - pos, data)
        m = min(n, total - pos)
        for port, target in zip(ins, recorded):
            target[pos:pos + m] = port.get_array()[:m]
        state["pos"] = pos + n
        if state["pos"] >= total:
            done.set()

    with client:
        for port in play_to:
            client.connect(out, port)
        for port in midi_to:
            client.connect(midi, port)
        for source, port in zip(record_from, ins):
            client.connect(source, port)
        client.set_freewheel(True)
        try:
            started.set()
            if not done.wait(total / client.samplerate + 20):
                raise RuntimeError("JACK did not run the process callback")
        finally:
            client.set_freewheel(False)
    return recorded


class LoopPlayer:
    """Plays a signal into ports over and over, in real time, while the `with` block runs
    (for a window to show what it hears)."""

    def __init__(self, server_env, signal, play_to, name="chordwell_loop"):
        self.client = jack.Client(name, no_start_server=True, servername=server_env["JACK_DEFAULT_SERVER"])
        self.signal, self.play_to, self.pos = signal, play_to, 0
        self.out = self.client.outports.register("out")
        self.client.set_process_callback(self._process)

    def _process(self, n):
        self.out.get_array()[:] = self.signal[(self.pos + np.arange(n)) % len(self.signal)]
        self.pos = (self.pos + n) % len(self.signal)

    def __enter__(self):
        self.client.activate()
        for port in self.play_to:
            self.client.connect(self.out, port)
        return self

    def __exit__(self, *exc):
        self.client.deactivate()
        self.client.close()


def tone_amplitude(samples, frequency, sample_rate):
    """The amplitude of one frequency's component (a single-bin DFT)."""
    k = np.arange(len(samples))
    return 2.0 * abs(np.sum(samples * np.exp(-2j * np.pi * frequency * k / sample_rate))) / len(samples)
