#!/usr/bin/env python3
"""Turns the English text file into C++ source: one UTF-32 literal per text identifier.

Usage: GenerateTextTable.py <EnglishTexts.txt> <output.cpp>

The input holds one line per identifier, 0 upwards without gaps, each made of the identifier, a
tab and the text in double quotes, with \\n, \\" and \\\\ as the only escapes. Lines starting with
'#' and blank lines are ignored. Any other shape stops the build with the offending line.
"""

import re
import sys

LINE = re.compile(r'^(\d+)\t"((?:[^"\\]|\\.)*)"$')
ESCAPES = {"n": "\n", '"': '"', "\\": "\\"}


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def decode(path, number, body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            nxt = body[i + 1]
            if nxt not in ESCAPES:
                fail(path, number, f"unknown escape \\{nxt}")
            out.append(ESCAPES[nxt])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_texts(path):
    texts = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, raw in enumerate(f, start=1):
            line = raw.rstrip("\n")
            if line.endswith("\r"):
                fail(path, number, "carriage return in line (the file must use LF line ends)")
            if not line or line.startswith("#"):
                continue
            match = LINE.match(line)
            if not match:
                fail(path, number, "expected: identifier, tab, text in double quotes")
            ident = int(match.group(1))
            if ident != len(texts):
                fail(path, number, f"identifier {ident} where {len(texts)} was expected")
            texts.append(decode(path, number, match.group(2)))
    return texts


def cpp_literal(text):
    parts = []
    for c in text:
        code = ord(c)
        if c == "\n":
            parts.append("\\n")
        elif c in '"\\':
            parts.append("\\" + c)
        elif 0x20 <= code < 0x7F:
            parts.append(c)
        else:
            parts.append(f"\\U{code:08X}")
    return 'U"' + "".join(parts) + '"'


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: GenerateTextTable.py <EnglishTexts.txt> <output.cpp>")
    source, output = sys.argv[1], sys.argv[2]
    texts = read_texts(source)
    lines = [
        "// Generated from app/text/EnglishTexts.txt by app/text/GenerateTextTable.py. Do not edit.",
        '#include "app/text/internal/EnglishTextLiterals.h"',
        "",
        f"static_assert(CLocalStringManager::TextCount == {len(texts)},",
        '              "EnglishTexts.txt must hold one line per text identifier");',
        "",
        "const char32_t* const g_englishTextLiterals[CLocalStringManager::TextCount] = {",
    ]
    lines += [f"    {cpp_literal(t)},  // {i}" for i, t in enumerate(texts)]
    lines += ["};", ""]
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
