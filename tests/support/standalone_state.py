#!/usr/bin/env python3
"""Prints the processor state that the standalone application keeps in its settings
file ($HOME/.config/ZORVIK/ZORVIK.settings), one "id value" line per parameter, sorted
by id. With --all before the file it prints every other value in the file first, one
"name value" line each (a value that is XML itself as its canonical text), sorted by
name. Exits with 1 when the file or the state is missing or unreadable.

The state is stored as JUCE stores it: the "filterState" value is JUCE's own base-64
form of the block ("<size>.<characters>", six bits per character, lowest bits first),
and the block is JUCE's binary XML: "VC2!", a 32-bit length, the XML text, a zero."""

import struct
import sys
import xml.etree.ElementTree as ElementTree

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_juce_base64(text):
    size_text, _, characters = text.partition(".")
    size = int(size_text)
    bits = 0
    for position, character in enumerate(characters):
        bits |= ALPHABET.index(character) << (6 * position)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def main(arguments):
    print_all = arguments[0] == "--all"
    settings_path = arguments[-1]
    try:
        root = ElementTree.parse(settings_path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"no readable settings file: {error}", file=sys.stderr)
        return 1

    if print_all:
        for value in sorted(root.iter("VALUE"), key=lambda v: v.get("name")):
            if value.get("name") != "filterState":
                children = list(value)
                text = ElementTree.canonicalize(ElementTree.tostring(children[0])) if children else value.get("val")
                print(value.get("name"), text)

    encoded = next((v.get("val") for v in root.iter("VALUE") if v.get("name") == "filterState"), None)
    if not encoded:
        print("the settings file holds no state", file=sys.stderr)
        return 1

    block = decode_juce_base64(encoded)
    if block[:4] != b"VC2!":
        print("the state is not JUCE's binary XML", file=sys.stderr)
        return 1

    (length,) = struct.unpack_from("<I", block, 4)
    tree = ElementTree.fromstring(block[8:8 + length].rstrip(b"\0"))
    for param in sorted(tree.iter("PARAM"), key=lambda p: p.get("id")):
        print(param.get("id"), param.get("value"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
