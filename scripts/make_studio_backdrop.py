#!/usr/bin/env python3
"""Draws the studio's own seamless paper backdrop: a soft radial grey gradient with a little grain."""
import random, struct, sys, zlib

def main(path, w=1024, h=768):
    random.seed(7)
    rows = bytearray()
    cx, cy = w * 0.5, h * 0.42
    for y in range(h):
        rows.append(0)
        for x in range(w):
            d = (((x - cx) / w) ** 2 + ((y - cy) / h) ** 2) ** 0.5
            v = 0.58 - 0.42 * min(1.0, d * 1.35) ** 1.6 + random.uniform(-0.006, 0.006)
            g = max(0, min(255, int(v * 255)))
            rows += bytes((g, g, min(255, g + 4)))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/set/studio_paper.png")
