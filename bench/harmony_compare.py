#!/usr/bin/python3
"""Scale mode's harmony on real recordings and held-out synthetic voices, beside the same
harmony steered by aubio and by an offline reference.

Voice A at +4 in C major. Each steering gives a note over time; the harmony is the note
Scale mode sings over it (chordwell_pitch_track --harmony, so the rule is Chordwell's
own), and it acts on the audio 20 ms before its time (the voices play 20 ms behind the
input: a choice made at t steers the input heard at t - 20 ms).

Steerings:
- chordwell: the note the voices follow (chordwell_pitch_track --notes);
- aubio: aubiopitch (YIN-FFT, 2048/128) to the nearest note, held while unvoiced;
- praat: Praat's autocorrelation pitch (To Pitch (ac), 5 ms) likewise.

The truth, every 5 ms: for synthetic lines the note played; for recordings the nearest
note where SPTK's RAPT and SWIPE' agree within 50 cents (frames where they do not are
not counted). Columns:
- wrong %: counted frames where the harmony is not the truth's harmony;
- >100 ms: wrong harmonies that last over 100 ms;
- changes/s: how often the harmony changes, beside the truth's harmony (counted stretches);
- onset ms: from a new note (one lasting 100 ms) to its harmony, right for 50 ms (median, 90 %);
- locks: a fifth or a twelfth above the note (a third harmonic) for over 30 ms, and the longest (ms);
- gaps: gaps of 40 ms or more between notes, and in how many the harmony changed to
  another note than the last one sung (before the next note reaches it).

Material: recorded instruments from LMMS (lmms-common: cello, flute, trumpet, violin,
steel guitar) and Sonic Pi (sonic-pi-samples: a slide guitar), speech (flite), the sound
font's recorded "Voice Oohs" (fluid-soundfont-gm) singing lines, and synthetic sung lines
with a singer's vibrato (+-60 to +-100 cents at 5-6 Hz) and breaths between notes (LMMS's
breath sample, 30 dB down).

A second tool (an earlier build of chordwell_pitch_track with --notes) adds its row as
"chordwell (before)".

Usage: bench/harmony_compare.py PATH_TO_chordwell_pitch_track [EARLIER_chordwell_pitch_track]
"""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pitch_compare import MELODIES, RATE, contour, read_wav, resonator, sampled, speech, write_wav  # noqa: E402

FRAME = 0.005
LATENCY = 0.020
RECORDINGS = [
    ("cello", "/usr/share/lmms/samples/instruments/cello01.ogg"),
    ("flute", "/usr/share/lmms/samples/instruments/flute01.ogg"),
    ("trumpet", "/usr/share/lmms/samples/instruments/trumpet01.ogg"),
    ("violin", "/usr/share/lmms/samples/instruments/violin_fingered01.ogg"),
    ("steel guitar", "/usr/share/lmms/samples/instruments/steel_guitar01.ogg"),
    ("slide guitar", "/usr/share/sonic-pi/samples/guit_e_slide.flac"),
]
BREATH = "/usr/share/lmms/samples/misc/breath01.ogg"
PRAAT_SCRIPT = """form Pitch
  sentence In
  sentence Out
endform
sound = Read from file: in$
pitch = To Pitch (ac): 0.005, 60, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 1600
frames = Get number of frames
writeFile: out$, ""
for i to frames
  t = Get time from frame number: i
  f = Get value in frame: i, "Hertz"
  if f = undefined
    f = 0
  endif
  appendFileLine: out$, fixed$ (t, 4), " ", fixed$ (f, 3)
endfor
"""


def midi_of(hz):
    return 69.0 + 12.0 * np.log2(np.maximum(hz, 1e-9) / 440.0)


def decode(path, folder):
    """A recording as 48 kHz mono samples (sox)."""
    out = os.path.join(folder, "decoded.wav")
    subprocess.run(["sox", path, "-r", str(RATE), "-c", "1", "-b", "16", out], check=True, capture_output=True)
    return read_wav(out)[0]


