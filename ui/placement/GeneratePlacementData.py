#!/usr/bin/env python3
"""Turns the readable placement table into the serialized placement data, as C++ source.

Usage: GeneratePlacementData.py <DialogPlacement.txt> <output.cpp>

Byte format (little-endian): dialog count (u32); per dialog its name (u16), root count (u16) and
the roots; a node record is id (u16), offset (s16), border (u8, 1 left .. 4 bottom), child count
(u8) and its children, depth-first. A table that breaks the rules stops the build with the line.
"""

import re
import struct
import sys

BORDERS = {"left": 1, "top": 2, "right": 3, "bottom": 4}
DIALOG = re.compile(r"^dialog (\d+)$")
ROOT = re.compile(r"^root (\d+) (left|top|right|bottom)$")
NODE = re.compile(r"^(\d+) (left|top|right|bottom) ([+-]\d+)$")


class Node:
    def __init__(self, ident, border, offset):
        self.ident, self.border, self.offset, self.children = ident, border, offset, []


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def parse(path):
    dialogs = []  # (name, [root nodes])
    stack = []  # (indent, node)
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            indent = len(line) - len(line.lstrip(" "))
            text = line.strip()
            if indent % 2:
                fail(path, number, "indentation must be a multiple of two spaces")
            match = DIALOG.match(text)
            if match:
                if indent:
                    fail(path, number, "a dialog line is not indented")
                dialogs.append((int(match.group(1)), []))
                stack = []
                continue
            if not dialogs:
                fail(path, number, "a root or node before the first dialog")
            match = ROOT.match(text)
            if match:
                if indent != 2:
                    fail(path, number, "a root is indented by two spaces")
                root = Node(int(match.group(1)), BORDERS[match.group(2)], 0)
                dialogs[-1][1].append(root)
                stack = [(indent, root)]
                continue
            match = NODE.match(text)
            if not match:
                fail(path, number, f"cannot read '{text}'")
            while stack and stack[-1][0] >= indent:
                stack.pop()
            if not stack or stack[-1][0] != indent - 2:
                fail(path, number, "a node must be indented one level below its parent")
            offset = int(match.group(3))
            if not -32768 <= offset <= 32767:
                fail(path, number, "offset out of range")
            node = Node(int(match.group(1)), BORDERS[match.group(2)], offset)
            parent = stack[-1][1]
            if len(parent.children) == 255:
                fail(path, number, "more than 255 children")
            parent.children.append(node)
            stack.append((indent, node))
    for name, roots in dialogs:
        if name > 0xFFFF:
            sys.exit(f"{path}: dialog {name} does not fit 16 bits")
        if len(roots) > 0xFFFF:
            sys.exit(f"{path}: dialog {name} has too many roots")
    return dialogs


def write_node(out, node):
    if node.ident > 0xFFFF:
        sys.exit(f"control {node.ident} does not fit 16 bits")
    out += struct.pack("<HhBB", node.ident, node.offset, node.border, len(node.children))
    for child in node.children:
        write_node(out, child)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dialogs = parse(sys.argv[1])
    out = bytearray(struct.pack("<I", len(dialogs)))
    for name, roots in dialogs:
        out += struct.pack("<HH", name, len(roots))
        for root in roots:
            write_node(out, root)
    rows = [", ".join(str(b) for b in out[i:i + 20]) for i in range(0, len(out), 20)]
    body = ",\n    ".join(rows)
    with open(sys.argv[2], "w", encoding="utf-8") as target:
        target.write("// Generated from ui/placement/DialogPlacement.txt; do not edit.\n")
        target.write('#include "ui/placement/PlacementData.h"\n\n')
        target.write(f"const unsigned char kDefaultPlacementData[] = {{\n    {body}}};\n")
        target.write(f"const unsigned kDefaultPlacementDataSize = {len(out)};\n")


if __name__ == "__main__":
    main()
