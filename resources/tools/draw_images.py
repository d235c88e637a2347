#!/usr/bin/env python3
"""Draws the project's own icon and pattern images.

Every image is a few flat shapes rendered with 4x4 supersampling and written
as PNG (zlib only, no imaging library needed). Run from anywhere:

    python3 resources/tools/draw_images.py

It rewrites the images under resources/program/icons, resources/app and
resources/studio. JPEG start images are converted from PNG with ImageMagick
when `convert` is available.
"""
import math
import os
import shutil
import struct
import subprocess
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write_png(path, width, height, pixels, alpha=True):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            r, g, b, a = pixels[y * width + x]
            row += bytes((r, g, b, a) if alpha else (r, g, b))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(size, shapes, background=(0, 0, 0, 0)):
    """shapes: list of (inside(x, y) -> bool, (r, g, b, a)) in unit coordinates."""
    n = 4
    pixels = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = background
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    a = colour[3] / 255.0
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            total = n * n
            a = acc[3] / total
            if a > 0:
                pixels.append((int(acc[0] / acc[3] + 0.5), int(acc[1] / acc[3] + 0.5), int(acc[2] / acc[3] + 0.5), int(a * 255 + 0.5)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        qx, qy = ax + t * dx, ay + t * dy
        return (x - qx) ** 2 + (y - qy) ** 2 <= (w / 2) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*parts):
    return lambda x, y: any(p(x, y) for p in parts)


LIGHT = (222, 224, 228, 255)
ACCENT = (61, 142, 230, 255)
GREEN = (92, 184, 92, 255)
RED = (217, 83, 79, 255)
DARK = (49, 51, 56, 255)

ICONS = {
    # id: (file, shapes)
    "accept": [(circle(0.5, 0.5, 0.46), GREEN), (union(segment(0.27, 0.52, 0.44, 0.68, 0.1), segment(0.44, 0.68, 0.74, 0.34, 0.1)), LIGHT)],
    "reject": [(circle(0.5, 0.5, 0.46), RED), (union(segment(0.32, 0.32, 0.68, 0.68, 0.1), segment(0.68, 0.32, 0.32, 0.68, 0.1)), LIGHT)],
    "layer": [(polygon([(0.5, 0.2), (0.9, 0.4), (0.5, 0.6), (0.1, 0.4)]), ACCENT), (polygon([(0.1, 0.58), (0.5, 0.78), (0.9, 0.58), (0.9, 0.64), (0.5, 0.84), (0.1, 0.64)]), LIGHT)],
    "layer-selection": [(polygon([(0.25, 0.12), (0.25, 0.82), (0.42, 0.66), (0.55, 0.9), (0.64, 0.85), (0.52, 0.62), (0.75, 0.62)]), LIGHT)],
    "component-selection": [(polygon([(0.25, 0.12), (0.25, 0.82), (0.42, 0.66), (0.55, 0.9), (0.64, 0.85), (0.52, 0.62), (0.75, 0.62)]), ACCENT), (rect(0.7, 0.12, 0.88, 0.3), LIGHT)],
    "quit": [(ring(0.5, 0.55, 0.36, 0.09), LIGHT), (rect(0.44, 0.08, 0.56, 0.5), DARK), (rect(0.46, 0.1, 0.54, 0.5), LIGHT)],
    "save": [(rect(0.14, 0.14, 0.86, 0.86), ACCENT), (rect(0.28, 0.14, 0.72, 0.4), LIGHT), (rect(0.28, 0.56, 0.72, 0.86), DARK)],
    "open": [(polygon([(0.1, 0.3), (0.4, 0.3), (0.48, 0.38), (0.9, 0.38), (0.9, 0.82), (0.1, 0.82)]), ACCENT)],
    "new": [(polygon([(0.22, 0.1), (0.62, 0.1), (0.8, 0.28), (0.8, 0.9), (0.22, 0.9)]), LIGHT), (polygon([(0.62, 0.1), (0.8, 0.28), (0.62, 0.28)]), ACCENT)],
    "undo": [(ring(0.55, 0.55, 0.32, 0.1), LIGHT), (rect(0.5, 0.5, 0.95, 0.95), (0, 0, 0, 0)), (polygon([(0.08, 0.55), (0.38, 0.55), (0.23, 0.8)]), LIGHT)],
    "redo": [(ring(0.45, 0.55, 0.32, 0.1), LIGHT), (rect(0.05, 0.5, 0.5, 0.95), (0, 0, 0, 0)), (polygon([(0.62, 0.55), (0.92, 0.55), (0.77, 0.8)]), LIGHT)],
    "tool-feedback": [(rect(0.1, 0.2, 0.9, 0.8), ACCENT), (rect(0.2, 0.35, 0.5, 0.42), LIGHT), (rect(0.2, 0.55, 0.75, 0.62), LIGHT)],
    # A drawing pin seen from the side: head, collar and needle.
    "pushpin": [(rect(0.34, 0.1, 0.66, 0.2), LIGHT), (polygon([(0.4, 0.2), (0.6, 0.2), (0.64, 0.5), (0.36, 0.5)]), LIGHT),
                (rect(0.22, 0.5, 0.78, 0.6), LIGHT), (segment(0.5, 0.6, 0.5, 0.92, 0.06), LIGHT)],
}

ICON_IDS = {
    "krel.core.accept": "accept",
    "krel.core.reject": "reject",
    "krel.plugin.tool.layer": "layer",
    "krel.plugin.tool.layer_selection": "layer-selection",
    "krel.plugin.tool.component_selection": "component-selection",
    "krel.plugin.command.quit_application": "quit",
    "krel.plugin.command.project.save": "save",
    "krel.plugin.command.project.open": "open",
    "krel.plugin.command.project.new": "new",
    "krel.plugin.command.undo": "undo",
    "krel.plugin.command.redo": "redo",
    "krel.panel.tool_feedback": "tool-feedback",
    "krel.plugin.icon.pushpin": "pushpin",
}

# Images compiled into the program.
APP_IMAGES = {
    "file-to-canvas": [(polygon([(0.2, 0.1), (0.55, 0.1), (0.7, 0.25), (0.7, 0.7), (0.2, 0.7)]), LIGHT), (polygon([(0.55, 0.6), (0.9, 0.75), (0.55, 0.9)]), ACCENT)],
    "easel-file": [(segment(0.3, 0.9, 0.5, 0.1, 0.06), LIGHT), (segment(0.7, 0.9, 0.5, 0.1, 0.06), LIGHT), (rect(0.25, 0.25, 0.75, 0.62), ACCENT)],
    "key": [(ring(0.32, 0.5, 0.2, 0.08), LIGHT), (rect(0.5, 0.46, 0.9, 0.54), LIGHT), (rect(0.75, 0.54, 0.8, 0.68), LIGHT)],
    "panel-address-96": [(rect(0.1, 0.35, 0.9, 0.65), LIGHT), (polygon([(0.55, 0.3), (0.75, 0.5), (0.55, 0.7)]), ACCENT)],
    "footsteps": [(circle(0.35, 0.35, 0.12), LIGHT), (circle(0.65, 0.65, 0.12), LIGHT)],
    "easel": [(segment(0.3, 0.9, 0.5, 0.1, 0.06), LIGHT), (segment(0.7, 0.9, 0.5, 0.1, 0.06), LIGHT), (rect(0.25, 0.25, 0.75, 0.62), LIGHT)],
    "panel-close-96": [(union(segment(0.3, 0.3, 0.7, 0.7, 0.1), segment(0.7, 0.3, 0.3, 0.7, 0.1)), LIGHT)],
    "gear": [(circle(0.5, 0.5, 0.34), LIGHT), (circle(0.5, 0.5, 0.13), (0, 0, 0, 0))] ,
    "dropdown-arrows": [(polygon([(0.3, 0.42), (0.7, 0.42), (0.5, 0.2)]), LIGHT), (polygon([(0.3, 0.58), (0.7, 0.58), (0.5, 0.8)]), LIGHT)],
    "panel-menu-96": [(rect(0.2, 0.28, 0.8, 0.36), LIGHT), (rect(0.2, 0.46, 0.8, 0.54), LIGHT), (rect(0.2, 0.64, 0.8, 0.72), LIGHT)],
    "file-folder": [(polygon([(0.1, 0.3), (0.4, 0.3), (0.48, 0.38), (0.9, 0.38), (0.9, 0.82), (0.1, 0.82)]), LIGHT)],
}

START_IMAGES = {
    "raster-start": [(rect(0, 0, 1, 1), DARK)] + [(rect(0.1 + 0.2 * i, 0.1 + 0.2 * j, 0.28 + 0.2 * i, 0.28 + 0.2 * j), ACCENT if (i + j) % 2 else LIGHT) for i in range(4) for j in range(4)],
    "vector-start": [(rect(0, 0, 1, 1), DARK), (ring(0.5, 0.5, 0.35, 0.04), LIGHT), (polygon([(0.5, 0.2), (0.8, 0.75), (0.2, 0.75)]), ACCENT)],
}

# The standard plug-in's pointer cursors: an arrow with its outline, the tip
# at the top-left pixel, and a variant with a plus beside it.
ARROW = [(0.03, 0.03), (0.03, 0.78), (0.22, 0.6), (0.36, 0.9), (0.48, 0.85), (0.35, 0.56), (0.6, 0.56)]
ARROW_INNER = [(0.09, 0.15), (0.09, 0.63), (0.23, 0.5), (0.39, 0.81), (0.42, 0.8), (0.27, 0.49), (0.46, 0.49)]
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
CURSORS = {
    "pointer-black": [(polygon(ARROW), WHITE), (polygon(ARROW_INNER), BLACK)],
    "pointer-white": [(polygon(ARROW), BLACK), (polygon(ARROW_INNER), WHITE)],
    "pointer-white-plus": [(polygon(ARROW), BLACK), (polygon(ARROW_INNER), WHITE),
                           (union(rect(0.62, 0.72, 0.98, 0.84), rect(0.74, 0.6, 0.86, 0.96)), BLACK),
                           (union(rect(0.65, 0.75, 0.95, 0.81), rect(0.77, 0.63, 0.83, 0.93)), WHITE)],
    "pointer-white-minus": [(polygon(ARROW), BLACK), (polygon(ARROW_INNER), WHITE),
                            (rect(0.62, 0.72, 0.98, 0.84), BLACK), (rect(0.65, 0.75, 0.95, 0.81), WHITE)],
    "pointer-white-close": [(polygon(ARROW), BLACK), (polygon(ARROW_INNER), WHITE),
                            (union(segment(0.62, 0.62, 0.94, 0.94, 0.14), segment(0.94, 0.62, 0.62, 0.94, 0.14)), BLACK),
                            (union(segment(0.64, 0.64, 0.92, 0.92, 0.07), segment(0.92, 0.64, 0.64, 0.92, 0.07)), WHITE)],
}

# The hint icons the status strip draws beside a hint: a mouse with its left
# button pressed, the command key and a mouse with drag arrows. Shapes are
# in unit coordinates of the picture's width and height.
MOUSE_BODY = union(circle(0.5, 0.36, 0.3), rect(0.2, 0.36, 0.8, 0.7), circle(0.5, 0.7, 0.3))
HINT_ICONS = {
    "mouse-left-click": (24, 24, [(MOUSE_BODY, LIGHT), (polygon([(0.2, 0.42), (0.2, 0.36), (0.3, 0.16), (0.48, 0.07), (0.48, 0.42)]), ACCENT),
                                  (rect(0.48, 0.07, 0.52, 0.42), DARK)]),
    "command-key": (18, 18, [(rect(0.05, 0.05, 0.95, 0.95), LIGHT), (ring(0.3, 0.3, 0.14, 0.07), DARK), (ring(0.7, 0.3, 0.14, 0.07), DARK),
                             (ring(0.3, 0.7, 0.14, 0.07), DARK), (ring(0.7, 0.7, 0.14, 0.07), DARK),
                             (union(rect(0.3, 0.27, 0.7, 0.33), rect(0.3, 0.67, 0.7, 0.73), rect(0.27, 0.3, 0.33, 0.7), rect(0.67, 0.3, 0.73, 0.7)), DARK)]),
    "drag-mouse": (37, 24, [(union(circle(0.32, 0.36, 0.19), rect(0.13, 0.36, 0.51, 0.7), circle(0.32, 0.7, 0.19)), LIGHT),
                            (rect(0.31, 0.1, 0.33, 0.42), DARK),
                            (rect(0.58, 0.47, 0.96, 0.53), ACCENT), (polygon([(0.86, 0.35), (0.98, 0.5), (0.86, 0.65)]), ACCENT)]),
}


def render_sized(width, height, shapes):
    """Like render, for a picture that need not be square."""
    n = 4
    pixels = []
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / width
                    y = (py + (sy + 0.5) / n) / height
                    colour = (0, 0, 0, 0)
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    a = colour[3] / 255.0
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if a > 0:
                pixels.append((int(acc[0] / acc[3] + 0.5), int(acc[1] / acc[3] + 0.5), int(acc[2] / acc[3] + 0.5), int(a * 255 + 0.5)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def draw_cursors():
    folder = os.path.join(os.path.dirname(ROOT), "plugins", "standard", "plugin", "cursors")
    os.makedirs(folder, exist_ok=True)
    for name, shapes in CURSORS.items():
        write_png(os.path.join(folder, name + ".png"), 32, 32, render(32, shapes))
    icons = os.path.join(os.path.dirname(folder), "icons")
    os.makedirs(icons, exist_ok=True)
    for name, (width, height, shapes) in HINT_ICONS.items():
        write_png(os.path.join(icons, name + ".png"), width, height, render_sized(width, height, shapes))


# The program's cursors: a turning arrow around the hot spot in the middle,
# black on a white outline like the pointers.
def arc_band(cx, cy, r, w, a0, a1):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r - w <= d <= r):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
        return a0 <= a <= a1
    return inside


def arrow_head(cx, cy, r, angle, length, half_width):
    t = math.radians(angle)
    px, py = cx + r * math.cos(t), cy + r * math.sin(t)
    nx, ny = math.cos(t), math.sin(t)
    tx, ty = math.sin(t), -math.cos(t)
    return polygon([(px + tx * length, py + ty * length), (px + nx * half_width, py + ny * half_width),
                    (px - nx * half_width, py - ny * half_width)])


PROGRAM_CURSORS = {
    "cursor-rotate": [(arc_band(0.5, 0.5, 0.44, 0.16, 50.0, 340.0), WHITE),
                      (arrow_head(0.5, 0.5, 0.36, 50.0, 0.3, 0.2), WHITE),
                      (circle(0.5, 0.5, 0.09), WHITE),
                      (arc_band(0.5, 0.5, 0.41, 0.1, 56.0, 336.0), BLACK),
                      (arrow_head(0.5, 0.5, 0.36, 52.0, 0.22, 0.14), BLACK),
                      (circle(0.5, 0.5, 0.05), BLACK)],
}


def draw_program_cursors():
    folder = os.path.join(ROOT, "program", "icons")
    os.makedirs(folder, exist_ok=True)
    for name, shapes in PROGRAM_CURSORS.items():
        write_png(os.path.join(folder, name + ".png"), 32, 32, render(32, shapes))


# The layer panel's cell icons of the standard plug-in: a padlock, and an eye
# crossed out (hidden) or open (always visible).
def eye(cx, cy, w, h):
    def inside(x, y):
        dx = (x - cx) / w
        return abs(dx) <= 1.0 and abs(y - cy) <= h * (1.0 - dx * dx)
    return inside


LAYER_PANEL_ICONS = {
    "lock": [(arc_band(0.5, 0.42, 0.24, 0.09, 180.0, 360.0), LIGHT), (rect(0.26, 0.4, 0.74, 0.44), LIGHT),
             (rect(0.2, 0.44, 0.8, 0.86), LIGHT), (rect(0.46, 0.56, 0.54, 0.74), DARK)],
    "visible-hidden": [(eye(0.5, 0.5, 0.42, 0.26), LIGHT), (circle(0.5, 0.5, 0.12), DARK),
                       (segment(0.18, 0.82, 0.82, 0.18, 0.14), DARK), (segment(0.2, 0.8, 0.8, 0.2, 0.07), RED)],
    "visible-always": [(eye(0.5, 0.5, 0.42, 0.26), LIGHT), (circle(0.5, 0.5, 0.13), ACCENT),
                       (circle(0.5, 0.5, 0.05), DARK)],
}
LAYER_PANEL_ICON_IDS = {
    "krel.panel.layer.lock": "lock",
    "krel.panel.layer.visible.hidden": "visible-hidden",
    "krel.panel.layer.visible.always": "visible-always",
}


def add_standard_icons(icons):
    """Draws `icons` (id -> (file name, shapes)) as 32 x 32 pictures into the
    standard plug-in's icon folder and adds them to its icon table, which
    the plug-in's other icon sets share."""
    import json
    folder = os.path.join(os.path.dirname(ROOT), "plugins", "standard", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    table_path = os.path.join(folder, "icons.json")
    table = {}
    if os.path.exists(table_path):
        with open(table_path) as f:
            table = json.load(f)
    for icon_id, (name, shapes) in icons.items():
        write_png(os.path.join(folder, name + ".png"), 32, 32, render(32, shapes))
        table[icon_id] = name + ".png"
    with open(table_path, "w") as out:
        json.dump(dict(sorted(table.items())), out, indent=4)
        out.write("\n")


def draw_layer_panel_icons():
    add_standard_icons({icon_id: (name, LAYER_PANEL_ICONS[name]) for icon_id, name in LAYER_PANEL_ICON_IDS.items()})



# The palette editor's tool bar of the standard plug-in: new colour,
# gradient and pattern (each with a plus), export, rename and delete. Run
# alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_palette_editor_icons()"
def plus_sign(cx, cy, r, w):
    return union(rect(cx - r, cy - w, cx + r, cy + w), rect(cx - w, cy - r, cx + w, cy + r))


PALETTE_EDITOR_ICONS = {
    "krel.plugin.palette.create_color": ("palette-create-color", [
        (circle(0.42, 0.42, 0.3), ACCENT), (plus_sign(0.76, 0.76, 0.2, 0.07), LIGHT)]),
    "krel.plugin.palette.create_gradient": ("palette-create-gradient", [
        (rect(0.1, 0.14, 0.3, 0.7), DARK), (rect(0.3, 0.14, 0.5, 0.7), ACCENT),
        (rect(0.5, 0.14, 0.7, 0.7), LIGHT), (plus_sign(0.76, 0.76, 0.2, 0.07), LIGHT)]),
    "krel.plugin.palette.create_pattern": ("palette-create-pattern", [
        (rect(0.1, 0.1, 0.36, 0.36), LIGHT), (rect(0.36, 0.36, 0.62, 0.62), LIGHT),
        (rect(0.36, 0.1, 0.62, 0.36), ACCENT), (rect(0.1, 0.36, 0.36, 0.62), ACCENT),
        (plus_sign(0.76, 0.76, 0.2, 0.07), LIGHT)]),
    "krel.plugin.palette.export": ("palette-export", [
        (rect(0.14, 0.5, 0.22, 0.86), LIGHT), (rect(0.14, 0.8, 0.86, 0.88), LIGHT), (rect(0.78, 0.5, 0.86, 0.86), LIGHT),
        (segment(0.5, 0.66, 0.5, 0.2, 0.08), ACCENT), (polygon([(0.3, 0.34), (0.5, 0.1), (0.7, 0.34)]), ACCENT)]),
    "krel.plugin.palette.rename": ("palette-rename", [
        (rect(0.12, 0.36, 0.88, 0.64), DARK), (rect(0.2, 0.44, 0.56, 0.56), LIGHT),
        (rect(0.64, 0.22, 0.7, 0.78), ACCENT), (rect(0.58, 0.2, 0.76, 0.26), ACCENT),
        (rect(0.58, 0.74, 0.76, 0.8), ACCENT)]),
    "krel.plugin.palette.delete": ("palette-delete", [
        (segment(0.22, 0.22, 0.78, 0.78, 0.12), RED), (segment(0.22, 0.78, 0.78, 0.22, 0.12), RED)]),
}


def draw_palette_editor_icons():
    add_standard_icons(PALETTE_EDITOR_ICONS)


# The graph panel's tool bar of the standard plug-in: add a node, frame all
# or the selected blocks, copy, cut, paste, rename, delete, the zoom
# slider's magnifying glass and the panel's follow-the-selection toggle.
# Added to the plug-in's icon table; run alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_graph_panel_icons()"
def corners(x0, y0, x1, y1, arm, w):
    parts = []
    for cx, dx in ((x0, 1), (x1, -1)):
        for cy, dy in ((y0, 1), (y1, -1)):
            parts.append(segment(cx, cy, cx + dx * arm, cy, w))
            parts.append(segment(cx, cy, cx, cy + dy * arm, w))
    return union(*parts)


GRAPH_PANEL_ICONS = {
    "krel.plugin.panel.graph.add-node": ("graph-add-node", [
        (circle(0.5, 0.5, 0.42), GREEN),
        (union(rect(0.44, 0.26, 0.56, 0.74), rect(0.26, 0.44, 0.74, 0.56)), LIGHT)]),
    "krel.plugin.command.graph.frame_all_blocks": ("graph-frame-all", [
        (corners(0.12, 0.12, 0.88, 0.88, 0.2, 0.07), LIGHT),
        (rect(0.28, 0.3, 0.48, 0.44), ACCENT), (rect(0.54, 0.56, 0.74, 0.7), ACCENT)]),
    "krel.plugin.command.graph.frame_selected_blocks": ("graph-frame-selected", [
        (corners(0.12, 0.12, 0.88, 0.88, 0.2, 0.07), LIGHT), (rect(0.34, 0.4, 0.66, 0.6), ACCENT)]),
    "krel.plugin.icon.copy_nodes": ("graph-copy", [
        (rect(0.14, 0.14, 0.6, 0.6), LIGHT), (rect(0.4, 0.4, 0.86, 0.86), DARK), (rect(0.44, 0.44, 0.82, 0.82), ACCENT)]),
    "krel.plugin.icon.cut_nodes": ("graph-cut", [
        (union(segment(0.3, 0.12, 0.62, 0.66, 0.07), segment(0.7, 0.12, 0.38, 0.66, 0.07)), LIGHT),
        (union(ring(0.3, 0.76, 0.13, 0.06), ring(0.7, 0.76, 0.13, 0.06)), ACCENT)]),
    "krel.plugin.icon.paste_nodes": ("graph-paste", [
        (rect(0.18, 0.16, 0.82, 0.9), LIGHT), (rect(0.36, 0.08, 0.64, 0.24), DARK),
        (rect(0.32, 0.4, 0.68, 0.72), ACCENT)]),
    "krel.plugin.icon.rename": ("graph-rename", [
        (rect(0.1, 0.32, 0.9, 0.68), LIGHT), (rect(0.16, 0.38, 0.5, 0.62), ACCENT),
        (union(rect(0.6, 0.2, 0.66, 0.8), rect(0.54, 0.2, 0.72, 0.25), rect(0.54, 0.75, 0.72, 0.8)), DARK)]),
    "krel.plugin.icon.delete": ("graph-delete", [
        (polygon([(0.22, 0.3), (0.78, 0.3), (0.72, 0.9), (0.28, 0.9)]), LIGHT),
        (union(rect(0.16, 0.18, 0.84, 0.26), rect(0.4, 0.1, 0.6, 0.18)), RED),
        (union(rect(0.38, 0.4, 0.43, 0.8), rect(0.57, 0.4, 0.62, 0.8)), DARK)]),
    "krel.plugin.panel.graph.magnifying-glass": ("graph-magnifier", [
        (ring(0.42, 0.42, 0.28, 0.08), LIGHT), (segment(0.62, 0.62, 0.88, 0.88, 0.12), LIGHT)]),
    "krel.plugin.panel.graph.sync": ("graph-sync", [
        (union(arc_band(0.5, 0.5, 0.3, 0.08, 200.0, 340.0), arc_band(0.5, 0.5, 0.3, 0.08, 20.0, 160.0)), LIGHT),
        (union(arrow_head(0.5, 0.5, 0.3, 340.0, 0.16, 0.12), arrow_head(0.5, 0.5, 0.3, 160.0, 0.16, 0.12)), ACCENT)]),
}


def draw_graph_panel_icons():
    add_standard_icons(GRAPH_PANEL_ICONS)


# The vector plug-in's drawing cursors (a pen nib with its tip at the hot
# spot, the corner, and a sign of what a click draws) and the draw tool's
# pen buttons. Run alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_shapes_draw_images()"
def pen_nib(outline, body):
    tip = [(0.03, 0.03), (0.42, 0.17), (0.5, 0.38), (0.38, 0.5), (0.17, 0.42)]
    inner = [(0.09, 0.09), (0.38, 0.2), (0.44, 0.36), (0.36, 0.44), (0.2, 0.38)]
    cap = segment(0.44, 0.44, 0.56, 0.56, 0.16)
    cap_inner = segment(0.45, 0.45, 0.55, 0.55, 0.08)
    return [(union(polygon(tip), cap), outline), (union(polygon(inner), cap_inner), body),
            (segment(0.09, 0.09, 0.27, 0.27, 0.04), outline)]


def draw_sign(kind, outline, body):
    if kind == "curve":
        return [(arc_band(0.8, 0.95, 0.22, 0.12, 190.0, 350.0), outline),
                (arc_band(0.8, 0.95, 0.2, 0.08, 194.0, 346.0), body)]
    if kind == "line":
        return [(segment(0.6, 0.92, 0.94, 0.66, 0.12), outline), (segment(0.62, 0.9, 0.92, 0.68, 0.06), body)]
    return [(circle(x, y, 0.08), outline) for x, y in ((0.62, 0.86), (0.78, 0.72), (0.92, 0.88))] + \
           [(circle(x, y, 0.045), body) for x, y in ((0.62, 0.86), (0.78, 0.72), (0.92, 0.88))]


SHAPES_DRAW_CURSORS = {
    "draw-curve": ("curve", WHITE, BLACK),
    "draw-curve-white": ("curve", BLACK, WHITE),
    "draw-line": ("line", WHITE, BLACK),
    "draw-line-white": ("line", BLACK, WHITE),
    "draw-points": ("points", WHITE, BLACK),
}
SHAPES_DRAW_ICONS = {
    "krel.plugin.draw.locked": ("draw-locked", [(arc_band(0.5, 0.44, 0.26, 0.1, 180.0, 360.0), LIGHT),
                                                (rect(0.24, 0.42, 0.76, 0.46), LIGHT),
                                                (rect(0.16, 0.46, 0.84, 0.9), LIGHT),
                                                (rect(0.45, 0.58, 0.55, 0.78), DARK)]),
    "krel.plugin.draw.stop": ("draw-stop", [(circle(0.5, 0.5, 0.44), RED), (rect(0.3, 0.3, 0.7, 0.7), LIGHT)]),
}


def draw_shapes_draw_images():
    import json
    plugin = os.path.join(os.path.dirname(ROOT), "plugins", "shapes")
    cursors = os.path.join(plugin, "tools", "cursors")
    os.makedirs(cursors, exist_ok=True)
    for name, (kind, outline, body) in SHAPES_DRAW_CURSORS.items():
        write_png(os.path.join(cursors, name + ".png"), 32, 32,
                  render(32, pen_nib(outline, body) + draw_sign(kind, outline, body)))
    icons = os.path.join(plugin, "resources", "icons")
    table_path = os.path.join(icons, "icons.json")
    with open(table_path) as f:
        table = json.load(f)
    for icon_id, (name, shapes) in SHAPES_DRAW_ICONS.items():
        write_png(os.path.join(icons, name + ".png"), 32, 32, render(32, shapes))
        table[icon_id] = name + ".png"
    with open(table_path, "w") as out:
        json.dump(table, out, indent=4)
        out.write("\n")


def add_icons_to(folder, icons, sort=True):
    """Draws `icons` (id -> (file name, shapes)) as 32 x 32 pictures into
    `folder` and adds them to the icon table there, keeping its other rows."""
    import json
    os.makedirs(folder, exist_ok=True)
    table_path = os.path.join(folder, "icons.json")
    table = {}
    if os.path.exists(table_path):
        with open(table_path) as f:
            table = json.load(f)
    for icon_id, (name, shapes) in icons.items():
        write_png(os.path.join(folder, name + ".png"), 32, 32, render(32, shapes))
        table[icon_id] = name + ".png"
    with open(table_path, "w") as out:
        json.dump(dict(sorted(table.items())) if sort else table, out, indent=4)
        out.write("\n")


def regular(cx, cy, r, n, start=-90.0):
    return [(cx + r * math.cos(math.radians(start + 360.0 * i / n)),
             cy + r * math.sin(math.radians(start + 360.0 * i / n))) for i in range(n)]


def star_points(cx, cy, r_out, r_in, n):
    points = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(-90.0 + 180.0 * i / n)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def spiral_band(cx, cy, turns, r_max, w):
    parts = []
    steps = int(40 * turns)
    prev = None
    for i in range(steps + 1):
        t = i / steps
        a = t * turns * 2 * math.pi
        r = 0.04 + t * (r_max - 0.04)
        p = (cx + r * math.cos(a), cy + r * math.sin(a))
        if prev:
            parts.append(segment(prev[0], prev[1], p[0], p[1], w))
        prev = p
    return union(*parts)


def arrows_cross(cx, cy, r, colour):
    return [(union(segment(cx - r, cy, cx + r, cy, 0.06), segment(cx, cy - r, cx, cy + r, 0.06)), colour),
            (union(polygon([(cx + r + 0.08, cy), (cx + r - 0.04, cy - 0.08), (cx + r - 0.04, cy + 0.08)]),
                   polygon([(cx - r - 0.08, cy), (cx - r + 0.04, cy - 0.08), (cx - r + 0.04, cy + 0.08)]),
                   polygon([(cx, cy + r + 0.08), (cx - 0.08, cy + r - 0.04), (cx + 0.08, cy + r - 0.04)]),
                   polygon([(cx, cy - r - 0.08), (cx - 0.08, cy - r + 0.04), (cx + 0.08, cy - r + 0.04)])), colour)]


# The vector plug-in's tool buttons of the root tool bar: the shapes each
# tool draws, the pen and draw tools, the five move tools (a cross of
# arrows over the component they move), the node-edit tools and the
# material tools. Run alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_shapes_tool_icons()"
def move_icon(component):
    marks = {
        "point": [(circle(0.24, 0.24, 0.1), ACCENT)],
        "span": [(segment(0.1, 0.34, 0.4, 0.1, 0.08), ACCENT)],
        "segment": [(union(segment(0.08, 0.36, 0.22, 0.12, 0.07), segment(0.22, 0.12, 0.44, 0.2, 0.07)), ACCENT)],
        "path": [(ring(0.26, 0.26, 0.18, 0.07), ACCENT)],
        "graphic": [(union(ring(0.2, 0.22, 0.12, 0.06), rect(0.3, 0.1, 0.46, 0.3)), ACCENT)],
    }[component]
    return marks + arrows_cross(0.6, 0.6, 0.24, LIGHT)


SHAPES_TOOL_ICONS = {
    "krel.plugin.tool.rectangle": ("tool-rectangle", [(rect(0.14, 0.24, 0.86, 0.76), LIGHT), (rect(0.22, 0.32, 0.78, 0.68), (0, 0, 0, 0))]),
    "krel.plugin.tool.ellipse": ("tool-ellipse", [(ring(0.5, 0.5, 0.38, 0.08), LIGHT)]),
    "krel.plugin.tool.n_sided": ("tool-n-sided", [(polygon(regular(0.5, 0.52, 0.4, 6)), LIGHT), (polygon(regular(0.5, 0.52, 0.29, 6)), (0, 0, 0, 0))]),
    "krel.plugin.tool.star": ("tool-star", [(polygon(star_points(0.5, 0.54, 0.44, 0.19, 5)), LIGHT)]),
    "krel.plugin.tool.arc": ("tool-arc", [(arc_band(0.5, 0.6, 0.36, 0.08, 180.0, 360.0), LIGHT), (circle(0.14 + 0.04, 0.6, 0.06), ACCENT), (circle(0.82, 0.6, 0.06), ACCENT)]),
    "krel.plugin.tool.torus": ("tool-torus", [(ring(0.5, 0.5, 0.4, 0.2), LIGHT)]),
    "krel.plugin.tool.spiral": ("tool-spiral", [(spiral_band(0.5, 0.5, 2.5, 0.4, 0.06), LIGHT)]),
    "krel.plugin.tool.gear": ("tool-gear", [(union(circle(0.5, 0.5, 0.3), *[polygon([(0.5 + 0.42 * math.cos(a - 0.2), 0.5 + 0.42 * math.sin(a - 0.2)), (0.5 + 0.42 * math.cos(a + 0.2), 0.5 + 0.42 * math.sin(a + 0.2)), (0.5 + 0.25 * math.cos(a + 0.35), 0.5 + 0.25 * math.sin(a + 0.35)), (0.5 + 0.25 * math.cos(a - 0.35), 0.5 + 0.25 * math.sin(a - 0.35))]) for a in [i * math.pi / 4 for i in range(8)]]), LIGHT), (circle(0.5, 0.5, 0.12), (0, 0, 0, 0))]),
    "krel.plugin.tool.line": ("tool-line", [(segment(0.16, 0.84, 0.84, 0.16, 0.08), LIGHT), (circle(0.16, 0.84, 0.08), ACCENT), (circle(0.84, 0.16, 0.08), ACCENT)]),
    "krel.plugin.tool.grid": ("tool-grid", [(union(*[rect(0.12 + 0.25 * i, 0.12, 0.17 + 0.25 * i, 0.88) for i in range(4)], *[rect(0.12, 0.12 + 0.25 * i, 0.88, 0.17 + 0.25 * i) for i in range(4)]), LIGHT)]),
    "krel.plugin.tool.virudi_pen_tool": ("tool-pen", [(polygon([(0.5, 0.08), (0.74, 0.5), (0.6, 0.9), (0.4, 0.9), (0.26, 0.5)]), LIGHT), (segment(0.5, 0.2, 0.5, 0.56, 0.05), DARK), (circle(0.5, 0.58, 0.06), DARK)]),
    "krel.plugin.tool.draw": ("tool-draw", pen_nib(LIGHT, ACCENT) + draw_sign("curve", LIGHT, ACCENT)),
    "krel.plugin.tool.point_move": ("tool-point-move", move_icon("point")),
    "krel.plugin.tool.span_move": ("tool-span-move", move_icon("span")),
    "krel.plugin.tool.segment_move": ("tool-segment-move", move_icon("segment")),
    "krel.plugin.tool.path_move": ("tool-path-move", move_icon("path")),
    "krel.plugin.tool.graphic_move": ("tool-graphic-move", move_icon("graphic")),
    "krel.plugin.tool.chamfer": ("tool-chamfer", [(polygon([(0.12, 0.88), (0.12, 0.12), (0.6, 0.12), (0.88, 0.4), (0.88, 0.88)]), LIGHT), (segment(0.6, 0.12, 0.88, 0.4, 0.08), ACCENT)]),
    "krel.plugin.tool.detach_path": ("tool-detach-path", [(ring(0.34, 0.4, 0.24, 0.08), LIGHT), (ring(0.68, 0.66, 0.2, 0.08), ACCENT)]),
    "krel.plugin.tool.offset": ("tool-offset", [(rect(0.1, 0.1, 0.9, 0.9), ACCENT), (rect(0.17, 0.17, 0.83, 0.83), (0, 0, 0, 0)), (rect(0.3, 0.3, 0.7, 0.7), LIGHT)]),
    "krel.plugin.tool.spiral_modifier": ("tool-spiral-modifier", [(spiral_band(0.5, 0.5, 1.5, 0.4, 0.07), ACCENT), (circle(0.5, 0.5, 0.08), LIGHT)]),
    "krel.plugin.tool.fill": ("tool-fill", [(polygon([(0.3, 0.2), (0.7, 0.42), (0.46, 0.82), (0.08, 0.6)]), LIGHT), (polygon([(0.12, 0.6), (0.66, 0.48), (0.46, 0.8)]), ACCENT), (circle(0.82, 0.72, 0.09), ACCENT)]),
    "krel.plugin.tool.gradient": ("tool-gradient", [(rect(0.1, 0.2, 0.3, 0.8), DARK), (rect(0.3, 0.2, 0.5, 0.8), (90, 120, 160, 255)), (rect(0.5, 0.2, 0.7, 0.8), ACCENT), (rect(0.7, 0.2, 0.9, 0.8), LIGHT)]),
    "krel.plugin.tool.pattern": ("tool-pattern", [(rect(0.12 + 0.26 * i, 0.12 + 0.26 * j, 0.36 + 0.26 * i, 0.36 + 0.26 * j), LIGHT if (i + j) % 2 == 0 else ACCENT) for i in range(3) for j in range(3)]),
}


def draw_shapes_tool_icons():
    add_icons_to(os.path.join(os.path.dirname(ROOT), "plugins", "shapes", "resources", "icons"), SHAPES_TOOL_ICONS, sort=False)


# The raster plug-in's selection tool: a dashed frame with a pointer.
PIXELS_TOOL_ICONS = {
    "krel.plugin.tool.raster_select": ("tool-raster-select", [
        (union(*[rect(0.1 + 0.2 * i, 0.1, 0.2 + 0.2 * i, 0.16) for i in range(4)], *[rect(0.1 + 0.2 * i, 0.7, 0.2 + 0.2 * i, 0.76) for i in range(4)],
               *[rect(0.1, 0.1 + 0.2 * i, 0.16, 0.2 + 0.2 * i) for i in range(3)], *[rect(0.8, 0.1 + 0.2 * i, 0.86, 0.2 + 0.2 * i) for i in range(3)]), LIGHT),
        (polygon([(0.5, 0.4), (0.5, 0.95), (0.62, 0.82), (0.72, 0.98), (0.8, 0.94), (0.7, 0.78), (0.86, 0.78)]), ACCENT)]),
}


def draw_pixels_tool_icons():
    add_icons_to(os.path.join(os.path.dirname(ROOT), "plugins", "pixels", "resources", "icons"), PIXELS_TOOL_ICONS, sort=False)


# Icons the program's own widgets name: folders and the library, clipboard
# and close buttons, the eye dropper, the check box of boolean values, the
# graph browser's lock and history buttons, the mask view's selection
# buttons, the parameter editor's graph walk, the scene preview's
# transpose and the time panel's transport (the play button shows pause
# while it plays). Run alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_program_widget_icons()"
FOLDER = polygon([(0.1, 0.26), (0.4, 0.26), (0.48, 0.34), (0.9, 0.34), (0.9, 0.82), (0.1, 0.82)])
BOOKS = union(rect(0.14, 0.16, 0.3, 0.86), rect(0.36, 0.16, 0.52, 0.86), polygon([(0.58, 0.22), (0.72, 0.18), (0.9, 0.82), (0.76, 0.86)]))
PROGRAM_WIDGET_ICONS = {
    "krel.core.folder": ("folder", [(FOLDER, LIGHT)]),
    "krel.plugin.command.library.create_folder": ("folder-create", [(FOLDER, LIGHT), (plus_sign(0.7, 0.62, 0.14, 0.05), ACCENT)]),
    "krel.plugin.command.library.create_graphic": ("scene-create", [(rect(0.1, 0.16, 0.9, 0.84), LIGHT), (polygon([(0.24, 0.74), (0.44, 0.36), (0.62, 0.74)]), ACCENT), (circle(0.7, 0.38, 0.1), DARK)]),
    "krel.plugin.command.library.create_raster": ("raster-create", [(rect(0.1 + 0.2 * i, 0.1 + 0.2 * j, 0.3 + 0.2 * i, 0.3 + 0.2 * j), ACCENT if (i + j) % 2 else LIGHT) for i in range(4) for j in range(4)]),
    "krel.core.library": ("library", [(BOOKS, LIGHT), (rect(0.14, 0.3, 0.3, 0.36), ACCENT), (rect(0.36, 0.3, 0.52, 0.36), ACCENT)]),
    "krel.core.paste": ("paste", [(rect(0.18, 0.16, 0.82, 0.9), LIGHT), (rect(0.36, 0.08, 0.64, 0.24), DARK), (rect(0.32, 0.4, 0.68, 0.72), ACCENT)]),
    "krel.core.close": ("close", [(union(segment(0.28, 0.28, 0.72, 0.72, 0.1), segment(0.72, 0.28, 0.28, 0.72, 0.1)), LIGHT)]),
    "krel.core.eyedropper": ("eyedropper", [(segment(0.2, 0.8, 0.62, 0.38, 0.12), LIGHT), (segment(0.56, 0.44, 0.76, 0.24, 0.2), ACCENT), (circle(0.8, 0.2, 0.12), ACCENT), (circle(0.16, 0.84, 0.06), LIGHT)]),
    "krel.core.parameter.bool": ("check", [(rect(0.14, 0.14, 0.86, 0.86), LIGHT), (rect(0.2, 0.2, 0.8, 0.8), DARK), (union(segment(0.3, 0.5, 0.45, 0.66, 0.1), segment(0.45, 0.66, 0.72, 0.34, 0.1)), ACCENT)]),
    "krel.core.panel.graph_browser.lock": ("lock-small", [(arc_band(0.5, 0.44, 0.24, 0.1, 180.0, 360.0), LIGHT), (rect(0.26, 0.42, 0.36, 0.46), LIGHT), (rect(0.64, 0.42, 0.74, 0.46), LIGHT), (rect(0.16, 0.46, 0.84, 0.9), LIGHT), (rect(0.45, 0.58, 0.55, 0.78), DARK)]),
    "krel.core.panel.graph_browser.back": ("back", [(polygon([(0.22, 0.5), (0.7, 0.16), (0.7, 0.84)]), LIGHT)]),
    "krel.core.panel.graph_browser.forward": ("forward", [(polygon([(0.78, 0.5), (0.3, 0.16), (0.3, 0.84)]), LIGHT)]),
    "krel.core.add": ("add", [(plus_sign(0.5, 0.5, 0.34, 0.08), LIGHT)]),
    "krel.core.invert": ("invert", [(rect(0.14, 0.14, 0.86, 0.86), LIGHT), (polygon([(0.14, 0.86), (0.86, 0.14), (0.86, 0.86)]), DARK)]),
    "krel.core.mask.select_all": ("mask-select-all", [(union(*[circle(0.25 + 0.25 * i, 0.25 + 0.25 * j, 0.09) for i in range(3) for j in range(3)]), ACCENT)]),
    "krel.core.mask.select_custom": ("mask-select-custom", [(union(*[circle(0.25 + 0.25 * i, 0.25 + 0.25 * j, 0.09) for i in range(3) for j in range(3)]), LIGHT), (union(circle(0.25, 0.25, 0.09), circle(0.75, 0.5, 0.09), circle(0.5, 0.75, 0.09)), ACCENT)]),
    "krel.core.mask.select_input": ("mask-select-input", [(union(*[circle(0.25 + 0.25 * i, 0.25 + 0.25 * j, 0.09) for i in range(3) for j in range(3)]), LIGHT), (polygon([(0.02, 0.4), (0.2, 0.5), (0.02, 0.6)]), ACCENT)]),
    "krel.core.mask.select_text": ("mask-select-text", [(union(rect(0.2, 0.16, 0.8, 0.26), rect(0.45, 0.16, 0.55, 0.84)), LIGHT)]),
    "krel.core.easel": ("easel-small", [(segment(0.3, 0.9, 0.5, 0.1, 0.06), LIGHT), (segment(0.7, 0.9, 0.5, 0.1, 0.06), LIGHT), (rect(0.25, 0.25, 0.75, 0.62), ACCENT)]),
    "krel.core.panel.parameter_editor.upstream": ("upstream", [(rect(0.3, 0.62, 0.7, 0.86), LIGHT), (segment(0.5, 0.56, 0.5, 0.24, 0.08), ACCENT), (polygon([(0.32, 0.3), (0.5, 0.08), (0.68, 0.3)]), ACCENT)]),
    "krel.core.panel.parameter_editor.downstream": ("downstream", [(rect(0.3, 0.14, 0.7, 0.38), LIGHT), (segment(0.5, 0.44, 0.5, 0.76, 0.08), ACCENT), (polygon([(0.32, 0.7), (0.5, 0.92), (0.68, 0.7)]), ACCENT)]),
    "krel.core.panel.parameter_editor.select-node": ("select-node", [(rect(0.18, 0.3, 0.82, 0.7), LIGHT), (rect(0.24, 0.36, 0.76, 0.64), ACCENT)]),
    "krel.plugin.icon.transpose": ("transpose", [(rect(0.1, 0.3, 0.5, 0.9), LIGHT), (rect(0.4, 0.1, 0.9, 0.5), ACCENT)]),
    "krel.plugin.icon.first_frame": ("first-frame", [(rect(0.2, 0.22, 0.3, 0.78), LIGHT), (polygon([(0.3, 0.5), (0.78, 0.22), (0.78, 0.78)]), LIGHT)]),
    "krel.plugin.icon.previous_frame": ("previous-frame", [(polygon([(0.24, 0.5), (0.64, 0.22), (0.64, 0.78)]), LIGHT), (rect(0.68, 0.22, 0.78, 0.78), LIGHT)]),
    "krel.plugin.icon.next_frame": ("next-frame", [(rect(0.22, 0.22, 0.32, 0.78), LIGHT), (polygon([(0.76, 0.5), (0.36, 0.22), (0.36, 0.78)]), LIGHT)]),
    "krel.plugin.icon.last_frame": ("last-frame", [(polygon([(0.7, 0.5), (0.22, 0.22), (0.22, 0.78)]), LIGHT), (rect(0.7, 0.22, 0.8, 0.78), LIGHT)]),
}
PLAY_ICON = [(polygon([(0.28, 0.18), (0.82, 0.5), (0.28, 0.82)]), LIGHT)]
PAUSE_ICON = [(union(rect(0.26, 0.2, 0.42, 0.8), rect(0.58, 0.2, 0.74, 0.8)), ACCENT)]


def draw_program_widget_icons():
    import json
    folder = os.path.join(ROOT, "program", "icons")
    add_icons_to(folder, PROGRAM_WIDGET_ICONS)
    write_png(os.path.join(folder, "play.png"), 32, 32, render(32, PLAY_ICON))
    write_png(os.path.join(folder, "pause.png"), 32, 32, render(32, PAUSE_ICON))
    table_path = os.path.join(folder, "icons.json")
    with open(table_path) as f:
        table = json.load(f)
    table["krel.plugin.icon.play"] = {"off": "play.png", "on": "pause.png"}
    # The mask view's clear and edit buttons share the parameters' pictures.
    table["krel.core.clear"] = "clear.png"
    table["krel.core.edit"] = "edit.png"
    with open(table_path, "w") as out:
        json.dump(dict(sorted(table.items())), out, indent=4)
        out.write("\n")


# The layer tool's choice of where its handles turn: about the layer's
# pivot, or about the centre of its bounds. Run alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_layer_tool_icons()"
LAYER_TOOL_ICONS = {
    "krel.plugin.tool.layer.coord.pivot": ("layer-tool-pivot", [
        (rect(0.12, 0.12, 0.88, 0.88), DARK), (rect(0.18, 0.18, 0.82, 0.82), (0, 0, 0, 0)),
        (ring(0.3, 0.7, 0.14, 0.06), ACCENT), (union(segment(0.3, 0.5, 0.3, 0.9, 0.05), segment(0.1, 0.7, 0.5, 0.7, 0.05)), ACCENT)]),
    "krel.plugin.tool.layer.coord.center": ("layer-tool-center", [
        (rect(0.12, 0.12, 0.88, 0.88), LIGHT), (rect(0.18, 0.18, 0.82, 0.82), (0, 0, 0, 0)),
        (ring(0.5, 0.5, 0.14, 0.06), ACCENT), (union(segment(0.5, 0.3, 0.5, 0.7, 0.05), segment(0.3, 0.5, 0.7, 0.5, 0.05)), ACCENT)]),
}


def draw_layer_tool_icons():
    add_standard_icons(LAYER_TOOL_ICONS)


# The commands of the quick tool bars, which follow the selection mode: the
# vector plug-in's layer commands (Booleans of two overlapping shapes,
# merge, path deform, stroke, clones, mirror, children to layers) and its
# component edits, the selection steps every component mode offers, and the
# raster plug-in's pixel commands. Run alone with
#     python3 -c "import sys; sys.path.insert(0, 'resources/tools'); import draw_images; draw_images.draw_quick_toolbar_icons()"
def two_shapes(a_colour, b_colour, both_colour):
    a = rect(0.1, 0.14, 0.62, 0.66)
    b = circle(0.62, 0.62, 0.3)
    both = lambda x, y: a(x, y) and b(x, y)
    return [(a, a_colour), (b, b_colour), (both, both_colour)]


HOLLOW = (0, 0, 0, 0)
DIM = (110, 114, 122, 255)
DOTS = [(0.2, 0.3), (0.5, 0.16), (0.8, 0.34), (0.66, 0.76), (0.3, 0.72)]


def dots(colour, r=0.07, points=DOTS):
    return [(union(*[circle(x, y, r) for x, y in points]), colour)]


def path_line(colour, w=0.05, points=DOTS):
    closed = points + points[:1]
    return [(union(*[segment(closed[i][0], closed[i][1], closed[i + 1][0], closed[i + 1][1], w) for i in range(len(points))]), colour)]


def minus_badge():
    return [(circle(0.78, 0.78, 0.18), RED), (rect(0.68, 0.75, 0.88, 0.81), LIGHT)]


def plus_badge():
    return [(circle(0.78, 0.78, 0.18), GREEN), (plus_sign(0.78, 0.78, 0.1, 0.03), LIGHT)]


SHAPES_QUICK_ICONS = {
    "krel.plugin.command.graphic_boolean_union": ("boolean-union", two_shapes(ACCENT, ACCENT, ACCENT)),
    "krel.plugin.command.graphic_boolean_subtract_a_minus_b": ("boolean-a-minus-b", two_shapes(ACCENT, DIM, HOLLOW)),
    "krel.plugin.command.graphic_boolean_subtract_b_minus_a": ("boolean-b-minus-a", two_shapes(DIM, ACCENT, HOLLOW)),
    "krel.plugin.command.graphic_boolean_intersection": ("boolean-intersection", two_shapes(DIM, DIM, ACCENT)),
    "krel.plugin.command.graphic_boolean_intersection_remove": ("boolean-exclude", two_shapes(ACCENT, ACCENT, HOLLOW)),
    "krel.plugin.command.graphic_merge": ("merge", [(rect(0.1, 0.14, 0.5, 0.54), LIGHT), (circle(0.66, 0.66, 0.24), LIGHT), (plus_sign(0.5, 0.5, 0.12, 0.04), ACCENT)]),
    "krel.plugin.command.path_deform": ("path-deform", [(arc_band(0.5, 0.95, 0.6, 0.06, 200.0, 340.0), DIM), (union(*[rect(0.16 + 0.18 * i, 0.3 + 0.04 * abs(i - 1.5), 0.28 + 0.18 * i, 0.52 + 0.04 * abs(i - 1.5)) for i in range(4)]), ACCENT)]),
    "krel.plugin.node.stroke_virudi": ("stroke", [(ring(0.5, 0.5, 0.38, 0.14), ACCENT), (ring(0.5, 0.5, 0.31, 0.02), LIGHT)]),
    "krel.plugin.node.virudi_clone_linear": ("clone-linear", [(rect(0.08, 0.34, 0.3, 0.66), LIGHT), (rect(0.39, 0.34, 0.61, 0.66), ACCENT), (rect(0.7, 0.34, 0.92, 0.66), ACCENT)]),
    "krel.plugin.node.mirror": ("mirror", [(polygon([(0.44, 0.2), (0.44, 0.8), (0.1, 0.8)]), LIGHT), (polygon([(0.56, 0.2), (0.56, 0.8), (0.9, 0.8)]), ACCENT), (rect(0.48, 0.1, 0.52, 0.9), DIM)]),
    "krel.plugin.command.virudi_children_to_layers": ("children-to-layers", [(polygon([(0.5, 0.1), (0.9, 0.3), (0.5, 0.5), (0.1, 0.3)]), LIGHT), (polygon([(0.1, 0.46), (0.5, 0.66), (0.9, 0.46), (0.9, 0.52), (0.5, 0.72), (0.1, 0.52)]), ACCENT), (polygon([(0.1, 0.66), (0.5, 0.86), (0.9, 0.66), (0.9, 0.72), (0.5, 0.92), (0.1, 0.72)]), ACCENT)]),
    "krel.plugin.command.extract_to_layer": ("extract-to-layer", [(polygon([(0.4, 0.5), (0.9, 0.7), (0.4, 0.9), (0.02, 0.7)]), DIM), (circle(0.5, 0.28, 0.14), ACCENT), (segment(0.5, 0.42, 0.5, 0.62, 0.05), ACCENT)]),
    "krel.plugin.node.remove_point": ("remove-point", path_line(DIM) + dots(LIGHT) + minus_badge()),
    "krel.plugin.node.weld_points": ("weld-points", [(segment(0.14, 0.5, 0.86, 0.5, 0.05), DIM), (circle(0.42, 0.5, 0.1), LIGHT), (circle(0.58, 0.5, 0.1), ACCENT)]),
    "krel.plugin.node.align_points": ("align-points", [(rect(0.12, 0.1, 0.17, 0.9), DIM)] + dots(ACCENT, 0.08, [(0.26, 0.22), (0.26, 0.5), (0.26, 0.78)]) + dots(LIGHT, 0.05, [(0.6, 0.22), (0.8, 0.5), (0.5, 0.78)])),
    "krel.plugin.node.distribute_points": ("distribute-points", [(segment(0.1, 0.5, 0.9, 0.5, 0.04), DIM)] + dots(ACCENT, 0.09, [(0.14, 0.5), (0.38, 0.5), (0.62, 0.5), (0.86, 0.5)])),
    "krel.plugin.node.remove_span": ("remove-span", [(segment(0.16, 0.6, 0.62, 0.2, 0.08), ACCENT)] + dots(LIGHT, 0.07, [(0.16, 0.6), (0.62, 0.2)]) + minus_badge()),
    "krel.plugin.node.insert_point": ("insert-point", [(segment(0.1, 0.7, 0.9, 0.3, 0.05), DIM)] + dots(LIGHT, 0.07, [(0.1, 0.7), (0.9, 0.3)]) + dots(ACCENT, 0.1, [(0.5, 0.5)])),
    "krel.plugin.node.remove_segment": ("remove-segment", [(union(segment(0.1, 0.66, 0.34, 0.2, 0.07), segment(0.34, 0.2, 0.62, 0.36, 0.07)), ACCENT)] + minus_badge()),
    "krel.plugin.node.remove_path": ("remove-path", path_line(ACCENT, 0.07) + minus_badge()),
    "krel.plugin.node.detach_path": ("detach-path", [(ring(0.34, 0.4, 0.24, 0.08), LIGHT), (ring(0.68, 0.66, 0.2, 0.08), ACCENT)]),
    "krel.plugin.node.remove_graphic": ("remove-graphic", [(rect(0.1, 0.14, 0.6, 0.64), ACCENT)] + minus_badge()),
}

SELECTION_QUICK_ICONS = {
    "krel.plugin.command.scene.component_select_all": ("select-all", dots(ACCENT, 0.08) + path_line(DIM, 0.03)),
    "krel.plugin.command.scene.component_deselect_all": ("deselect-all", dots(LIGHT, 0.08) + path_line(DIM, 0.03)),
    "krel.plugin.command.scene.component_select_inverse": ("select-inverse", path_line(DIM, 0.03) + dots(ACCENT, 0.08, DOTS[::2]) + dots(LIGHT, 0.08, DOTS[1::2])),
    "krel.plugin.command.scene.component_select_grow": ("select-grow", path_line(DIM, 0.03) + dots(ACCENT, 0.08, DOTS[:3]) + dots(LIGHT, 0.08, DOTS[3:]) + plus_badge()),
    "krel.plugin.command.scene.component_select_shrink": ("select-shrink", path_line(DIM, 0.03) + dots(ACCENT, 0.08, DOTS[:2]) + dots(LIGHT, 0.08, DOTS[2:]) + minus_badge()),
}

PIXEL_QUICK_ICONS = {
    "krel.plugin.command.graph.cut_raster_layer": ("pixels-cut", [(union(segment(0.3, 0.12, 0.62, 0.66, 0.07), segment(0.7, 0.12, 0.38, 0.66, 0.07)), LIGHT), (union(ring(0.3, 0.76, 0.13, 0.06), ring(0.7, 0.76, 0.13, 0.06)), ACCENT)]),
    "krel.plugin.command.graph.copy_raster_layer": ("pixels-copy", [(rect(0.14, 0.14, 0.6, 0.6), LIGHT), (rect(0.4, 0.4, 0.86, 0.86), DARK), (rect(0.44, 0.44, 0.82, 0.82), ACCENT)]),
    "krel.plugin.command.graph.copy_merged_raster": ("pixels-copy-merged", [(rect(0.14, 0.14, 0.6, 0.6), LIGHT), (rect(0.26, 0.26, 0.72, 0.72), DIM), (rect(0.4, 0.4, 0.86, 0.86), DARK), (rect(0.44, 0.44, 0.82, 0.82), ACCENT)]),
    "krel.plugin.command.graph.paste_raster": ("pixels-paste", [(rect(0.18, 0.16, 0.82, 0.9), LIGHT), (rect(0.36, 0.08, 0.64, 0.24), DARK), (rect(0.32, 0.4, 0.68, 0.72), ACCENT)]),
    "krel.plugin.command.extract_raster_to_layer": ("pixels-extract", [(polygon([(0.4, 0.5), (0.9, 0.7), (0.4, 0.9), (0.02, 0.7)]), DIM), (rect(0.36, 0.12, 0.64, 0.4), ACCENT), (segment(0.5, 0.4, 0.5, 0.62, 0.05), ACCENT)]),
    "krel.plugin.command.graph.create_mask": ("pixels-mask", [(rect(0.12, 0.12, 0.88, 0.88), LIGHT), (circle(0.5, 0.5, 0.26), DARK)]),
    "krel.plugin.node.raster.delete_pixels": ("pixels-delete", [(rect(0.1, 0.1, 0.62, 0.62), ACCENT)] + minus_badge()),
    "krel.plugin.node.raster.fill_pixels": ("pixels-fill", [(rect(0.1, 0.1, 0.66, 0.66), DIM), (rect(0.2, 0.2, 0.56, 0.56), ACCENT), (circle(0.8, 0.78, 0.1), ACCENT)]),
    "krel.plugin.node.raster.transform_pixels": ("pixels-transform", [(rect(0.3, 0.3, 0.7, 0.7), ACCENT)] + arrows_cross(0.5, 0.5, 0.34, LIGHT)),
}


def draw_quick_toolbar_icons():
    plugins = os.path.join(os.path.dirname(ROOT), "plugins")
    add_icons_to(os.path.join(plugins, "shapes", "resources", "icons"), SHAPES_QUICK_ICONS, sort=False)
    add_icons_to(os.path.join(plugins, "pixels", "resources", "icons"), PIXEL_QUICK_ICONS, sort=False)
    add_icons_to(os.path.join(ROOT, "program", "icons"), SELECTION_QUICK_ICONS)


def main():
    program_icons = os.path.join(ROOT, "program", "icons")
    app_icons = os.path.join(ROOT, "app", "icons")
    os.makedirs(program_icons, exist_ok=True)
    os.makedirs(app_icons, exist_ok=True)

    table = {}
    for icon_id, name in ICON_IDS.items():
        write_png(os.path.join(program_icons, name + ".png"), 32, 32, render(32, ICONS[name]))
        table[icon_id] = name + ".png"
    import json
    with open(os.path.join(program_icons, "icons.json"), "w") as out:
        json.dump(dict(sorted(table.items())), out, indent=4)
        out.write("\n")

    for name, shapes in APP_IMAGES.items():
        size = 96 if name.endswith("-96") else 32
        write_png(os.path.join(app_icons, name + ".png"), size, size, render(size, shapes))

    convert = next((c for c in ("/usr/bin/convert", shutil.which("convert")) if c and os.path.exists(c)), None)
    for name, shapes in START_IMAGES.items():
        png = os.path.join(app_icons, name + ".png")
        write_png(png, 128, 128, render(128, shapes), alpha=False)
        if convert:
            subprocess.run([convert, png, os.path.join(app_icons, name + ".jpg")], check=True)
            os.remove(png)

    # The default pattern: a 32 x 32 RGB two-tone check.
    pattern = []
    for y in range(32):
        for x in range(32):
            on = ((x // 8) + (y // 8)) % 2 == 0
            pattern.append((200, 200, 205, 255) if on else (120, 122, 130, 255))
    os.makedirs(os.path.join(ROOT, "studio"), exist_ok=True)
    write_png(os.path.join(ROOT, "studio", "default-pattern.png"), 32, 32, pattern, alpha=False)

    draw_cursors()
    draw_program_cursors()
    draw_layer_panel_icons()
    draw_palette_editor_icons()
    draw_graph_panel_icons()
    draw_shapes_tool_icons()
    draw_pixels_tool_icons()
    draw_program_widget_icons()
    draw_layer_tool_icons()
    draw_quick_toolbar_icons()


if __name__ == "__main__":
    main()