def sung_with_vibrato(melody, depth, speed, breath):
    """A synthetic sung line (pitch pulses through the formants of "ah") with a singer's
    vibrato from the note's start, and a recorded breath in the rests, 30 dB down."""
    spans, f0, env = contour(melody, depth, speed, 0.0, 0.03, 0.03)
    pulses = np.diff(np.floor(np.cumsum(f0 / RATE)), prepend=0.0) * env
    voice = sum(resonator(pulses, f, b) for f, b in ((700, 110), (1220, 120), (2600, 160)))
    voice = voice / np.max(np.abs(voice)) * 0.5
    level = np.sqrt(np.mean(voice[env > 0.5] ** 2))
    sound = np.where(env > 0.0, 0.0, 1.0)
    noise = np.resize(breath, len(voice)) * sound
    noise *= level * 10 ** (-30 / 20) / max(np.sqrt(np.mean(breath ** 2)), 1e-9)
    return voice + noise, spans, f0


def truth_of_spans(spans, length, settle=0.0):
    """The note at each frame of a line of known notes (NaN outside the notes, and in
    the first `settle` seconds of each), and where a note sounds."""
    times = np.arange(0.0, length / RATE, FRAME)
    notes = np.full(len(times), np.nan)
    sounding = np.zeros(len(times), dtype=bool)
    for start, end, hz in spans:
        sounding |= (times >= start / RATE) & (times < end / RATE)
        notes[(times >= start / RATE + settle) & (times < end / RATE)] = round(midi_of(hz))
    return times, notes, sounding


