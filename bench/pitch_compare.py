#!/usr/bin/python3
"""The input pitch tracker beside aubio's (aubiopitch, YIN-FFT) on the same material.

Makes material of known pitch at 48 kHz: a sung line (a pulse train through the formants
of "ah", with vibrato, onsets and rests, over a bass, tenor and soprano range, 80 Hz to
1 kHz), plucked strings (Karplus-Strong) and bowed ones (a sawtooth with vibrato through
a body resonance, slow attacks); the same lines sung by a recorded voice (the "Voice Oohs"
of the FluidR3 General MIDI sound font, Debian fluid-soundfont-gm, played by fluidsynth);
and speech (sentences spoken by flite's voices, Debian flite),
each with white noise 20 dB under it. Runs chordwell_pitch_track and aubiopitch over each
file and prints, side by side:

- gross errors: frames where the sound is there and the tracker gives a pitch more than
  50 cents off, in % of those frames;
- voiced frames called unvoiced, and rests called voiced, in %;
- the time from a note's start to the first estimate within 50 cents that stays so for
  20 ms (median and 90th percentile, in ms).

The pitch of the synthetic and sampled material is the note played. The sampled singer
scoops up into each note, up to 80 cents flat for the first 100 ms: there the note played
is not the pitch sung, so the sampled lines are scored from 150 ms into each note, and
their onsets are not timed (the synthetic lines time the trackers' note changes). The
sound font's "Choir Aahs" is left out: a choir has no single pitch (even the offline
method below finds one in a third of its frames).
Speech has no score: its reference is taken from the clean recording, before the noise
is added, by a slower offline method (McLeod's normalised square difference over 30 ms
windows every 5 ms, each frame's choice checked against its neighbours), on the frames
where that method is sure (voiced: a clear periodicity in a loud frame; unvoiced: a
quiet frame), and there are no note onsets to time. Speech glides fast, and each tracker
dates its estimates its own way: an estimate is right when it is within 50 cents of the
reference somewhere in the 25 ms up to 5 ms after its time (the pitch of some part of
what it heard).

Usage: bench/pitch_compare.py PATH_TO_chordwell_pitch_track
"""

import os
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 48000
RNG = np.random.default_rng(1)


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def resonator(x, frequency, bandwidth):
    r = np.exp(-np.pi * bandwidth / RATE)
    a1, a2 = -2.0 * r * np.cos(2 * np.pi * frequency / RATE), r * r
    y = np.zeros_like(x)
    y1 = y2 = 0.0
    g = 1.0 - r
    for i, v in enumerate(x):
        y0 = g * v - a1 * y1 - a2 * y2
        y[i] = y0
        y2, y1 = y1, y0
    return y


def notes_of(melody):
    """(start, end, f0) sample spans of (midi note, seconds, rest after) triples."""
    spans, t = [], int(0.2 * RATE)
    for note, length, rest in melody:
        end = t + int(length * RATE)
        spans.append((t, end, midi_hz(note)))
        t = end + int(rest * RATE)
    return spans, t + int(0.2 * RATE)


def contour(melody, depth, speed, settle, attack, release):
    """The notes' pitch, sample by sample (a vibrato of `depth` semitones at `speed` Hz,
    growing over `settle` seconds when that is not 0), and their envelope (a linear attack
    and release, in seconds)."""
    spans, total = notes_of(melody)
    f0 = np.zeros(total)
    env = np.zeros(total)
    for start, end, hz in spans:
        n = end - start
        t = np.arange(n) / RATE
        growth = np.minimum(1.0, t / settle) if settle > 0 else 1.0
        f0[start:end] = hz * 2.0 ** (depth / 12.0 * np.sin(2 * np.pi * speed * t) * growth)
        env[start:end] = np.minimum(1.0, np.minimum(t / attack, (n - 1 - np.arange(n)) / RATE / release))
    return spans, f0, env


