#!/usr/bin/python3
"""Draws a tmux pane capture (capture-pane -e -p -N) as a PNG picture.

Each cell's character is drawn in a monospace font in the colours the
capture's SGR sequences give it, with the 16 colours of a VGA text screen.
The 256-colour and direct-colour forms are decoded as well. Usage:

    render_screen.py CAPTURE OUT.png [--cursor COLUMN,ROW] [--font FILE]

COLUMN and ROW count from 0 as tmux reports them; the cursor is drawn as the
PC's underline cursor in the cell's foreground colour.
"""

import argparse
import functools
import re
import unicodedata

from PIL import Image, ImageDraw, ImageFont

COLUMNS, ROWS = 80, 25
FONT_SIZE = 20  # DejaVu Sans Mono: a 12 x 24 pixel cell
DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

# SGR colour numbers 0-15 (black, red, green, yellow, blue, magenta, cyan,
# white, then the bright ones) in the VGA palette: yellow is the PC's brown.
VGA = [
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA,
    0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF,
    0x55FFFF, 0xFFFFFF,
]
DEFAULT_FG, DEFAULT_BG = 7, 0  # the PC's grey on black

# CSI sequences (SGR among them), OSC strings, and other two-byte escapes.
ESCAPE = re.compile(r"\x1b(?:\[([0-?]*)[ -/]*([@-~])|\][^\x07\x1b]*(?:\x07|\x1b\\)|[ -/]*[0-~])")