def run_sptk(path, algorithm):
    """SPTK's pitch (0: RAPT, 1: SWIPE') of a file, on 16-bit sample values as it expects."""
    samples = (read_wav(path)[0] * 32768.0).astype("<f4").tobytes()
    out = subprocess.run(["sptk", "pitch", "-a", str(algorithm), "-s", str(RATE // 1000), "-p", str(int(FRAME * RATE)),
                          "-L", "60", "-H", "1500", "-o", "1"], input=samples, check=True, capture_output=True).stdout
    f0 = np.frombuffer(out, "<f4").astype(float)
    return np.arange(len(f0)) * FRAME, f0


def truth_of_references(path, length):
    times = np.arange(0.0, length / RATE, FRAME)
    (ta, rapt), (tb, swipe) = run_sptk(path, 0), run_sptk(path, 1)
    a, b = np.interp(times, ta, rapt, left=0, right=0), np.interp(times, tb, swipe, left=0, right=0)
    agree = (a > 0) & (b > 0) & (np.abs(1200 * np.log2(np.maximum(a, 1e-9) / np.maximum(b, 1e-9))) < 50)
    notes = np.full(len(times), np.nan)
    notes[agree] = np.round(midi_of(np.sqrt(a[agree] * b[agree])))
    return times, notes, a > 0


def held(times, hz, at):
    """The nearest note of a (time, Hz) track at each time, held through unvoiced frames;
    NaN before the first."""
    notes, last, out, j = np.where(hz > 0, np.round(midi_of(hz)), np.nan), np.nan, np.empty(len(at)), 0
    for i, t in enumerate(at):
        while j < len(times) and times[j] <= t:
            if notes[j] == notes[j]:
                last = notes[j]
            j += 1
        out[i] = last
    return out


def steer_chordwell(tool, path, at):
    rows = np.array([list(map(float, line.split())) for line in
                     subprocess.run([tool, "--notes", path], check=True, capture_output=True, text=True).stdout.splitlines()])
    notes, out, j, last = rows[:, 2], np.empty(len(at)), 0, np.nan
    for i, t in enumerate(at):
        while j < len(rows) and rows[j, 0] <= t:
            last = notes[j] if notes[j] >= 0 else np.nan
            j += 1
        out[i] = last
    return out


def steer_aubio(path, at):
    out = subprocess.run(["aubiopitch", "-i", path, "-p", "yinfft", "-B", "2048", "-H", "128", "-u", "Hz"],
                         check=True, capture_output=True, text=True).stdout
    rows = np.array([list(map(float, line.split())) for line in out.splitlines() if line.strip()])
    return held(rows[:, 0], rows[:, 1], at)


def steer_praat(path, folder, at):
    script, out = os.path.join(folder, "pitch.praat"), os.path.join(folder, "praat.txt")
    with open(script, "w") as f:
        f.write(PRAAT_SCRIPT)
    subprocess.run(["praat", "--run", script, path, out], check=True, capture_output=True)
    rows = np.loadtxt(out, ndmin=2)
    return held(rows[:, 0], rows[:, 1], at)


def runs(mask):
    """(start, length) of the runs of True."""
    edges = np.diff(np.concatenate([[0], mask.astype(int), [0]]))
    starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
    return list(zip(starts, ends - starts))


def score(truth, sounding, steered, harmony):
    """The figures of one steering against the truth (frames of FRAME seconds)."""
    counted = truth == truth
    def harmony_of(notes):
        out = np.full(len(notes), -1)
        known = (notes == notes) & (notes >= 0) & (notes < 128)
        out[known] = np.array(harmony)[notes[known].astype(int)]
        return out

    want, got = harmony_of(truth), harmony_of(steered)
    wrong = counted & (want != got)
    frames = int(counted.sum())

    long_wrong = sum(1 for s, n in runs(wrong) if n * FRAME > 0.1)
    changes = sum(1 for i in range(1, len(got)) if counted[i] and counted[i - 1] and got[i] != got[i - 1])
    melody_changes = sum(1 for i in range(1, len(want)) if counted[i] and counted[i - 1] and want[i] != want[i - 1])

    onsets = []
    for i in range(1, len(truth)):
        if counted[i] and truth[i] != truth[i - 1]:
            span = 0
            while i + span < len(truth) and truth[i + span] == truth[i]:
                span += 1
            if span * FRAME < 0.1:
                continue
            need = int(0.05 / FRAME)
            for k in range(span - need + 1):
                if np.all(got[i + k:i + k + need] == want[i]):
                    onsets.append(k * FRAME * 1000)
                    break

    interval = np.where(counted & (steered == steered), (steered - truth) % 12, -1)
    locks = [n * FRAME * 1000 for s, n in runs((interval == 7) & wrong) if n * FRAME > 0.03]

    # A gap: no sound for 40 ms or more between notes. Up to where the next note's onset
    # reaches it (the latency, and 30 ms of the onset), the harmony should not change in
    # it to anything but the last note's.
    gaps = moved = 0
    for s, n in runs(~sounding):
        before = np.flatnonzero(counted[:s])
        if s == 0 or s + n >= len(truth) or n * FRAME < 0.04 or len(before) == 0:
            continue
        gaps += 1
        inside = got[s:max(s + 1, s + n - int((LATENCY + 0.03) / FRAME))]
        moved += 1 if np.any((inside != inside[0]) & (inside != want[before[-1]])) else 0

    return frames, int(wrong.sum()), long_wrong, changes, melody_changes, onsets, locks, gaps, moved


def line(name, label, figures, seconds):
    frames, wrong, long_wrong, changes, melody, onsets, locks, gaps, moved = figures
    onset = f"{np.median(onsets):6.1f} {np.percentile(onsets, 90):6.1f}" if onsets else f"{'-':>6} {'-':>6}"
    return (f"  {name:16} {label:18} {frames * FRAME:6.1f} {100.0 * wrong / max(frames, 1):7.2f} {long_wrong:7d} "
            f"{changes / seconds:7.2f} {melody / seconds:6.2f} {onset} {len(locks):6d} {max(locks, default=0):6.0f} "
            f"{moved:3d}/{gaps:<3d}")


def harmonic_voice(melody):
    """A voice whose third harmonic stands far over the others (a formant tuned to it),
    with a light vibrato: what a tracker can take for the note a twelfth up."""
    spans, f0, env = contour(melody, 0.2, 5.0, 0.0, 0.03, 0.03)
    phase = np.cumsum(f0 / RATE)
    voice = sum(a * np.sin(2 * np.pi * h * phase) for h, a in ((1, 0.15), (2, 0.15), (3, 1.0), (4, 0.1), (5, 0.05)))
    return 0.3 * voice * env, spans, f0


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1])
    tool = sys.argv[1]
    earlier = sys.argv[2] if len(sys.argv) == 3 else None
    for program, package in (("aubiopitch", "aubio-tools"), ("praat", "praat"), ("sptk", "sptk"), ("sox", "sox")):
        if shutil.which(program) is None:
            sys.exit(f"{program} is missing (Debian: {package})")
    harmony = [int(x) for x in subprocess.run([tool, "--harmony", "0", "0", "4"], check=True, capture_output=True,
                                              text=True).stdout.split()]
    labels = ("chordwell",) + (("chordwell (before)",) if earlier else ()) + ("aubio", "praat")
    totals = {label: None for label in labels}

    print("Scale mode, voice A at +4 in C major, the harmony each steering gives (20 ms of latency)")
    print(f"  {'material':16} {'steering':18} {'s':>6} {'wrong %':>7} {'>100ms':>7} {'chg/s':>7} {'melody':>6} "
          f"{'onset ms':>13} {'locks':>6} {'ms':>6} gaps moved")
    with tempfile.TemporaryDirectory() as folder:
        breath = decode(BREATH, folder)
        path = os.path.join(folder, "take.wav")

        def material():
            for name, source in RECORDINGS:
                sound = decode(source, folder)
                sound = sound / max(np.max(np.abs(sound)), 1e-9) * 0.5
                write_wav(path, sound)
                yield name, len(sound), truth_of_references(path, len(sound))
            for voice in ("slt", "rms"):
                sound = speech(voice, folder)
                sound = sound / np.max(np.abs(sound)) * 0.5
                write_wav(path, sound)
                yield f"speech {voice}", len(sound), truth_of_references(path, len(sound))
            for name, melody in MELODIES.items():
                sound, spans, _ = sampled(melody, 53, folder)
                sound = sound / np.max(np.abs(sound)) * 0.5
                write_wav(path, sound)
                yield f"oohs {name}", len(sound), truth_of_spans(spans, len(sound), settle=0.15)
            for depth, speed in ((0.6, 5.0), (0.8, 5.5), (1.0, 6.0)):
                for name in ("tenor", "soprano"):
                    sound, spans, _ = sung_with_vibrato(MELODIES[name], depth, speed, breath)
                    write_wav(path, sound)
                    yield f"vib {int(depth * 100)}c {name}", len(sound), truth_of_spans(spans, len(sound))
            for name in ("bass", "tenor"):
                sound, spans, _ = harmonic_voice(MELODIES[name])
                write_wav(path, sound)
                yield f"3rd harmonic {name}", len(sound), truth_of_spans(spans, len(sound))

        for name, length, (times, truth, sounding) in material():
            ahead = times + LATENCY
            steered = {"chordwell": steer_chordwell(tool, path, ahead), "aubio": steer_aubio(path, ahead),
                       "praat": steer_praat(path, folder, ahead)}
            if earlier:
                steered["chordwell (before)"] = steer_chordwell(earlier, path, ahead)
            seconds = max(np.sum(truth == truth) * FRAME, FRAME)
            for label in labels:
                figures = score(truth, sounding, steered[label], harmony)
                print(line(name, label, figures, seconds))
                t = totals[label]
                totals[label] = (list(figures) + [seconds]) if t is None else \
                    [a + b for a, b in zip(t, list(figures) + [seconds])]

    print("  all:")
    for label in labels:
        *figures, seconds = totals[label]
        print(line("", label, figures, seconds))


if __name__ == "__main__":
    main()
