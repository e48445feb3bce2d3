#!/usr/bin/python3
"""The characters the game can draw, for cutting the browser build's font down.

The page downloads its font with the scenes; the full DejaVu Sans Bold holds
thousands of glyphs the game never shows. This lists, one hex code point a
line (pyftsubset's --unicodes-file), what the game's texts can use:

  - every character of the scene files (labels, captions, names),
  - every character of the string literals in the C++ sources (texts the code
    composes: counters, ad captions, error lines on screen),
  - always printable ASCII and Latin-1 (numbers, names a player types, texts
    other code composes at run time), and the typographic marks a caption may
    use: dashes, quotes, bullets, the ellipsis, arrows, the euro and trade
    mark signs.

  tools/web_font_glyphs.py --out FILE [--check-font FONT] ROOT...

With --check-font, the subset font is checked afterwards instead: every listed
character that the full font has must be in it (exit 1, naming them, if not).
"""
import argparse
import pathlib
import sys

# Always kept, whatever the texts say today.
ALWAYS = [
    (0x20, 0x7E),      # printable ASCII
    (0xA0, 0xFF),      # Latin-1
    (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis
    (0x2030, 0x203A),  # per mille, primes, angle quotes
    (0x2190, 0x2199),  # arrows
    (0x20AC, 0x20AC),  # euro
    (0x2122, 0x2122),  # trade mark
    (0x2212, 0x2212),  # minus
    (0x00D7, 0x00D7),  # multiplication sign (a prize times N)
    (0xFFFD, 0xFFFD),  # what malformed text shows
]

SOURCE_SUFFIXES = {".cpp", ".h", ".hpp", ".cc", ".inc"}
TEXT_SUFFIXES = {".scene", ".prefab", ".json", ".txt", ".script"}
# Larger files than this are not texts of ours.
MAX_FILE = 8 * 1024 * 1024

SIMPLE_ESCAPES = {
    "n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b",
    "f": "\f", "v": "\v", "\\": "\\", "'": "'", '"': '"', "?": "?",
}


def decode_escapes(body):
    """The bytes a C++ string literal's body stands for (UTF-8 source)."""
    out = bytearray()
    i = 0
    n = len(body)
    while i < n:
        c = body[i]
        if c != "\\" or i + 1 >= n:
            out += c.encode("utf-8", "replace")
            i += 1
            continue
        e = body[i + 1]
        if e in "uU":
            width = 4 if e == "u" else 8
            digits = body[i + 2:i + 2 + width]
            try:
                out += chr(int(digits, 16)).encode("utf-8")
            except (ValueError, OverflowError):
                pass
            i += 2 + width
        elif e == "x":
            j = i + 2
            while j < n and j < i + 4 and body[j] in "0123456789abcdefABCDEF":
                j += 1
            if j > i + 2:
                out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < n and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out += SIMPLE_ESCAPES.get(e, e).encode("utf-8")
            i += 2
    return out


def in_number(source, i):
    """Whether the quote at i is a digit separator (1'000, 0xFF'FF)."""
    if i + 1 >= len(source) or not source[i + 1].isalnum():
        return False
    j = i
    # A number is short: looking back a bounded way keeps the pass linear.
    while j > 0 and i - j < 64 and (source[j - 1].isalnum() or source[j - 1] in "'."):
        j -= 1
    return j < i and source[j].isdigit()


def string_literals(source):
    """The texts of a C++ source's string literals, comments left out.

    One pass over the text: comments, character literals, plain and raw
    string literals are each skipped or taken whole, so the cost is linear in
    the file.
    """
    texts = []
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            j = source.find("\n", i)
            i = n if j < 0 else j + 1
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "R" and source.startswith('R"', i) and (i == 0 or not (source[i - 1].isalnum() and source[i - 1] not in "uU8L")):
            # R"delim( ... )delim"
            open_paren = source.find("(", i + 2)
            if open_paren < 0 or open_paren - (i + 2) > 16:
                i += 2
                continue
            delim = source[i + 2:open_paren]
            close = source.find(")" + delim + '"', open_paren + 1)
            end = n if close < 0 else close
            texts.append(source[open_paren + 1:end])
            i = n if close < 0 else close + len(delim) + 2
        elif c in "\"'":
            if c == "'" and in_number(source, i):
                i += 1
                continue
            j = i + 1
            while j < n and source[j] != c and source[j] != "\n":
                j += 2 if source[j] == "\\" else 1
            if c == '"':
                texts.append(decode_escapes(source[i + 1:min(j, n)]).decode("utf-8", "ignore"))
            i = j + 1
        else:
            i += 1
    return texts


def read_text(path):
    if not path.is_file() or path.is_symlink() or path.stat().st_size > MAX_FILE:
        return None
    return path.read_bytes().decode("utf-8", "replace")


def collect(roots):
    points = set()
    for lo, hi in ALWAYS:
        points.update(range(lo, hi + 1))
    for root in roots:
        root = pathlib.Path(root)
        files = [root] if root.is_file() else sorted(p for p in root.rglob("*") if p.is_file())
        for path in files:
            suffix = path.suffix.lower()
            if suffix not in SOURCE_SUFFIXES and suffix not in TEXT_SUFFIXES:
                continue
            text = read_text(path)
            if text is None:
                continue
            pieces = string_literals(text) if suffix in SOURCE_SUFFIXES else [text]
            for piece in pieces:
                points.update(ord(ch) for ch in piece if ord(ch) >= 0x20 and ch != "\ufeff")
    # Line breaks and tabs are laid out, never drawn.
    return sorted(p for p in points if p >= 0x20 and not 0xD800 <= p <= 0xDFFF)


def font_points(font):
    from fontTools.ttLib import TTFont

    return set(TTFont(font)["cmap"].getBestCmap().keys())


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", help="write the code points here, one hex a line")
    ap.add_argument("--check-font", nargs=2, metavar=("FULL", "SUBSET"),
                    help="check that SUBSET holds every listed character FULL has")
    ap.add_argument("roots", nargs="+", help="folders (or files) whose texts the game draws")
    args = ap.parse_args(argv)
    points = collect(args.roots)
    if args.out:
        text = "".join(f"U+{p:04X}\n" for p in points)
        out = pathlib.Path(args.out)
        tmp = out.with_name(out.name + ".tmp")
        tmp.unlink(missing_ok=True)
        tmp.write_text(text, encoding="ascii")
        tmp.replace(out)
    if args.check_font:
        full, subset = (font_points(f) for f in args.check_font)
        missing = [p for p in points if p in full and p not in subset]
        if missing:
            print("the cut font lacks: " + " ".join(f"U+{p:04X}" for p in missing), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