def sung(melody):
    spans, f0, env = contour(melody, 0.4, 5.5, 0.3, 0.03, 0.03)
    phase = np.cumsum(f0 / RATE)
    pulses = np.diff(np.floor(phase), prepend=0.0) * env
    voice = sum(resonator(pulses, f, b) for f, b in ((700, 110), (1220, 120), (2600, 160)))
    return voice, spans, f0


def plucked(melody):
    spans, total = notes_of(melody)
    out = np.zeros(total)
    f0 = np.zeros(total)
    for start, end, hz in spans:
        period = int(round(RATE / hz))
        loop = RNG.uniform(-0.5, 0.5, period)
        n = end - start
        y = np.zeros(n)
        for i in range(n):
            k = i % period
            y[i] = loop[k]
            loop[k] = 0.498 * (loop[k] + loop[(k + 1) % period])
        out[start:end] += y
        f0[start:end] = RATE / (period - 0.5)
    return out, spans, f0


def bowed(melody):
    spans, f0, env = contour(melody, 0.25, 6.0, 0.0, 0.08, 0.05)
    phase = np.cumsum(f0 / RATE)
    saw = 2.0 * (phase - np.floor(phase)) - 1.0
    body = resonator(saw * env, 280, 90) + 0.6 * resonator(saw * env, 1100, 300)
    return body, spans, f0


MELODIES = {
    "bass": [(40, 0.5, 0.1), (43, 0.4, 0.0), (45, 0.4, 0.15), (47, 0.6, 0.0), (48, 0.5, 0.2), (52, 0.4, 0.0)],
    "tenor": [(52, 0.4, 0.0), (55, 0.4, 0.1), (57, 0.3, 0.0), (60, 0.5, 0.15), (64, 0.4, 0.0), (67, 0.6, 0.1)],
    "soprano": [(64, 0.4, 0.0), (67, 0.3, 0.1), (72, 0.4, 0.0), (76, 0.5, 0.15), (79, 0.4, 0.0), (83, 0.5, 0.1)],
}


def smf(melody, program):
    """A type-0 MIDI file playing the melody (notes_of timing) on one program."""
    per_second = 960  # 480 ticks a quarter at 120 bpm
    events, t = [], int(0.2 * per_second)
    for note, length, rest in melody:
        events.append((t, bytes([0x90, note, 100])))
        t += int(length * per_second)
        events.append((t, bytes([0x80, note, 0])))
        t += int(rest * per_second)
    track, now = bytearray(b"\x00\xc0" + bytes([program])), 0
    for at, data in events:
        delta, vlq = at - now, [(at - now) & 0x7F]
        now = at
        delta >>= 7
        while delta:
            vlq.insert(0, (delta & 0x7F) | 0x80)
            delta >>= 7
        track += bytes(vlq) + data
    track += b"\x00\xff\x2f\x00"
    return b"MThd" + (6).to_bytes(4, "big") + bytes([0, 0, 0, 1, 1, 0xE0]) + b"MTrk" + len(track).to_bytes(4, "big") + track


def read_wav(path):
    with wave.open(path) as w:
        raw = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float) / 32768.0
        return raw.reshape(-1, w.getnchannels()).mean(axis=1), w.getframerate()


def sampled(melody, program, folder):
    """The melody sung by a sound font's recorded voice, through fluidsynth (no reverb or
    chorus, which would carry notes into the rests)."""
    spans, total = notes_of(melody)
    mid, out = os.path.join(folder, "line.mid"), os.path.join(folder, "line.wav")
    with open(mid, "wb") as f:
        f.write(smf(melody, program))
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE), "-O", "s16",
                    "-T", "wav", "-F", out, SOUND_FONT, mid], check=True, capture_output=True)
    voice, _ = read_wav(out)
    voice = np.concatenate([voice, np.zeros(max(0, total - len(voice)))])[:total]
    f0 = np.zeros(total)
    for start, end, hz in spans:
        f0[start:end] = hz
    return voice, spans, f0


SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SENTENCES = ["The quick brown fox jumps over the lazy dog, and then it runs away.",
             "Would you like to hear a song? I will sing it for you tonight."]


def resample_to_rate(x, rate):
    """x at `rate` (a divisor of RATE) brought to RATE: zeros between, and a windowed sinc."""
    factor = RATE // rate
    up = np.zeros(len(x) * factor)
    up[::factor] = x * factor
    taps = np.arange(-32 * factor, 32 * factor + 1)
    kernel = np.sinc(taps / factor * 0.95) * 0.95 / factor * np.hanning(len(taps))
    return np.convolve(up, kernel, mode="same")


def speech(voice, folder):
    path = os.path.join(folder, "speech.wav")
    subprocess.run(["flite", "-voice", voice, "-t", " ".join(SENTENCES), "-o", path], check=True, capture_output=True)
    x, rate = read_wav(path)
    return np.concatenate([np.zeros(int(0.2 * RATE)), resample_to_rate(x, rate), np.zeros(int(0.2 * RATE))])


def reference_track(clean):
    """The clean recording's pitch every 5 ms: (time, Hz or 0 for sure unvoiced, or -1
    for frames the offline method is not sure of)."""
    hop, window, size = 240, 1440, 4096
    min_lag, max_lag = int(RATE / 1500), int(RATE / 70)
    loud = np.sqrt(np.mean(clean ** 2)) * 10 ** (-25 / 20)
    quiet = np.sqrt(np.mean(clean ** 2)) * 10 ** (-45 / 20)
    times, pitches = [], []
    for centre in range(window, len(clean) - window, hop):
        frame = clean[centre - window // 2:centre + window // 2]
        rms = np.sqrt(np.mean(frame ** 2))
        spectrum = np.fft.rfft(frame, size)
        acf = np.fft.irfft(np.abs(spectrum) ** 2)[:max_lag + 2]
        squares = np.cumsum(frame ** 2)
        m = np.array([squares[-1] - (squares[lag - 1] if lag else 0.0) + squares[-1 - lag] for lag in range(max_lag + 2)])
        nsdf = 2.0 * acf / np.maximum(m, 1e-12)
        peaks = [lag for lag in range(min_lag, max_lag + 1) if nsdf[lag] > nsdf[lag - 1] and nsdf[lag] >= nsdf[lag + 1] and nsdf[lag] > 0]
        highest = max((nsdf[lag] for lag in peaks), default=0.0)
        hz = 0.0
        if peaks and highest > 0.85 and rms > loud:
            lag = next(lag for lag in peaks if nsdf[lag] >= 0.9 * highest)
            a, b, c = nsdf[lag - 1], nsdf[lag], nsdf[lag + 1]
            offset = 0.5 * (a - c) / (a - 2 * b + c) if a - 2 * b + c != 0 else 0.0
            hz = RATE / (lag + offset)
        elif rms > quiet:
            hz = -1.0  # neither clearly voiced nor quiet: not scored
        times.append(centre / RATE)
        pitches.append(hz)
    pitches = np.array(pitches)
    # A voiced frame counts only where its neighbours agree within a semitone.
    sure = pitches.copy()
    for i in range(1, len(pitches) - 1):
        if pitches[i] > 0 and not all(p > 0 and abs(12 * np.log2(p / pitches[i])) < 1 for p in (pitches[i - 1], pitches[i + 1])):
            sure[i] = -1.0
    return np.array(times), sure


def score_speech(track, times, reference):
    """Gross, missed and false counts of a (time, Hz) track against the reference: each
    estimate against the reference frames from 25 ms before its time to 5 ms after."""
    frames = gross = missed = rests = false = 0
    step = times[1] - times[0]
    for t, hz in track:
        k = int(round((t - times[0]) / step))
        span = reference[max(0, k - int(round(0.025 / step))):max(0, k + int(round(0.005 / step)) + 1)]
        if len(span) == 0 or np.any(span < 0):
            continue
        if np.all(span > 0):
            frames += 1
            if hz <= 0:
                missed += 1
            elif np.min(np.abs(1200.0 * np.log2(hz / span))) > 50.0:
                gross += 1
        elif np.all(span == 0):
            rests += 1
            false += hz > 0
    return frames, gross, missed, rests, false


def material():
    for name, melody in MELODIES.items():
        for kind, make in (("sung", sung), ("plucked", plucked), ("bowed", bowed)):
            if kind == "plucked" and name == "soprano":
                continue
            clean, spans, f0 = make(melody)
            clean = clean / np.max(np.abs(clean)) * 0.5
            yield f"{kind} {name}", clean, spans, f0, 0.02, 0.0


def sampled_material(folder):
    for name, melody in MELODIES.items():
        clean, spans, f0 = sampled(melody, 53, folder)
        clean = clean / np.max(np.abs(clean)) * 0.5
        yield f"sampled {name}", clean, spans, f0, 0.5, 0.15  # a sampled note rings on after its end


def add_noise(clean, spans):
    voiced = np.concatenate([clean[s:e] for s, e, _ in spans])
    sigma = np.sqrt(np.mean(voiced ** 2) / 10.0 ** 2.0)
    return clean + RNG.normal(0.0, sigma, len(clean)), sigma


def write_wav(path, samples):
    data = (np.clip(samples, -1.0, 1.0) * 32767.0).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def run_ours(tool, path):
    out = subprocess.run([tool, path], check=True, capture_output=True, text=True).stdout
    rows = [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]
    return np.array(rows)


def run_aubio(path):
    out = subprocess.run(["aubiopitch", "-i", path, "-p", "yinfft", "-B", "2048", "-H", "128", "-u", "Hz"],
                         check=True, capture_output=True, text=True).stdout
    rows = [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]
    return np.array(rows)


def score(track, clean, sigma, spans, f0, tail, settle):
    """Gross %, missed %, false %, and onset latencies (ms) of a (time, Hz) track. A rest
    counts from `tail` seconds after the note before it; a note from `settle` seconds
    after its start (with `settle`, onsets are not timed)."""
    frames = gross = missed = rests = false = 0
    present = np.zeros(len(clean), dtype=bool)
    settled = np.zeros(len(clean), dtype=bool)
    for s, e, _ in spans:
        present[s:e] = True
        settled[s + int(settle * RATE):e] = True
    window = int(0.02 * RATE)
    power = np.convolve(clean ** 2, np.ones(window) / window)[: len(clean)]
    # Samples with a note sounding within the last `tail` seconds (or the last 20 ms).
    reach = max(window, int(tail * RATE))
    ringing = np.convolve(present.astype(float), np.ones(reach))[: len(clean)] > 0
    for t, hz in track:
        i = min(int(round(t * RATE)) - 1, len(clean) - 1)
        if i < window:
            continue
        sounding = settled[i] and power[i] > 10.0 * sigma ** 2  # 10 dB over the noise
        if sounding:
            frames += 1
            if hz <= 0:
                missed += 1
            elif abs(1200.0 * np.log2(hz / f0[i])) > 50.0:
                gross += 1
        elif not ringing[i]:
            rests += 1
            false += hz > 0
    latencies = []
    if settle > 0:
        return frames, gross, missed, rests, false, latencies
    cents_off = lambda t, hz: abs(1200.0 * np.log2(hz / f0[min(int(round(t * RATE)) - 1, len(f0) - 1)]))
    for s, e, _ in spans:
        during = [(t, hz) for t, hz in track if s / RATE < t <= e / RATE]
        found = float("nan")
        for k, (t, _) in enumerate(during):
            held = [(tt, hz) for tt, hz in during[k:] if tt <= t + 0.02]
            if all(hz > 0 and cents_off(tt, hz) <= 50.0 for tt, hz in held):
                found = (t - s / RATE) * 1000.0
                break
        latencies.append(found)
    return frames, gross, missed, rests, false, latencies


def main():
    tool = sys.argv[1]
    if shutil.which("aubiopitch") is None:
        sys.exit("aubiopitch is missing (Debian: aubio-tools)")
    totals = {"ours": [0, 0, 0, 0, 0, []], "aubio": [0, 0, 0, 0, 0, []]}
    print("Pitch trackers on material of known pitch, 48 kHz, noise 20 dB under the sound")
    print(f"  {'material':16} {'tracker':10} {'gross %':>8} {'missed %':>9} {'false %':>8} {'onset ms (median, 90%)':>24}")
    with tempfile.TemporaryDirectory() as folder:
        for name, clean, spans, f0, tail, settle in (*material(), *sampled_material(folder)):
            noisy, sigma = add_noise(clean, spans)
            path = os.path.join(folder, "take.wav")
            write_wav(path, noisy)
            for label, track in (("ours", run_ours(tool, path)), ("aubio", run_aubio(path))):
                frames, gross, missed, rests, false, lat = score(track, clean, sigma, spans, f0, tail, settle)
                t = totals[label]
                for j, v in enumerate((frames, gross, missed, rests, false)):
                    t[j] += v
                t[5] += lat
                known = [x for x in lat if x == x]
                falsely = f"{100.0 * false / rests:8.2f}" if rests else f"{'-':>8}"
                print(f"  {name:16} {label:10} {100.0 * gross / max(frames, 1):8.2f} {100.0 * missed / max(frames, 1):9.2f} "
                      + (f"{falsely} {np.median(known):12.1f} {np.percentile(known, 90):8.1f}" if known else f"{falsely} {'-':>12} {'-':>8}")
                      + (f"  ({len(lat) - len(known)} notes never found)" if len(known) < len(lat) else ""))
    print("  all:")
    for label, (frames, gross, missed, rests, false, lat) in totals.items():
        known = [x for x in lat if x == x]
        print(f"  {'':16} {label:10} {100.0 * gross / frames:8.2f} {100.0 * missed / frames:9.2f} "
              f"{100.0 * false / max(rests, 1):8.2f} {np.median(known):12.1f} {np.percentile(known, 90):8.1f}"
              f"   ({frames} voiced frames, {rests} rest frames, {len(lat)} notes)")

    print("Speech (flite's voices), noise 20 dB under it, against the clean recording's offline pitch")
    print(f"  {'voice':16} {'tracker':10} {'gross %':>8} {'missed %':>9} {'false %':>8}")
    totals = {"ours": [0] * 5, "aubio": [0] * 5}
    with tempfile.TemporaryDirectory() as folder:
        for voice in ("kal16", "awb", "rms", "slt"):
            clean = speech(voice, folder)
            clean = clean / np.max(np.abs(clean)) * 0.5
            times, reference = reference_track(clean)
            sigma = np.sqrt(np.mean(clean[np.abs(clean) > 0.01] ** 2) / 100.0)
            path = os.path.join(folder, "take.wav")
            write_wav(path, clean + RNG.normal(0.0, sigma, len(clean)))
            for label, track in (("ours", run_ours(tool, path)), ("aubio", run_aubio(path))):
                counts = score_speech(track, times, reference)
                totals[label] = [a + b for a, b in zip(totals[label], counts)]
                frames, gross, missed, rests, false = counts
                print(f"  {voice:16} {label:10} {100.0 * gross / max(frames, 1):8.2f} {100.0 * missed / max(frames, 1):9.2f} "
                      f"{100.0 * false / max(rests, 1):8.2f}")
    print("  all:")
    for label, (frames, gross, missed, rests, false) in totals.items():
        print(f"  {'':16} {label:10} {100.0 * gross / frames:8.2f} {100.0 * missed / frames:9.2f} "
              f"{100.0 * false / max(rests, 1):8.2f}   ({frames} voiced frames, {rests} unvoiced frames)")


if __name__ == "__main__":
    main()
