#!/usr/bin/env python3
"""Draws the processing dialog's ten animation frames (103 x 56, RGBA,
interlaced PNG) into this folder: a floor plan with an island whose area fills
from left to right while a marker runs once round its outline. Standard
library only; run it again after changing the drawing."""
import math
import os
import struct
import zlib

WIDTH, HEIGHT, FRAMES = 103, 56, 10
SAMPLES = 4  # per axis, for smooth edges

OUTER = [(6, 6), (60, 6), (60, 24), (97, 24), (97, 50), (6, 50)]
ISLAND = [(20, 18), (38, 18), (38, 38), (20, 38)]
OUTLINE = (55, 71, 79, 255)
FILL = (46, 134, 222, 120)
MARKER = (243, 156, 18, 255)


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def segment_distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def near_outline(poly, x, y, half_width):
    n = len(poly)
    return any(segment_distance(x, y, poly[i], poly[(i + 1) % n]) <= half_width for i in range(n))


def point_along(poly, fraction):
    edges = [(poly[i], poly[(i + 1) % len(poly)]) for i in range(len(poly))]
    lengths = [math.dist(a, b) for a, b in edges]
    left = fraction * sum(lengths)
    for (a, b), length in zip(edges, lengths):
        if left <= length:
            t = left / length
            return a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])
        left -= length
    return poly[0]


def over(dst, src, coverage):
    """Source-over compositing of a colour with the given coverage."""
    sa = src[3] / 255.0 * coverage
    da = dst[3] / 255.0
    oa = sa + da * (1.0 - sa)
    if oa <= 0.0:
        return (0, 0, 0, 0)
    rgb = [(src[i] * sa + dst[i] * da * (1.0 - sa)) / oa for i in range(3)]
    return tuple(int(round(c)) for c in rgb) + (int(round(oa * 255.0)),)


def draw(frame):
    sweep = 6 + (97 - 6) * (frame + 1) / FRAMES
    mx, my = point_along(OUTER, frame / FRAMES)
    pixels = []
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            fill = line = marker = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if x < sweep and inside(OUTER, x, y) and not inside(ISLAND, x, y):
                        fill += 1
                    if near_outline(OUTER, x, y, 0.9) or near_outline(ISLAND, x, y, 0.9):
                        line += 1
                    if math.hypot(x - mx, y - my) <= 3.2:
                        marker += 1
            total = SAMPLES * SAMPLES
            colour = (0, 0, 0, 0)
            colour = over(colour, FILL, fill / total)
            colour = over(colour, OUTLINE, line / total)
            colour = over(colour, MARKER, marker / total)
            row.append(colour)
        pixels.append(row)
    return pixels


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(pixels):
    raw = bytearray()
    for x0, y0, dx, dy in ADAM7:
        for y in range(y0, HEIGHT, dy):
            columns = range(x0, WIDTH, dx)
            if not columns:
                continue
            raw.append(0)  # no filter
            for x in columns:
                raw.extend(bytes(pixels[y][x]))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 1)  # 8 bits, RGBA, interlaced
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for i in range(FRAMES):
        with open(os.path.join(here, "frame%d.png" % i), "wb") as out:
            out.write(png(draw(i)))
