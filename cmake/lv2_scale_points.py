#!/usr/bin/env python3
"""Gives the choice parameters' scale points in an LV2 bundle's dsp.ttl their own values.

Usage: lv2_scale_points.py DSP.TTL (rewritten in place, after JUCE's LV2 helper wrote it).

JUCE 7.0.5 writes each choice parameter's scale points (the names an LV2 host lists) with
normalised values, 0 to 1, while the parameter's range, and the values the plug-in takes,
are its own: a host would set "D", the third of twelve keys, as 0.18, which reads as C.
Each scale point of a choice is one step of its range, in order: the k-th point of a
parameter whose minimum is m has the value m + k.
"""
import re
import sys


def fix(text):
    def block(match):
        body = match.group(0)
        minimum = re.search(r"lv2:minimum (-?[\d.]+)", body)
        if minimum is None or "lv2:scalePoint" not in body:
            return body
        start = int(float(minimum.group(1)))
        points = iter(range(start, start + 10000))
        return re.sub(r"(rdf:value )[-\d.e+]+", lambda m: m.group(1) + str(next(points)), body)

    # One parameter: from "plug:NAME" with "a lv2:Parameter" to its closing " .".
    return re.sub(r"plug:\w+\n\ta lv2:Parameter ;.*?\.\n", block, text, flags=re.S)


if __name__ == "__main__":
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(fix(text))
