#!/usr/bin/env python3
"""Writes the Spinner's interface pictures (resources/images/Spin*_*.svg).

Every picture covers the whole pad (PAD x PAD): a control is created at the window's origin with its
picture's size halved, so the pictures line up with the window's background, and whatever is
transparent in a picture is not part of its control. Zones of one set never overlap.

Run from the repository root after changing the layout: python3 tools/spinnerimages/make_spinner_svgs.py
"""
import math
import os

PAD = 320
C = PAD / 2
OUT = os.path.join("resources", "images")

# Zone disc and button ring.
ZONE_R = 104
ZONE_INNER = 44
BUTTON_RING = 140
BUTTON_R = 12

AXIS_COLOURS = {0: "#d9483b", 1: "#49b85a", 2: "#3f7fe0", 3: "#d8b23a"}


def svg(body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{PAD}" height="{PAD}" '
            f'viewBox="0 0 {PAD} {PAD}">\n{body}</svg>\n')


def write(name, body):
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(svg(body))


def polar(r, deg):
    a = math.radians(deg)
    return C + r * math.sin(a), C - r * math.cos(a)


def sector(r0, r1, a0, a1):
    """An annular sector between radii r0 < r1 and angles a0 < a1 (degrees clockwise from up)."""
    large = 1 if a1 - a0 > 180 else 0
    x0, y0 = polar(r1, a0)
    x1, y1 = polar(r1, a1)
    x2, y2 = polar(r0, a1)
    x3, y3 = polar(r0, a0)
    return (f"M{x0:.2f},{y0:.2f} A{r1},{r1} 0 {large} 1 {x1:.2f},{y1:.2f} "
            f"L{x2:.2f},{y2:.2f} A{r0},{r0} 0 {large} 0 {x3:.2f},{y3:.2f} Z")


def zone_states(stem, path, colour):
    """Main, active, focus, disabled and detect pictures of one zone shape."""
    states = {
        "": f'<path d="{path}" fill="{colour}" fill-opacity="0.55" stroke="#1b1b1b" stroke-width="2"/>\n',
        "_Act": f'<path d="{path}" fill="{colour}" fill-opacity="1" stroke="#ffffff" stroke-width="2"/>\n',
        "_Focus": f'<path d="{path}" fill="{colour}" fill-opacity="0.8" stroke="#f0f0f0" stroke-width="2"/>\n',
        "_Disabled": f'<path d="{path}" fill="#6a6a6a" fill-opacity="0.5" stroke="#1b1b1b" stroke-width="2"/>\n',
    }
    return {stem.replace("%s", s): body for s, body in states.items()}


def zones():
    gap = 3
    # Standard set: three sectors of the disc, numbers 1, 2, 3 carry the axes X, Z, Y.
    standard = [(-60 + gap, 60 - gap), (60 + gap, 180 - gap), (180 + gap, 300 - gap)]
    axes = [0, 2, 1]
    for i, (a0, a1) in enumerate(standard):
        path = sector(ZONE_INNER, ZONE_R, a0, a1)
        for name, body in zone_states(f"Spin_{i + 1}_Zone%s", path, AXIS_COLOURS[axes[i]]).items():
            write(name, body)
        write(f"Spin_{i + 1}_Zone_Detect", f'<path d="{path}" fill="#ffffff"/>\n')
    # The IK, scale and reverse-foot sets: the same three sectors, and the centre disc as number 4.
    centre = (f"M{C - ZONE_INNER + gap},{C} a{ZONE_INNER - gap},{ZONE_INNER - gap} 0 1 0 "
              f"{2 * (ZONE_INNER - gap)},0 a{ZONE_INNER - gap},{ZONE_INNER - gap} 0 1 0 "
              f"{-2 * (ZONE_INNER - gap)},0 Z")
    for prefix, tint in (("SpinIK", None), ("SpinScale", None), ("SpinRF", None)):
        for i in range(4):
            path = sector(ZONE_INNER, ZONE_R, *standard[i]) if i < 3 else centre
            colour = AXIS_COLOURS[axes[i] if i < 3 else 3]
            if prefix == "SpinScale" and i < 3:
                path = sector(ZONE_INNER, ZONE_R - 14, *standard[i])
            for name, body in zone_states(f"{prefix}_{i + 1}_Zone%s", path, colour).items():
                write(name, body)
            if prefix == "SpinRF":
                write(f"SpinRF_{i + 1}BIS_Zone_Act",
                      f'<path d="{path}" fill="#b05ad8" stroke="#ffffff" stroke-width="2"/>\n')


