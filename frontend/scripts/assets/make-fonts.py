#!/usr/bin/python3
"""Writes the two interface fonts into public/fonts/ as WOFF2 subsets of Noto Sans CJK SC.

Needs Debian's fonts-noto-cjk, fonts-noto-cjk-extra, python3-fonttools and python3-brotli
(only to regenerate the committed files). Usage: scripts/assets/make-fonts.py

The subset keeps ASCII, Latin-1, common punctuation and symbols, the first level of GB 2312
(the 3,755 most frequent characters) and every other CJK character that the front end's own
sources use, so the interface texts never fall back to another face mid-word. Characters outside
the subset fall back to the next family of the font stack.
"""
import pathlib
import re

from fontTools import subset
from fontTools.ttLib import TTCollection

HERE = pathlib.Path(__file__).resolve().parent
FRONTEND = HERE.parent.parent
OUT = FRONTEND / "public" / "fonts"
NOTO = pathlib.Path("/usr/share/fonts/opentype/noto")

# output file -> source weight
FACES = {
    "PingFang-Medium.woff2": "Medium",
    "AlimamaFangYuanTiVF-Thin.woff2": "Thin",
}

SOURCE_DIRS = ["app", "popups", "api", "chat", "workspace", "settings"]
CJK = re.compile(r"[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")


def gb2312_level1():
    out = []
    for hi in range(0xB0, 0xD8):
        for lo in range(0xA1, 0xFF):
            try:
                out.append(bytes([hi, lo]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return out


def source_characters():
    found = set()
    for name in SOURCE_DIRS:
        folder = FRONTEND / name
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix in (".js", ".vue", ".css") and "__tests__" not in path.parts:
                found.update(CJK.findall(path.read_text(encoding="utf-8")))
    return found


def codepoints():
    points = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    points |= set(range(0x2010, 0x2028)) | set(range(0x2030, 0x203B))  # dashes, quotes, ellipsis, per mille
    points |= {0x20AC, 0x2103, 0x2116, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2212, 0x221E}
    points |= set(range(0x2460, 0x2474))  # circled numbers
    points |= set(range(0x25A0, 0x25D0)) | set(range(0x2605, 0x2607))  # shapes, stars
    points |= set(range(0x3000, 0x3040))  # CJK symbols and punctuation
    points |= set(range(0xFF01, 0xFF5F)) | set(range(0xFFE0, 0xFFE7))  # full-width forms
    points |= {ord(c) for c in gb2312_level1()}
    points |= {ord(c) for c in source_characters()}
    return sorted(points)


def licence_text(copyright_line):
    """The OFL text as Debian ships it for these fonts, below the fonts' own copyright line."""
    lines = (pathlib.Path("/usr/share/doc/fonts-noto-cjk/copyright")).read_text(encoding="utf-8").splitlines()
    start = lines.index("License: SIL-1.1", lines.index("License: SIL-1.1") + 1)
    body = []
    for line in lines[start + 1:]:
        if not line.startswith(" "):
            break
        body.append("" if line == " ." else line[1:])
    header = [
        "The fonts PingFang-Medium.woff2 and AlimamaFangYuanTiVF-Thin.woff2 are subsets of",
        "Noto Sans CJK SC Medium and Noto Sans CJK SC Thin (Debian packages fonts-noto-cjk and",
        "fonts-noto-cjk-extra), converted to WOFF2. Their font names are unchanged.",
        "",
        f"Copyright {copyright_line}",
        "",
    ]
    return "\n".join(header + body) + "\n"


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    copyright_line = None
    points = codepoints()
    for out_name, weight in FACES.items():
        collection = TTCollection(str(NOTO / f"NotoSansCJK-{weight}.ttc"))
        font = next(f for f in collection.fonts if f["name"].getDebugName(4) == f"Noto Sans CJK SC {weight}")
        copyright_line = font["name"].getDebugName(0)
        options = subset.Options()
        options.flavor = "woff2"
        options.name_IDs = ["*"]  # keep the copyright and licence records
        options.name_languages = ["*"]
        options.hinting = False
        options.desubroutinize = True  # compresses better under WOFF2's brotli
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=points)
        subsetter.subset(font)
        font.flavor = "woff2"
        font.recalcTimestamp = False  # same input, same bytes
        target = OUT / out_name
        font.save(str(target))
        print(f"{target.name}: {len(points)} code points, {target.stat().st_size} bytes")
    (OUT / "OFL.txt").write_text(licence_text(copyright_line), encoding="utf-8")


if __name__ == "__main__":
    main()
