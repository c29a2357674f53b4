"""The README's commands, taken from the README itself and run as a reader types them.

readme_command() finds a command in the README's code blocks (a test fails when the
README no longer shows it), and run_console_jalv() runs a jalv command line as written,
types the README's preset line at its prompt, and plays a tone through it."""

import os
import re
import subprocess
import time

import numpy as np

from jack_session import play_and_record, tone_amplitude
from servers import wait_until

RATE = 48000
TONE = 220.0


def readme_blocks(readme):
    """The README's fenced code blocks, as (language, text) pairs, unindented."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    blocks = []
    for indent, language, body in re.findall(r"^([ \t]*)```([a-z]*)\n(.*?)^[ \t]*```", text, re.S | re.M):
        blocks.append((language, "".join(line[len(indent):] + "\n" if line.startswith(indent) else line + "\n"
                                         for line in body.splitlines())))
    return blocks


def readme_code_lines(readme):
    """Every line inside the README's fenced code blocks, unindented, with the lines that
    a trailing backslash continues joined to them."""
    lines = []
    for _, block in readme_blocks(readme):
        pending = ""
        for line in block.splitlines():
            line = line.strip()
            if line.endswith("\\"):
                pending += line[:-1].rstrip() + " "
                continue
            lines.append(pending + line)
            pending = ""
    return lines


def readme_command(readme, pattern):
    """The README's one command line that matches the regular expression, without its
    trailing comment."""
    found = [line for line in readme_code_lines(readme) if re.search(pattern, line)]
    assert len(found) == 1, f"the README should show one command matching {pattern!r}, not {found}"
    return re.sub(r"\s+#[^\"']*$", "", found[0])


def run_console_jalv(command, env, cwd, jack, client, preset_line):
    """Runs the jalv command line in a shell as written, waits for its ports, types the
    preset line at its prompt, plays a tone in and returns the amplitudes heard of the tone
    itself and of a major third and a fifth above it."""
    log_path = os.path.join(env["HOME"], "jalv.log")
    with open(log_path, "wb") as log:
        host = subprocess.Popen(["/bin/bash", "-c", command], cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)
    try:
        ports = (f"{client}:audio_in_1", f"{client}:audio_out_1", f"{client}:in")
        if not wait_until(lambda: host.poll() is None and all(p in jack.ports() for p in ports), 30, 0.2):
            with open(log_path, errors="replace") as f:
                raise AssertionError(f"{command!r} gave no ports {ports} (exit code {host.poll()}):\n"
                                     f"{f.read()[-2000:]}\nports: {jack.ports()}")
        host.stdin.write((preset_line + "\n").encode())
        host.stdin.flush()
        time.sleep(1.0)  # jalv applies it on its own loop

        n = 2 * RATE
        tone = (0.3 * np.sin(2 * np.pi * TONE * np.arange(n) / RATE)).astype("float32")
        [out] = play_and_record(jack.env(), tone, [ports[0]], [], [ports[1]], [])
        steady = out[RATE // 2:]
        return {name: tone_amplitude(steady, TONE * 2 ** (semitones / 12), RATE)
                for name, semitones in (("dry", 0), ("third", 4), ("fifth", 7))}
    finally:
        if host.poll() is None:
            try:
                os.killpg(host.pid, 15)
            except ProcessLookupError:
                pass
        try:
            host.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(host.pid, 9)
            host.wait()
        host.stdin.close()
