#!/usr/bin/env python3
"""Writes a two-image icon (16x16 and 32x32, 32-bit BMP images with their masks) to OUT.

Usage: make_icon.py OUT"""
import struct
import sys

images = []
for size, colour in ((16, b"\x00\x00\xff\xff"), (32, b"\x00\xff\x00\xff")):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    mask = b"\x00" * (((size + 31) // 32) * 4 * size)
    images.append((size, header + colour * size * size + mask))
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in images:
    out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open(sys.argv[1], "wb").write(out + b"".join(data for _, data in images))
