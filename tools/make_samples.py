#!/usr/bin/env python3
"""Writes the sample files of the first run's drive C: into data/C/.

    tools/make_samples.py [--tslzw PATH]

Everything is made here with the standard library: texts with DOS line ends, a GIF (LZW
coded, 16 colours), a PCX (run-length coded, four bit planes, 16 colours) and a ZIP. With
--tslzw the program's own compressor also makes the .LZW sample. The output is the same at
every run, so the committed files only change when this script does.
"""

import argparse
import os
import struct
import subprocess
import sys
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "C")

# The 16 colours of the EGA default palette as RGB.
EGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

TEXTS = {
    "README.TXT": """\
Welcome to the sample drive of the Tessaron file manager.

This drive C: lives in your data folder; drive D: is your home
directory. Everything here is yours to try the commands on:

  DOCS\\       letters and notes to view, edit, copy, rename and print
  PICTURES\\   a GIF and a PCX picture: press Enter on them
  ARCHIVES\\   a ZIP archive and an .LZW file made by Compress
  WORK\\       an empty place to copy and move files into
  TESSARON\\   the program's home: its state files and help text
  THIDE\\      the hidden safety directory of Delete and Undel

Press Esc to leave the program, or click the "?" button and then
any part of the screen to read about it.
""",
    "DOCS/LETTER.TXT": """\
Dear reader,

this letter is here so that there is something to look at. Tag it
with T, copy it with C to another drive, or press V to view it.

Yours,
The sample drive
""",
    "DOCS/TODO.TXT": """\
Things to try:
- Tag a few files with T, then Copy or Move them.
- Delete a file, then bring it back with Undel.
- Find every *.TXT on the drive with F.
- Compress this file with Alt+C and expand it again with Alt+U.
""",
    "DOCS/HELLO.BAT": """\
@ECHO OFF
ECHO Hello from the sample drive!
""",
    "WORK/PLAN.TXT": """\
Copy and move files into this folder.
""",
}


def dos_text(text):
    return text.replace("\n", "\r\n").encode("ascii")


# ---- GIF ----

def lzw_gif(pixels, min_code_size):
    """The GIF variant of LZW: variable code sizes up to 12 bits, clear and end codes."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    current = b""
    for p in pixels:
        candidate = current + bytes([p])
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code == 4096:
            emit(clear, size)
            table, next_code, size = reset()
        else:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        current = bytes([p])
    emit(table[current], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sunset(width, height):
    """Bands of sky, a sun and the sea: a few colours with long runs and some detail."""
    pixels = []
    for y in range(height):
        for x in range(width):
            if (x - width // 2) ** 2 + (y - height // 2) ** 2 * 4 < (height // 4) ** 2 * 4:
                c = 14 if y < height // 2 else 6
            elif y < height // 4:
                c = 1
            elif y < height // 2:
                c = 9 if (x + y) % 7 else 15
            else:
                c = 3 if (x // 4 + y) % 3 else 11
            pixels.append(c)
    return pixels


def gif(width, height, pixels):
    header = b"GIF87a" + struct.pack("<HHBBB", width, height, 0x80 | 0x30 | 3, 0, 0)
    palette = b"".join(bytes(c) for c in EGA)
    image = b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data = lzw_gif(pixels, 4)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return header + palette + image + bytes([4]) + blocks + b"\x00;"


# ---- PCX ----

def tiles(width, height):
    return [[((x // 40) + (y // 25)) % 16 for x in range(width)] for y in range(height)]


def rle_pcx(row):
    out, i = bytearray(), 0
    while i < len(row):
        run = 1
        while i + run < len(row) and row[i + run] == row[i] and run < 63:
            run += 1
        if run > 1 or row[i] >= 0xC0:
            out += bytes([0xC0 | run, row[i]])
        else:
            out.append(row[i])
        i += run
    return bytes(out)


def pcx(width, height, rows):
    line = (width + 7) // 8
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 1, 0, 0, width - 1, height - 1, 75, 75)
    header += b"".join(bytes(c) for c in EGA)
    header += struct.pack("<BBHHHH", 0, 4, line, 1, width, height)
    header += bytes(128 - len(header))
    body = bytearray()
    for row in rows:
        for plane in range(4):
            packed = bytearray(line)
            for x, c in enumerate(row):
                if c >> plane & 1:
                    packed[x // 8] |= 0x80 >> (x % 8)
            body += rle_pcx(packed)
    return header + bytes(body)


# ---- ZIP ----

def zip_of(members):
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(1994, 6, 1, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # DOS
            z.writestr(info, data)
    return buf.getvalue()


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{rel}: {len(data)} bytes")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tslzw", help="the program's LZW compressor, for the .LZW sample")
    args = ap.parse_args()

    for rel, text in TEXTS.items():
        write(rel, dos_text(text))
    write("PICTURES/SUNSET.GIF", gif(96, 60, sunset(96, 60)))
    write("PICTURES/TILES.PCX", pcx(320, 200, tiles(320, 200)))
    write("ARCHIVES/LETTERS.ZIP", zip_of([("LETTER.TXT", dos_text(TEXTS["DOCS/LETTER.TXT"])),
                                          ("TODO.TXT", dos_text(TEXTS["DOCS/TODO.TXT"]))]))
    if args.tslzw:
        target = os.path.join(ROOT, "ARCHIVES", "README.LZW")
        subprocess.run([args.tslzw, os.path.join(ROOT, "README.TXT"), target], check=True)
        print(f"ARCHIVES/README.LZW: {os.path.getsize(target)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