def rgb(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def palette256(n):
    if n < 16:
        return rgb(VGA[n])
    if n < 232:
        n -= 16
        steps = (0, 95, 135, 175, 215, 255)
        return steps[n // 36], steps[n // 6 % 6], steps[n % 6]
    level = 8 + 10 * (n - 232)
    return level, level, level


class Attributes:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None  # None: the default; int: palette index; tuple: RGB
        self.bg = None
        self.bold = self.reverse = self.underline = self.hidden = False

    def colours(self):
        fg = DEFAULT_FG if self.fg is None else self.fg
        bg = DEFAULT_BG if self.bg is None else self.bg
        if isinstance(fg, int) and fg < 8 and self.bold:
            fg += 8  # bold shows the bright colour, as on the PC
        fg, bg = (palette256(c) if isinstance(c, int) else c for c in (fg, bg))
        if self.reverse:
            fg, bg = bg, fg
        return fg, bg

    def apply(self, parameters):
        # Groups split by ';'; an extended colour comes either as following
        # groups (38;5;N, 38;2;R;G;B) or as one group of ':' parts
        # (38:5:N, 38:2:R:G:B, 38:2:SPACE:R:G:B).
        groups = [[int(p) if p else 0 for p in g.split(":")] for g in parameters.split(";")]
        i = 0
        while i < len(groups):
            c, parts = groups[i][0], groups[i][1:]
            if c in (38, 48):
                if not parts:
                    parts = [g[0] for g in groups[i + 1:i + 5]]
                    i += {5: 2, 2: 4}.get(parts[0] if parts else None, 0)
                elif parts[0] == 2 and len(parts) == 5:
                    del parts[1]
                colour = None
                if parts[:1] == [5] and len(parts) >= 2:
                    colour = parts[1]
                elif parts[:1] == [2] and len(parts) >= 4:
                    colour = tuple(v & 0xFF for v in parts[1:4])
                if c == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            else:
                self.set(c)
            i += 1

    def set(self, c):
        if c == 0:
            self.reset()
        elif c in (1, 22):
            self.bold = c == 1
        elif c in (4, 24):
            self.underline = c == 4
        elif c in (7, 27):
            self.reverse = c == 7
        elif c in (8, 28):
            self.hidden = c == 8
        elif 30 <= c <= 37:
            self.fg = c - 30
        elif 40 <= c <= 47:
            self.bg = c - 40
        elif 90 <= c <= 97:
            self.fg = c - 90 + 8
        elif 100 <= c <= 107:
            self.bg = c - 100 + 8
        elif c == 39:
            self.fg = None
        elif c == 49:
            self.bg = None


def parse(text):
    """The cells of the capture: rows of (character, fg, bg, underline)."""
    attributes = Attributes()
    blank = (" ",) + attributes.colours() + (False,)
    grid = [[blank] * COLUMNS for _ in range(ROWS)]
    for row, line in enumerate(text.split("\n")[:ROWS]):
        column = 0
        position = 0
        while position < len(line):
            match = ESCAPE.match(line, position)
            if match:
                if match.group(2) == "m":
                    attributes.apply(match.group(1))
                position = match.end()
                continue
            char = line[position]
            position += 1
            if unicodedata.combining(char) or column >= COLUMNS:
                continue
            fg, bg = attributes.colours()
            shown = " " if attributes.hidden else char
            grid[row][column] = (shown, fg, bg, attributes.underline)
            column += 1
            if unicodedata.east_asian_width(char) in ("W", "F") and column < COLUMNS:
                grid[row][column] = (" ", fg, bg, False)
                column += 1
    return grid


@functools.cache
def cell_glyph(font_file, char, width, height):
    """A box-drawing or block glyph as a mask of exactly one cell.

    Drawn at one pixel per font unit and scaled to the cell, so that its
    lines run to the cell's edges and meet the next cell's without a seam or
    an overlap, whatever the rounding of the cell size.
    """
    font = ImageFont.truetype(font_file, 2048)
    ascent, descent = font.getmetrics()
    mask = Image.new("L", (round(font.getlength(char)), ascent + descent))
    ImageDraw.Draw(mask).text((0, ascent), char, font=font, fill=255, anchor="ls")
    return mask.resize((width, height), Image.BOX)


def draw(grid, font_file, cursor):
    font = ImageFont.truetype(font_file, FONT_SIZE)
    ascent, descent = font.getmetrics()
    width, height = round(font.getlength("M")), ascent + descent
    image = Image.new("RGB", (COLUMNS * width, ROWS * height))
    pen = ImageDraw.Draw(image)
    # Backgrounds first: a glyph reaching past its cell (box lines do) is
    # not covered by the next cell's background.
    for y, row in enumerate(grid):
        for x, (_, _, bg, _) in enumerate(row):
            pen.rectangle([x * width, y * height, (x + 1) * width - 1, (y + 1) * height - 1], fill=bg)
    for y, row in enumerate(grid):
        for x, (char, fg, _, underline) in enumerate(row):
            if "\u2500" <= char <= "\u259f":
                image.paste(fg, (x * width, y * height), cell_glyph(font_file, char, width, height))
            elif char != " ":
                pen.text((x * width, y * height), char, font=font, fill=fg)
            if underline:
                pen.line([x * width, (y + 1) * height - 3, (x + 1) * width - 1, (y + 1) * height - 3], fill=fg)
    if cursor is not None:
        x, y = cursor
        fg = grid[y][x][1]
        # Scan lines 14 and 15 of the PC's 16: the lowest eighth of the cell.
        pen.rectangle([x * width, (y + 1) * height - height // 8, (x + 1) * width - 1, (y + 1) * height - 1], fill=fg)
    return image


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("capture")
    parser.add_argument("out")
    parser.add_argument("--cursor", help="COLUMN,ROW from 0")
    parser.add_argument("--font", default=DEFAULT_FONT)
    args = parser.parse_args()
    with open(args.capture, encoding="utf-8", errors="replace") as f:
        grid = parse(f.read())
    cursor = None
    if args.cursor:
        x, y = (int(v) for v in args.cursor.split(","))
        if 0 <= x < COLUMNS and 0 <= y < ROWS:
            cursor = (x, y)
    draw(grid, args.font, cursor).save(args.out, optimize=True)


if __name__ == "__main__":
    main()
