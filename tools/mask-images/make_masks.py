#!/usr/bin/env python3
"""Draws the clip editor's mask pictures (grey PNGs: white shows the clip, black hides it) and
writes the blend and mask lists. Run from the tree's root: python3 tools/mask-images/make_masks.py"""
import math
import os
import struct
import zlib

W, H = 320, 180
ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "resources")


def png(path, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def draw(coverage):
    """Coverage in 0..1 of a point given in centred units (-1..1 across the shorter side), 4x4 samples."""
    s = min(W, H) / 2.0
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            acc = 0.0
            for sy in range(4):
                for sx in range(4):
                    u = (x + (sx + 0.5) / 4 - W / 2) / s
                    v = (y + (sy + 0.5) / 4 - H / 2) / s
                    acc += coverage(u, v)
            row.append(int(round(255 * acc / 16)))
        rows.append(row)
    return rows


def star(u, v):
    a = math.atan2(v, u) + math.pi / 2
    r = math.hypot(u, v)
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    edge = 0.45 + 0.45 * abs(2 * k - 1) ** 1.6
    return 1.0 if r < edge else 0.0


def heart(u, v):
    x, y = u * 1.25, -v * 1.25 + 0.25
    return 1.0 if (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0 else 0.0


SHAPES = [
    ("circle", lambda u, v: 1.0 if u * u + v * v <= 0.85 ** 2 else 0.0),
    ("ellipse", lambda u, v: 1.0 if (u / 1.55) ** 2 + (v / 0.85) ** 2 <= 1 else 0.0),
    ("rectangle", lambda u, v: 1.0 if abs(u) <= 1.3 and abs(v) <= 0.7 else 0.0),
    ("diamond", lambda u, v: 1.0 if abs(u) / 1.2 + abs(v) / 0.9 <= 1 else 0.0),
    ("star", star),
    ("heart", heart),
    ("soft_circle", lambda u, v: max(0.0, min(1.0, (1.0 - math.hypot(u / 1.4, v / 0.9)) / 0.35))),
    ("gradient_left", lambda u, v: max(0.0, min(1.0, 0.5 + u / 3.2))),
    ("gradient_top", lambda u, v: max(0.0, min(1.0, 0.5 + v / 2.0))),
]

MASK_TITLES = {
    "en": ["None", "Circle", "Ellipse", "Rectangle", "Diamond", "Star", "Heart", "Soft circle", "Fade left",
           "Fade up"],
    "zh": ["无", "圆形", "椭圆", "矩形", "菱形", "星形", "心形", "柔边圆", "左侧渐隐", "上方渐隐"],
}

BLENDS = [  # engine code, English, Chinese
    (0, "Normal", "正常"), (1, "Multiply", "正片叠底"), (2, "Screen", "滤色"), (3, "Overlay", "叠加"),
    (4, "Darken", "变暗"), (5, "Lighten", "变亮"), (6, "Colour dodge", "颜色减淡"), (7, "Colour burn", "颜色加深"),
    (8, "Hard light", "强光"), (9, "Soft light", "柔光"), (10, "Difference", "差值"), (11, "Exclusion", "排除"),
    (12, "Add", "相加"), (13, "Subtract", "减去"),
]


def plist(entries):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<array>"]
    for e in entries:
        out.append("\t<dict>")
        for k, v in e:
            tag = "integer" if isinstance(v, int) else "string"
            out.append(f"\t\t<key>{k}</key>")
            out.append(f"\t\t<{tag}>{v}</{tag}>")
        out.append("\t</dict>")
    out += ["</array>", "</plist>", ""]
    return "\n".join(out)


def main():
    os.makedirs(os.path.join(ROOT, "masks"), exist_ok=True)
    for name, f in SHAPES:
        png(os.path.join(ROOT, "masks", f"mask_{name}.png"), draw(f))
    for lang, suffix in (("en", "_en"), ("zh", "")):
        masks = [[("titleString", MASK_TITLES[lang][0]), ("imageString", ""), ("maskImageString", "")]]
        for i, (name, _) in enumerate(SHAPES):
            masks.append([("titleString", MASK_TITLES[lang][i + 1]), ("imageString", f"mask_{name}"),
                          ("maskImageString", f"mask_{name}")])
        with open(os.path.join(ROOT, f"MaskSetting{suffix}.plist"), "w", encoding="utf-8") as f:
            f.write(plist(masks))
        blends = [[("Type", t), ("Image", ""), ("Title", en if lang == "en" else zh)] for t, en, zh in BLENDS]
        with open(os.path.join(ROOT, f"BlendSetting{suffix}.plist"), "w", encoding="utf-8") as f:
            f.write(plist(blends))


if __name__ == "__main__":
    main()
