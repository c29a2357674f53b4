#!/usr/bin/python3
"""Draws Chordwell's mark, resources/tuvo_logo.png: a navy tile holding a lime ring
and a stacked three-note chord. Run it again after changing the drawing; the PNG is
committed, so the build never needs Python.

Usage: resources/make_logo.py [output.png]
"""
import struct
import sys
import zlib
from pathlib import Path

import numpy as np

SIZE = 512
SUPERSAMPLE = 4

TILE = (0x13, 0x12, 0x2E)
EDGE = (0x34, 0x33, 0x5F)
LIME = (0xE3, 0xFC, 0x02)
WHITE = (0xFF, 0xFF, 0xFF)


def coverage_rounded_square(x, y, inset, radius):
    """1 inside the square [inset, 1 - inset] with rounded corners, else 0."""
    lo, hi = inset + radius, 1.0 - inset - radius
    dx = np.maximum(np.maximum(lo - x, x - hi), 0.0)
    dy = np.maximum(np.maximum(lo - y, y - hi), 0.0)
    return (dx * dx + dy * dy <= radius * radius).astype(np.float64)


def coverage_disc(x, y, cx, cy, r):
    return ((x - cx) ** 2 + (y - cy) ** 2 <= r * r).astype(np.float64)


def draw():
    n = SIZE * SUPERSAMPLE
    coords = (np.arange(n) + 0.5) / n
    x, y = np.meshgrid(coords, coords)

    rgb = np.zeros((n, n, 3))
    alpha = np.zeros((n, n))

    def paint(mask, colour):
        nonlocal rgb, alpha
        rgb = rgb * (1 - mask[..., None]) + np.array(colour, dtype=np.float64) * mask[..., None]
        alpha = np.maximum(alpha, mask)

    paint(coverage_rounded_square(x, y, 0.02, 0.2), EDGE)
    paint(coverage_rounded_square(x, y, 0.035, 0.185), TILE)

    ring = coverage_disc(x, y, 0.5, 0.5, 0.34) - coverage_disc(x, y, 0.5, 0.5, 0.29)
    paint(np.clip(ring, 0, 1), LIME)

    # Three note heads stacked in thirds: the played note (white) under two voices.
    for cy, colour in ((0.63, WHITE), (0.5, LIME), (0.37, LIME)):
        paint(coverage_disc(x, y, 0.5, cy, 0.058), colour)

    def downsample(a):
        shape = (SIZE, SUPERSAMPLE, SIZE, SUPERSAMPLE) + a.shape[2:]
        return a.reshape(shape).mean(axis=(1, 3))

    a = downsample(alpha)
    premultiplied = downsample(rgb * alpha[..., None])
    colour = np.where(a[..., None] > 0, premultiplied / np.maximum(a[..., None], 1e-9), 0)
    return np.dstack([np.round(colour), np.round(a * 255)]).astype(np.uint8)


def write_png(path, pixels):
    height, width, _ = pixels.shape
    raw = b"".join(b"\x00" + pixels[row].tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).with_name("tuvo_logo.png"))
    write_png(out, draw())
