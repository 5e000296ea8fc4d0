#!/usr/bin/env python3
"""Draws the upgrade buttons' sprites into assets/sprites/upgrades/: the button face in
its normal and grey looks and one icon per ability, each with a grey twin; and, in the
same style, the start screen's side-button icons and the duel's pointing hand into
assets/sprites/icons/. Shapes are signed distances, anti-aliased over one pixel, so the
art stays ours and reproducible."""
import math
import os
import struct
import sys
import zlib

SPRITES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "sprites")
OUT = os.path.join(SPRITES, "upgrades")
ICONS = os.path.join(SPRITES, "icons")


def write_png(path, w, h, px):
    raw = b"".join(b"\x00" + bytes(px[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def cover(d):  # distance (negative inside) to coverage
    return max(0.0, min(1.0, 0.5 - d))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def over(dst, src_rgb, a):
    r, g, b, da = dst
    oa = a + da * (1 - a)
    if oa <= 0:
        return (0, 0, 0, 0)
    mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
    return (mix(src_rgb[0], r), mix(src_rgb[1], g), mix(src_rgb[2], b), oa)


def grey(c):
    l = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]
    return (l * 0.8 + 0.1, l * 0.8 + 0.1, l * 0.8 + 0.1)


def render(w, h, layers, greyed):
    px = []
    for y in range(h):
        for x in range(w):
            c = (0.0, 0.0, 0.0, 0.0)
            for dist, color in layers:
                a = cover(dist(x + 0.5, y + 0.5))
                if a > 0:
                    c = over(c, grey(color) if greyed else color, a)
            px += [int(round(c[0] * 255)), int(round(c[1] * 255)), int(round(c[2] * 255)), int(round(c[3] * 255))]
    return px


def face(w, h, top, body, bottom):
    r = 44
    return [
        (lambda x, y: rounded_box(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, r), bottom),
        (lambda x, y: rounded_box(x, y, w / 2, h / 2 - 6, w / 2 - 2, h / 2 - 8, r), body),
        (lambda x, y: rounded_box(x, y, w / 2, 30, w / 2 - 22, 14, 14), top),
    ]


OUTLINE = (0.12, 0.12, 0.18)


def outlined(dist, color, width=5):
    return [(lambda x, y: dist(x, y) - width, OUTLINE), (dist, color)]


def star(cx, cy, ro, ri, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def polygon(pts):
    def d(x, y):
        best = 1e9
        inside = False
        n = len(pts)
        for i in range(n):
            (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = max(0, min(1, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(x - ax - ex * t, y - ay - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-9):
                inside = not inside
        return -best if inside else best
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def union(*ds):
    return lambda x, y: min(d(x, y) for d in ds)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def icons():
    s = 128
    heart = union(circle(44, 50, 26), circle(84, 50, 26),
                  polygon([(21, 60), (107, 60), (64, 108)]))
    shield = polygon([(64, 12), (108, 28), (102, 74), (64, 116), (26, 74), (20, 28)])
    bullet = union(polygon([(40, 110), (88, 110), (88, 52), (40, 52)]), circle(64, 52, 24))
    ring = subtract(circle(64, 64, 44), circle(64, 64, 24))
    arrow = polygon([(64, 6), (96, 22), (64, 40)])
    spin = union(subtract(ring, polygon([(64, 64), (128, 0), (64, 0)])), arrow)
    coin = circle(64, 64, 48)
    return {
        "damage": outlined(bullet, (0.96, 0.36, 0.27)) + [(polygon([(40, 98), (88, 98), (88, 88), (40, 88)]), (0.75, 0.2, 0.15))],
        "critic": outlined(star(64, 68, 56, 24), (1.0, 0.8, 0.16)),
        "life": outlined(heart, (0.93, 0.26, 0.36)),
        "spin": outlined(spin, (0.31, 0.76, 0.97)),
        "shield": outlined(shield, (0.45, 0.55, 0.98)) + [(star(64, 62, 22, 10), (1, 1, 1))],
        "money": outlined(coin, (0.9, 0.59, 0.0)) + [(circle(64, 64, 36), (1.0, 0.79, 0.16)),
                                                     (polygon([(58, 40), (70, 40), (70, 88), (58, 88)]), (0.9, 0.59, 0.0))],
    }, s


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        ex, ey = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
        return math.hypot(x - ax - ex * t, y - ay - ey * t) - r
    return d


def box(cx, cy, hw, hh, r=0):
    return lambda x, y: rounded_box(x, y, cx, cy, hw, hh, r)


def gear(cx, cy, r, teeth=8):
    body = circle(cx, cy, r)

    def tooth(i):
        a = i * 2 * math.pi / teeth
        ca, sa = math.cos(a), math.sin(a)
        def d(x, y):
            # the tooth's box in the gear's turning frame
            dx, dy = x - cx, y - cy
            u, v = dx * ca + dy * sa, -dx * sa + dy * ca
            return rounded_box(u, v, r + 6, 0, 13, 11, 3)
        return d
    return subtract(union(body, *[tooth(i) for i in range(teeth)]), circle(cx, cy, r * 0.42))


WHITE = (1.0, 1.0, 1.0)


def side_icons():
    """White icons with the dark outline, to sit on the round coloured side buttons."""
    s = 128
    share_dots = union(circle(36, 64, 17), circle(92, 34, 17), circle(92, 94, 17),
                       capsule(36, 64, 92, 34, 7), capsule(36, 64, 92, 94, 7))
    games = union(box(40, 40, 20, 20, 7), box(88, 40, 20, 20, 7), box(40, 88, 20, 20, 7), box(88, 88, 20, 20, 7))
    bag = union(polygon([(30, 56), (98, 56), (110, 114), (18, 114)]), subtract(circle(64, 50, 22), circle(64, 50, 15)))
    cup = union(polygon([(30, 20), (98, 20), (90, 66), (64, 80), (38, 66)]), box(64, 90, 8, 14),
                box(64, 108, 28, 8, 4), subtract(circle(28, 38, 18), circle(28, 38, 9)),
                subtract(circle(100, 38, 18), circle(100, 38, 9)))
    return {
        "share": outlined(share_dots, WHITE),
        "games": outlined(games, WHITE) + [(box(40, 40, 8, 8, 4), (0.49, 0.34, 0.76)),
                                          (circle(88, 88, 8), (0.49, 0.34, 0.76))],
        "shop": outlined(bag, WHITE) + [(star(64, 84, 16, 7), (1.0, 0.6, 0.0))],
        "ranking": outlined(cup, WHITE) + [(star(64, 44, 16, 7), (1.0, 0.76, 0.03))],
        "options": outlined(gear(64, 64, 36), WHITE),
    }, s


def hand():
    """A hand with its index finger up, tapping: white glove, dark outline."""
    w, h = 160, 200
    finger = capsule(70, 34, 70, 110, 17)
    palm = box(88, 138, 42, 40, 22)
    knuckles = union(capsule(98, 100, 98, 118, 15), capsule(124, 106, 124, 122, 14))
    thumb = capsule(44, 120, 60, 150, 15)
    glove = union(finger, palm, knuckles, thumb)
    cuff = box(92, 184, 38, 12, 6)
    return outlined(glove, WHITE, 6) + outlined(cuff, (0.31, 0.76, 0.97), 6) + [
        (circle(70, 30, 6), (0.85, 0.85, 0.9))], w, h


def main():
    os.makedirs(OUT, exist_ok=True)
    w, h = 320, 230
    normal = face(w, h, (0.55, 0.72, 1.0), (0.24, 0.40, 0.86), (0.13, 0.22, 0.55))
    write_png(os.path.join(OUT, "panel_normal.png"), w, h, render(w, h, normal, False))
    write_png(os.path.join(OUT, "panel_grey.png"), w, h, render(w, h, normal, True))
    shapes, s = icons()
    for name, layers in shapes.items():
        write_png(os.path.join(OUT, "icon_%s.png" % name), s, s, render(s, s, layers, False))
        write_png(os.path.join(OUT, "icon_%s_grey.png" % name), s, s, render(s, s, layers, True))
    os.makedirs(ICONS, exist_ok=True)
    shapes, s = side_icons()
    for name, layers in shapes.items():
        write_png(os.path.join(ICONS, "side_%s.png" % name), s, s, render(s, s, layers, False))
    layers, w, h = hand()
    write_png(os.path.join(ICONS, "hand.png"), w, h, render(w, h, layers, False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
