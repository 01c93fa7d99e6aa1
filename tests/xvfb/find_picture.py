#!/usr/bin/env python3
"""Finds where a window's picture lies inside a larger screenshot, both X window dumps (xwd).

Usage: find_picture.py window.xwd screen.xwd [allowed]
Prints "x y" of the window's top-left corner in the screenshot where every pixel but at most
`allowed` (default 0) is the same, and exits 0; exits 1 when the picture is nowhere there.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xwd2png import read_xwd  # noqa: E402


def differing(window_rows, screen_rows, x, y, allowed):
    count = 0
    width = len(window_rows[0]) // 3
    for row, line in enumerate(window_rows):
        other = screen_rows[y + row][x * 3:(x + width) * 3]
        if other == line:
            continue
        count += sum(1 for i in range(0, len(line), 3) if line[i:i + 3] != other[i:i + 3])
        if count > allowed:
            break
    return count


def find(window_rows, screen_rows, allowed):
    height = len(window_rows)
    # The window's top row (its title bar's edge) finds the candidates; the whole picture decides.
    top = window_rows[0]
    for y in range(len(screen_rows) - height + 1):
        start = 0
        while True:
            at = screen_rows[y].find(top, start)
            if at < 0:
                break
            start = at + 1
            if at % 3 == 0 and differing(window_rows, screen_rows, at // 3, y, allowed) <= allowed:
                return at // 3, y
    return None


def main():
    with open(sys.argv[1], "rb") as f:
        _, _, window_rows = read_xwd(f.read())
    with open(sys.argv[2], "rb") as f:
        _, _, screen_rows = read_xwd(f.read())
    allowed = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    found = find(window_rows, screen_rows, allowed)
    if not found:
        sys.exit(1)
    print(*found)


if __name__ == "__main__":
    main()
