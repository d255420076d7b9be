#!/usr/bin/python3
"""Outside references for the image tests.

kx_image_oracle.py png-fixtures DIR   writes small PNG files of every layout
                                      (written here, chunk by chunk) and a GIF
kx_image_oracle.py dump FILE          prints a picture decoded by PIL as
                                      "W H" and rows of aarrggbb words
kx_image_oracle.py jpeg-fixtures DIR  writes source.ppm and source.png (the
                                      same pixels) and cmyk.jpg (PIL)
kx_image_oracle.py cmyk-dump FILE     prints a CMYK JPEG converted by PIL
kx_image_oracle.py hdr-check FILE W H L
                                      checks a saved HDR file: 20-byte header,
                                      one zlib stream with nothing after it,
                                      the floats of kxprobe hdr-save
kx_image_oracle.py hdr-write FILE VERSION W H L
                                      writes an HDR file of that version with
                                      the same floats (no layer count before 2)
"""

import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    per = 8 // depth
    out = bytearray()
    for i in range(0, len(samples), per):
        byte = 0
        for j in range(per):
            s = samples[i + j] if i + j < len(samples) else 0
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def write_png(path, w, h, color_type, depth, pixel, palette=None, trns=None, interlace=False):
    """pixel(x, y) gives the tuple of samples of one pixel."""
    raw = bytearray()
    if interlace:
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, w, dx))
            if not xs:
                continue
            for y in range(y0, h, dy):
                raw += b"\0" + pack_row([s for x in xs for s in pixel(x, y)], depth)
    else:
        for y in range(h):
            raw += b"\0" + pack_row([s for x in range(w) for s in pixel(x, y)], depth)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, color_type, 0, 0, 1 if interlace else 0))
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(bytes(raw)))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def value(x, y, k, top=255):
    return (x * 37 + y * 91 + k * 53 + x * y * 7) % (top + 1)


def png_fixtures(folder):
    w, h = 13, 7
    wide = 65535
    write_png(f"{folder}/rgba8.png", w, h, 6, 8, lambda x, y: tuple(value(x, y, k) for k in range(4)))
    write_png(f"{folder}/rgba16.png", w, h, 6, 16, lambda x, y: tuple(value(x, y, k, wide) for k in range(4)))
    write_png(f"{folder}/rgb8.png", w, h, 2, 8, lambda x, y: tuple(value(x, y, k) for k in range(3)))
    write_png(f"{folder}/rgb16.png", w, h, 2, 16, lambda x, y: tuple(value(x, y, k, wide) for k in range(3)))
    palette = [(value(i, 3, 0), value(i, 5, 1), value(i, 7, 2)) for i in range(16)]
    write_png(f"{folder}/palette.png", w, h, 3, 8, lambda x, y: ((x + y) % 16,), palette=palette)
    write_png(f"{folder}/palette_trns.png", w, h, 3, 8, lambda x, y: ((x + y) % 16,), palette=palette,
              trns=bytes(value(i, 1, 3) for i in range(10)))
    write_png(f"{folder}/grey8.png", w, h, 0, 8, lambda x, y: (value(x, y, 0),))
    write_png(f"{folder}/greyalpha8.png", w, h, 4, 8, lambda x, y: (value(x, y, 0), value(x, y, 3)))
    write_png(f"{folder}/interlaced.png", 19, 11, 6, 8, lambda x, y: tuple(value(x, y, k) for k in range(4)),
              interlace=True)
    write_png(f"{folder}/palette4.png", w, h, 3, 4, lambda x, y: ((x + y) % 16,), palette=palette)
    from PIL import Image
    Image.new("RGB", (4, 4), (200, 10, 10)).save(f"{folder}/picture.gif")
    with open(f"{folder}/rgba8.png", "rb") as f:
        whole = f.read()
    with open(f"{folder}/truncated.png", "wb") as f:
        f.write(whole[: len(whole) - 40])


def print_words(w, h, words):
    lines = [f"{w} {h}"]
    for y in range(h):
        lines.append(" ".join(f"{words[x + y * w]:08x}" for x in range(w)))
    sys.stdout.write("\n".join(lines) + "\n")


def dump(path):
    from PIL import Image
    im = Image.open(path).convert("RGBA")
    w, h = im.size
    words = [a << 24 | r << 16 | g << 8 | b for (r, g, b, a) in im.getdata()]
    print_words(w, h, words)


def jpeg_fixtures(folder):
    from PIL import Image
    w, h = 37, 21
    im = Image.new("RGB", (w, h))
    im.putdata([(value(x, y, 0), value(x, y, 1), (x * 9 + y * 11) % 256) for y in range(h) for x in range(w)])
    im.save(f"{folder}/source.ppm")
    im.save(f"{folder}/source.png")
    patches = [(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0), (40, 120, 200, 0), (128, 128, 128, 0)]
    cmyk = Image.new("CMYK", (8 * len(patches), 8))
    cmyk.putdata([patches[x // 8] for y in range(8) for x in range(8 * len(patches))])
    cmyk.save(f"{folder}/cmyk.jpg", quality=100)


def cmyk_dump(path):
    from PIL import Image
    im = Image.open(path).convert("RGB")
    w, h = im.size
    print_words(w, h, [0xFF000000 | r << 16 | g << 8 | b for (r, g, b) in im.getdata()])


def hdr_floats(w, h, layers):
    colours = []
    for i in range(w * h):
        colours += [i + 0.5, i * 0.25, i * 0.125]
    out = struct.pack(f"<{len(colours)}f", *colours)
    for k in range(layers):
        out += struct.pack(f"<{w * h}f", *[k * 1000 + i for i in range(w * h)])
    return out


def hdr_check(path, w, h, layers):
    with open(path, "rb") as f:
        data = f.read()
    magic, version, fw, fh, fl = struct.unpack("<IIiii", data[:20])
    assert (magic, version, fw, fh, fl) == (0x00120872, 2, w, h, layers), (magic, version, fw, fh, fl)
    inflater = zlib.decompressobj()
    body = inflater.decompress(data[20:])
    assert inflater.eof, "the zlib stream is not finished"
    assert inflater.unused_data == b"", "bytes follow the zlib stream"
    assert body == hdr_floats(w, h, layers), "the floats differ"
    print("ok")


def hdr_write(path, version, w, h, layers):
    head = struct.pack("<IIii", 0x00120872, version, w, h)
    if version >= 2:
        head += struct.pack("<i", layers)
    with open(path, "wb") as f:
        f.write(head + zlib.compress(hdr_floats(w, h, layers if version >= 2 else 0)))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "png-fixtures":
        png_fixtures(args[0])
    elif command == "dump":
        dump(args[0])
    elif command == "jpeg-fixtures":
        jpeg_fixtures(args[0])
    elif command == "cmyk-dump":
        cmyk_dump(args[0])
    elif command == "hdr-check":
        hdr_check(args[0], *map(int, args[1:4]))
    elif command == "hdr-write":
        hdr_write(args[0], *map(int, args[1:5]))
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
