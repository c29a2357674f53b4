#!/usr/bin/python3
"""The input pitch tracker beside aubio's (aubiopitch, YIN-FFT) on the same material.

Makes material of known pitch at 48 kHz: a sung line (a pulse train through the formants
of "ah", with vibrato, onsets and rests, over a bass, tenor and soprano range, 80 Hz to
1 kHz), plucked strings (Karplus-Strong) and bowed ones (a sawtooth with vibrato through
a body resonance, slow attacks), each with white noise 20 dB under it. Runs
chordwell_pitch_track and aubiopitch over each file and prints, side by side:

- gross errors: frames where the sound is there and the tracker gives a pitch more than
  50 cents off, in % of those frames;
- voiced frames called unvoiced, and rests called voiced, in %;
- the time from a note's start to the first estimate within 50 cents that stays so for
  20 ms (median and 90th percentile, in ms).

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


def material():
    for name, melody in MELODIES.items():
        for kind, make in (("sung", sung), ("plucked", plucked), ("bowed", bowed)):
            if kind == "plucked" and name == "soprano":
                continue
            clean, spans, f0 = make(melody)
            clean = clean / np.max(np.abs(clean)) * 0.5
            yield f"{kind} {name}", clean, spans, f0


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


def score(track, clean, sigma, spans, f0):
    """Gross %, missed %, false %, and onset latencies (ms) of a (time, Hz) track."""
    frames = gross = missed = rests = false = 0
    present = np.zeros(len(clean), dtype=bool)
    for s, e, _ in spans:
        present[s:e] = True
    window = int(0.02 * RATE)
    power = np.convolve(clean ** 2, np.ones(window) / window)[: len(clean)]
    for t, hz in track:
        i = min(int(round(t * RATE)) - 1, len(clean) - 1)
        if i < window:
            continue
        sounding = present[i] and power[i] > 10.0 * sigma ** 2  # 10 dB over the noise
        if sounding:
            frames += 1
            if hz <= 0:
                missed += 1
            elif abs(1200.0 * np.log2(hz / f0[i])) > 50.0:
                gross += 1
        elif not present[i] and not present[max(0, i - window)]:
            rests += 1
            false += hz > 0
    latencies = []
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
        for name, clean, spans, f0 in material():
            noisy, sigma = add_noise(clean, spans)
            path = os.path.join(folder, "take.wav")
            write_wav(path, noisy)
            for label, track in (("ours", run_ours(tool, path)), ("aubio", run_aubio(path))):
                frames, gross, missed, rests, false, lat = score(track, clean, sigma, spans, f0)
                t = totals[label]
                for j, v in enumerate((frames, gross, missed, rests, false)):
                    t[j] += v
                t[5] += lat
                known = [x for x in lat if x == x]
                print(f"  {name:16} {label:10} {100.0 * gross / max(frames, 1):8.2f} {100.0 * missed / max(frames, 1):9.2f} "
                      f"{100.0 * false / max(rests, 1):8.2f} {np.median(known) if known else float('nan'):12.1f} "
                      f"{np.percentile(known, 90) if known else float('nan'):8.1f}"
                      + (f"  ({len(lat) - len(known)} notes never found)" if len(known) < len(lat) else ""))
    print("  all:")
    for label, (frames, gross, missed, rests, false, lat) in totals.items():
        known = [x for x in lat if x == x]
        print(f"  {'':16} {label:10} {100.0 * gross / frames:8.2f} {100.0 * missed / frames:9.2f} "
              f"{100.0 * false / max(rests, 1):8.2f} {np.median(known):12.1f} {np.percentile(known, 90):8.1f}"
              f"   ({frames} voiced frames, {rests} rest frames, {len(lat)} notes)")


if __name__ == "__main__":
    main()