def quadrants():
    side = 66
    places = [(C - side - 4, C - side - 4), (C + 4, C - side - 4), (C - side - 4, C + 4), (C + 4, C + 4)]
    for i, (x, y) in enumerate(places):
        rect = f'x="{x}" y="{y}" width="{side}" height="{side}" rx="10"'
        write(f"Spin_{i + 1}_BlendshapesZone", f'<rect {rect} fill="#c08a5a" fill-opacity="0.5"/>\n')
        write(f"Spin_{i + 1}_BlendshapesZone_Act", f'<rect {rect} fill="#f0b070"/>\n')
        write(f"Spin_{i + 1}_BlendshapesZone_Focus",
              f'<rect {rect} fill="#c08a5a" fill-opacity="0.8" stroke="#ffffff" stroke-width="2"/>\n')
        write(f"Spin_{i + 1}_BlendshapesZone_Detect", f'<rect {rect} fill="#ffffff"/>\n')


# Buttons: the angle of their place on the ring (degrees clockwise from up) and the mark cut out
# of their disc. Buttons that replace one another (the variants, the frames, the pairs) share a
# place.
BUTTONS = {
    "_MOVE": (-130, "cross"),
    "_ROTATE": (-110, "ring"),
    "_ROTATE_INHERENT_CHILDREN": (-110, "ring2"),
    "_SCALE": (-90, "square"),
    "_SCALE_COMPENSATE": (-90, "square2"),
    "_PIVOT": (-70, "dot"),
    "_LOCAL": (-50, "l"),
    "_WORLD": (-50, "globe"),
    "_SCREEN": (-50, "frame"),
    "_DISCREETE": (-30, "steps"),
    "_CALIBRATION": (130, "dot"),
    "_SETPOINTOFVIEW": (130, "eye"),
    "_OPENFACEDRAWER": (110, "cross"),
    "_ADDFACE": (90, "bars"),
    "_RF_GLUED": (50, "bar"),
    "_RF_FLAT": (50, "slope"),
    "_STICKY_AIM": (-10, "dot"),
    "_STICKY_2ND": (10, "bar"),
    "_STICKY_2ND_DIR": (30, "slope"),
    "_REWIND_TARGET": (70, "l"),
}


def mark(kind, x, y):
    r = BUTTON_R
    k = r * 0.55
    shapes = {
        "cross": f"M{x - k},{y - 2} h{2 * k} v4 h{-2 * k} Z M{x - 2},{y - k} h4 v{2 * k} h-4 Z",
        "ring": f"M{x - k},{y} a{k},{k} 0 1 0 {2 * k},0 a{k},{k} 0 1 0 {-2 * k},0 Z "
                f"M{x - k + 3},{y} a{k - 3},{k - 3} 0 1 1 {2 * (k - 3)},0 a{k - 3},{k - 3} 0 1 1 {-2 * (k - 3)},0 Z",
        "ring2": f"M{x - k},{y} a{k},{k} 0 1 0 {2 * k},0 a{k},{k} 0 1 0 {-2 * k},0 Z",
        "square": f"M{x - k},{y - k} h{2 * k} v{2 * k} h{-2 * k} Z M{x - k + 3},{y - k + 3} v{2 * k - 6} "
                  f"h{2 * k - 6} v{-(2 * k - 6)} Z",
        "square2": f"M{x - k},{y - k} h{2 * k} v{2 * k} h{-2 * k} Z",
        "dot": f"M{x - 3},{y} a3,3 0 1 0 6,0 a3,3 0 1 0 -6,0 Z",
        "l": f"M{x - k},{y - k} h3 v{2 * k - 3} h{2 * k - 3} v3 h{-2 * k} Z",
        "globe": f"M{x - k},{y - 1.5} h{2 * k} v3 h{-2 * k} Z M{x - 1.5},{y - k} h3 v{2 * k} h-3 Z "
                 f"M{x - k},{y} a{k},{k} 0 1 0 {2 * k},0 a{k},{k} 0 1 0 {-2 * k},0 Z",
        "frame": f"M{x - k},{y - k} h{2 * k} v3 h{-2 * k} Z M{x - k},{y + k - 3} h{2 * k} v3 h{-2 * k} Z",
        "steps": f"M{x - k},{y + k} v-4 h4 v-4 h4 v-4 h{2 * k - 8} v{2 * k} Z",
        "eye": f"M{x - k},{y} Q{x},{y - k} {x + k},{y} Q{x},{y + k} {x - k},{y} Z",
        "bars": f"M{x - k},{y - k} h3 v{2 * k} h-3 Z M{x - 1.5},{y - k} h3 v{2 * k} h-3 Z "
                f"M{x + k - 3},{y - k} h3 v{2 * k} h-3 Z",
        "bar": f"M{x - k},{y - 1.5} h{2 * k} v3 h{-2 * k} Z",
        "slope": f"M{x - k},{y + k} L{x + k},{y - k} v4 L{x - k + 4},{y + k} Z",
    }
    return shapes[kind]


