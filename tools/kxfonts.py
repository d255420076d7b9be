#!/usr/bin/python3
"""Makes the font resources of PDF text: the metrics of the twelve standard
PDF fonts and the glyph list that maps glyph names to Unicode.

kxfonts.py OUTPUT_FOLDER

Writes OUTPUT_FOLDER/Fonts/<standard name>.afm, each a copy of the metrics of
the metric-compatible font of the fonts-urw-base35 package, and
OUTPUT_FOLDER/Fonts/glyphlist.txt, the Adobe Glyph List ("name;XXXX" lines,
"#" comments) as python3-fonttools ships it. Runs under Debian's own
interpreter, which has fontTools.
"""

import os
import sys

URW = "/usr/share/fonts/type1/urw-base35"

# Standard PDF name -> metric-compatible font of fonts-urw-base35.
FONTS = {
    "Helvetica": "NimbusSans-Regular",
    "Helvetica-Bold": "NimbusSans-Bold",
    "Helvetica-Oblique": "NimbusSans-Italic",
    "Helvetica-BoldOblique": "NimbusSans-BoldItalic",
    "Times-Roman": "NimbusRoman-Regular",
    "Times-Bold": "NimbusRoman-Bold",
    "Times-Italic": "NimbusRoman-Italic",
    "Times-BoldItalic": "NimbusRoman-BoldItalic",
    "Courier": "NimbusMonoPS-Regular",
    "Courier-Bold": "NimbusMonoPS-Bold",
    "Courier-Oblique": "NimbusMonoPS-Italic",
    "Courier-BoldOblique": "NimbusMonoPS-BoldItalic",
}


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: kxfonts.py OUTPUT_FOLDER")
    folder = os.path.join(sys.argv[1], "Fonts")
    os.makedirs(folder, exist_ok=True)
    for name, source in FONTS.items():
        path = os.path.join(URW, source + ".afm")
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            sys.exit(f"kxfonts: {path}: {e.strerror}: install the Debian package fonts-urw-base35")
        write_if_changed(os.path.join(folder, name + ".afm"), data)
    try:
        from fontTools import agl
        text = agl._aglText
    except (ImportError, AttributeError):
        sys.exit("kxfonts: no Adobe Glyph List: install the Debian package python3-fonttools")
    write_if_changed(os.path.join(folder, "glyphlist.txt"), text.encode("ascii"))


if __name__ == "__main__":
    main()
