# SPDX-License-Identifier: GPL-3.0-or-later
"""Text contrast measured from screenshots, as WCAG 2 defines it: the contrast ratio (L1 + 0.05) / (L2 + 0.05)
of the relative luminances of the text's colour and its background's.

In a region around one piece of text the background is the colour most pixels have; the text is the colour
that stands out most from it among those that cover a few pixels (edge pixels of anti-aliased glyphs lie
between the two and are passed over; a lone stray pixel is not text). Regions are in screenshot pixels:
x, y, width, height, as zelkui's Session.extents gives them for a window at the screen's top left.

As a program: contrast.py SCREENSHOT X Y WIDTH HEIGHT prints the two colours and the ratio;
contrast.py --check runs its own checks.
"""

import collections
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

# At least this share of the region's pixels, and at least MIN_PIXELS, make a colour count as text.
MIN_SHARE = 0.002
MIN_PIXELS = 4


def relative_luminance(rgb):
    def linear(channel):
        value = channel / 255.0
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast_ratio(first, second):
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def region_colours(pixbuf, x, y, width, height):
    """How many pixels of each colour (r, g, b) lie in the region, clipped to the image."""
    x0, y0 = max(0, int(x)), max(0, int(y))
    x1, y1 = min(pixbuf.get_width(), int(x + width)), min(pixbuf.get_height(), int(y + height))
    if x1 <= x0 or y1 <= y0:
        raise ValueError(f"the region {x},{y} {width}x{height} lies outside the image")
    pixels = pixbuf.get_pixels()
    stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
    counts = collections.Counter()
    for row in range(y0, y1):
        start = row * stride
        for column in range(x0, x1):
            index = start + column * channels
            counts[(pixels[index], pixels[index + 1], pixels[index + 2])] += 1
    return counts


class Measurement:
    def __init__(self, text, background, ratio):
        self.text, self.background, self.ratio = text, background, ratio

    def __repr__(self):
        def hex_colour(rgb):
            return "#%02x%02x%02x" % rgb
        return f"text {hex_colour(self.text)} on {hex_colour(self.background)}: {self.ratio:.2f}:1"


def measure_pixbuf(pixbuf, x, y, width, height):
    counts = region_colours(pixbuf, x, y, width, height)
    background, _ = counts.most_common(1)[0]
    needed = max(MIN_PIXELS, MIN_SHARE * sum(counts.values()))
    candidates = [colour for colour, count in counts.items() if count >= needed and colour != background]
    if not candidates:
        raise ValueError(f"no text in the region {x},{y} {width}x{height}: one colour only")
    text = max(candidates, key=lambda colour: contrast_ratio(colour, background))
    return Measurement(text, background, contrast_ratio(text, background))


def measure(path, x, y, width, height):
    """The text contrast in a region of a screenshot (a PNG file)."""
    return measure_pixbuf(GdkPixbuf.Pixbuf.new_from_file(path), x, y, width, height)


def _check():
    # Reference figures: black on white is 21:1; #777 on white just misses 4.5:1, #767676 just makes it.
    cases = [((0, 0, 0), (255, 255, 255), 21.0), ((119, 119, 119), (255, 255, 255), 4.48),
             ((118, 118, 118), (255, 255, 255), 4.54), ((10, 10, 10), (10, 10, 10), 1.0)]
    for first, second, expected in cases:
        ratio = contrast_ratio(first, second)
        assert abs(ratio - expected) < 0.01 and abs(contrast_ratio(second, first) - ratio) < 1e-9, (first, second, ratio)
    # A 40x20 light field with a dark 4x10 "stem", its grey anti-aliased edge and one stray red pixel.
    width, height = 40, 20
    data = bytearray(b"\xf0\xf0\xf0" * width * height)

    def paint(px, py, rgb):
        data[(py * width + px) * 3:(py * width + px) * 3 + 3] = bytes(rgb)
    for py in range(5, 15):
        paint(9, py, (128, 128, 128))
        for px in range(10, 14):
            paint(px, py, (0x20, 0x20, 0x20))
    paint(30, 2, (255, 0, 0))
    pixbuf = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(data)), GdkPixbuf.Colorspace.RGB, False, 8,
                                             width, height, width * 3)
    measured = measure_pixbuf(pixbuf, 0, 0, width, height)
    assert measured.text == (0x20, 0x20, 0x20) and measured.background == (0xf0, 0xf0, 0xf0), measured
    assert abs(measured.ratio - contrast_ratio((0x20,) * 3, (0xf0,) * 3)) < 1e-9
    try:
        measure_pixbuf(pixbuf, 20, 0, 8, 2)
    except ValueError:
        pass
    else:
        raise AssertionError("a region of one colour gave a measurement")
    print("ok")


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        _check()
    elif len(sys.argv) == 6:
        print(measure(sys.argv[1], *map(int, sys.argv[2:])))
    else:
        sys.exit(__doc__)
