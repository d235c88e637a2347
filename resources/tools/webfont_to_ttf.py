#!/usr/bin/env python3
"""Converts a web font (WOFF or WOFF2) to a plain TrueType file.

    webfont_to_ttf.py <input.woff2> <output.ttf>

Uses Debian's python3-fonttools (and python3-brotli for WOFF2)."""

import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    font = TTFont(sys.argv[1])
    font.flavor = None
    font.save(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
