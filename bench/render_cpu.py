#!/usr/bin/python3
"""chordwell-render beside soundstretch (SoundTouch's own command-line tool), the same
four shifts (+4 +7 -5 +12) over the same voice-like 48 kHz track, measured in one run:
the CPU time of each (user and system, file reading and writing included), and under
callgrind the instructions each executes per second of audio (on a shorter track), with
the harmony engine's own share of chordwell-render's.

Usage: bench/render_cpu.py PATH_TO_CHORDWELL_RENDER [SECONDS]
"""

import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 48000
SHIFTS = (4, 7, -5, 12)


def write_voice(path, seconds):
    """A 196 Hz tone with a few harmonics and a slow vibrato, as the processor benchmark's."""
    i = np.arange(int(RATE * seconds))
    f = 196.0 * (1.0 + 0.01 * np.sin(2 * np.pi * 5.0 * i / RATE))
    phase = np.cumsum(2 * np.pi * f / RATE)
    x = 0.3 * np.sin(phase) + 0.15 * np.sin(2 * phase) + 0.08 * np.sin(3 * phase)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.round(x * 32767).astype("<i2").tobytes())


def cpu_seconds(commands):
    """User and system CPU seconds of the commands, run one after the other."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def instructions(commands, folder, function=None):
    """Instructions the commands execute under callgrind (all of them, or those inside
    `function` and what it calls)."""
    total = 0
    for n, command in enumerate(commands):
        out = os.path.join(folder, f"callgrind.{n}")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", out],
                                   check=True, capture_output=True, text=True).stdout
        if function is None:
            total += int(re.search(r"([\d,]+) +\(100\.0+%\) +PROGRAM TOTALS", annotated).group(1).replace(",", ""))
        else:
            line = next(l for l in annotated.splitlines() if function in l)
            total += int(line.split()[0].replace(",", ""))
    return total


def main():
    render = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 180.0
    short = 10.0
    folder = tempfile.mkdtemp(prefix="chordwell-render-cpu-")
    try:
        track, short_track = os.path.join(folder, "voice.wav"), os.path.join(folder, "short.wav")
        write_voice(track, seconds)
        write_voice(short_track, short)
        out = os.path.join(folder, "out.wav")

        def ours(source, scale=False):
            return [[render, source, out, "--voices", ",".join(map(str, SHIFTS)), "--mix", "100"]
                    + (["--mode", "scale"] if scale else [])]

        def theirs(source):
            return [["soundstretch", source, out, f"-pitch={s}"] for s in SHIFTS]

        cpu_seconds(ours(short_track) + theirs(short_track))  # warm the file cache
        times = {"ours": [], "scale": [], "theirs": []}
        for _ in range(3):  # interleaved, best of three
            times["ours"].append(cpu_seconds(ours(track)))
            times["scale"].append(cpu_seconds(ours(track, True)))
            times["theirs"].append(cpu_seconds(theirs(track)))
        best = {k: min(v) for k, v in times.items()}

        have_valgrind = shutil.which("valgrind") is not None
        if have_valgrind:
            ir_ours = instructions(ours(short_track), folder) / short
            ir_engine = instructions(ours(short_track), folder, "tuvo::HarmonyEngine::process(") / short
            ir_theirs = instructions(theirs(short_track), folder) / short

        print(f"\nchordwell-render beside soundstretch, four shifts +4 +7 -5 +12, {seconds:.0f} s at 48 kHz "
              "(CPU seconds, best of 3; WAV reading and writing included)")
        print(f"  chordwell-render            {best['ours']:6.2f} s   {best['ours'] / best['theirs']:.2f} of soundstretch (goal 0.33)")
        print(f"  chordwell-render, Scale     {best['scale']:6.2f} s   {best['scale'] / best['ours']:.2f}x Intervals mode")
        print(f"  soundstretch, 4 runs        {best['theirs']:6.2f} s")
        if have_valgrind:
            print(f"Instructions per second of audio (callgrind, {short:.0f} s track): chordwell-render {ir_ours / 1e6:.1f} M "
                  f"(the harmony engine {ir_engine / 1e6:.1f} M), soundstretch's four runs {ir_theirs / 1e6:.1f} M "
                  f"({ir_ours / ir_theirs:.2f} of it)")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
