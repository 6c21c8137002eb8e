#!/usr/bin/python3
"""Prints the outlines of the given characters in Noto Sans CJK SC Bold as JSON:
{char: {"d": SVG path in font units (y up), "xMin", "yMin", "xMax", "yMax", "unitsPerEm"}}.
Used by make-images.mjs to draw the service-type icons; needs Debian's fonts-noto-cjk and
python3-fonttools. Usage: glyph-path.py 练陪
"""
import json
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTCollection

SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"


def main(text):
    collection = TTCollection(SOURCE)
    font = next(f for f in collection.fonts if f["name"].getDebugName(4) == "Noto Sans CJK SC Bold")
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    out = {}
    for ch in text:
        name = cmap[ord(ch)]
        pen = SVGPathPen(glyphs)
        glyphs[name].draw(pen)
        bounds = BoundsPen(glyphs)
        glyphs[name].draw(bounds)
        x_min, y_min, x_max, y_max = bounds.bounds
        out[ch] = {"d": pen.getCommands(), "xMin": x_min, "yMin": y_min, "xMax": x_max, "yMax": y_max,
                   "unitsPerEm": font["head"].unitsPerEm}
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