def buttons():
    for suffix, (angle, kind) in BUTTONS.items():
        x, y = polar(BUTTON_RING, angle)
        x, y = round(x, 2), round(y, 2)
        disc = (f"M{x - BUTTON_R},{y} a{BUTTON_R},{BUTTON_R} 0 1 0 {2 * BUTTON_R},0 "
                f"a{BUTTON_R},{BUTTON_R} 0 1 0 {-2 * BUTTON_R},0 Z")
        body = f'<path d="{disc} {mark(kind, x, y)}" fill="#ffffff" fill-rule="evenodd"/>\n'
        write(f"Spin_But{suffix}", body)
        if suffix == "_SETPOINTOFVIEW":
            write(f"Spin_But{suffix}_Alt", f'<path d="{disc}" fill="#ffffff"/>\n')
    # The title buttons sit in the top corners.
    for name, x in (("Spin_But_Help", 22), ("Spin_But_Settings", PAD - 22)):
        y = 22
        body = (f'<path d="M{x - 10},{y} a10,10 0 1 0 20,0 a10,10 0 1 0 -20,0 Z '
                f'M{x - 3},{y - 3} h6 v6 h-6 Z" fill="#ffffff" fill-rule="evenodd"/>\n')
        write(name, body)
    # The tween slider: an arc along the bottom of the ring.
    write("Spin_But_TWEENKEYS",
          f'<path d="{sector(BUTTON_RING - 6, BUTTON_RING + 6, 155, 205)}" fill="#ffffff"/>\n')
    # The slider dot is drawn into the dot's own square (the circular sliders' thumb and the
    # blendshape rails' dots), so its picture is the dot alone, white to take the tint.
    with open(os.path.join(OUT, "Spin_Slider_Dot.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n'
                '<circle cx="12" cy="12" r="11" fill="#ffffff"/>\n'
                '<circle cx="12" cy="12" r="11" fill="none" stroke="#000000" stroke-opacity="0.5" '
                'stroke-width="2"/>\n</svg>\n')


def backgrounds():
    write("Spin_Window",
          f'<rect x="2" y="2" width="{PAD - 4}" height="{PAD - 4}" rx="24" fill="#2b2d31"/>\n'
          f'<circle cx="{C}" cy="{C}" r="{BUTTON_RING + 18}" fill="#35383d"/>\n'
          f'<circle cx="{C}" cy="{C}" r="{ZONE_R + 6}" fill="#202225"/>\n')
    write("Spin_Background", f'<circle cx="{C}" cy="{C}" r="{ZONE_R + 6}" fill="#202225"/>\n')
    write("Spin_BShape_Sliders_Background",
          f'<circle cx="{C}" cy="{C}" r="{ZONE_R + 6}" fill="#3a2f28" fill-opacity="0.85"/>\n')
    write("Spin_Empty", "")


if __name__ == "__main__":
    backgrounds()
    zones()
    quadrants()
    buttons()
