#!/usr/bin/env python3
"""Draws the layers of the stage background and the bottom strip into a work folder.

Writes base.svg (wall and floor), curtains.png (the two drapes, shaded per pixel because
folds that bunch at a tie-back are hard to get from SVG gradients), fore.svg (valance,
lanterns, knot, plum blossoms, ingots) and bottom.svg. make-background.sh renders and
stacks them. Standard library only, and seeded, so every run gives the same picture.
"""

import math
import random
import struct
import sys
import zlib
from pathlib import Path

W, H = 1280, 960
TIE_Y = 590          # height of the curtain tie-backs
CURTAIN_TOP_X = 262  # inner edge of the left drape where it leaves the rod
CURTAIN_TIE_X = 128
CURTAIN_FOOT_X = 210
FOLDS = 8.5

GOLD_STOPS = [(0, "#fff6c2"), (0.35, "#ffd65a"), (0.7, "#d99a1c"), (1, "#8a5a06")]


# ---------------------------------------------------------------- small SVG helpers

class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.ids = 0

    def uid(self, stem):
        self.ids += 1
        return f"{stem}{self.ids}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units="objectBoundingBox"):
        gid = self.uid("lg")
        s = "".join(stop_xml(o, c) for o, c in stops)
        self.defs.append(f'<linearGradient id="{gid}" gradientUnits="{units}" x1="{x1}" y1="{y1}" '
                         f'x2="{x2}" y2="{y2}">{s}</linearGradient>')
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units="objectBoundingBox"):
        gid = self.uid("rg")
        s = "".join(stop_xml(o, c) for o, c in stops)
        fx = cx if fx is None else fx
        fy = cy if fy is None else fy
        self.defs.append(f'<radialGradient id="{gid}" gradientUnits="{units}" cx="{cx}" cy="{cy}" '
                         f'r="{r}" fx="{fx}" fy="{fy}">{s}</radialGradient>')
        return f"url(#{gid})"

    def blur(self, sd):
        fid = self.uid("bl")
        self.defs.append(f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
                         f'<feGaussianBlur stdDeviation="{sd}"/></filter>')
        return f"url(#{fid})"

    def add(self, xml):
        self.body.append(xml)

    def text(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}"><defs>{"".join(self.defs)}</defs>'
                f'{"".join(self.body)}</svg>\n')


def stop_xml(offset, colour):
    if isinstance(colour, tuple):
        colour, opacity = colour
        return f'<stop offset="{offset}" stop-color="{colour}" stop-opacity="{opacity}"/>'
    return f'<stop offset="{offset}" stop-color="{colour}"/>'


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def poly_path(points, close=False):
    d = "M" + " L".join(f"{f(x)},{f(y)}" for x, y in points)
    return d + (" Z" if close else "")


# ---------------------------------------------------------------- curtain shape

def inner_edge(y):
    """x of the left drape's inner edge at height y: drawn in toward the tie-back, then flaring."""
    if y <= TIE_Y:
        s = max(0.0, y / TIE_Y)
        return CURTAIN_TIE_X + (CURTAIN_TOP_X - CURTAIN_TIE_X) * (1 - s) ** 0.55
    s = (y - TIE_Y) / (H - TIE_Y)
    return CURTAIN_TIE_X + (CURTAIN_FOOT_X - CURTAIN_TIE_X) * s ** 0.62


def write_png(path, w, h, rgba):
    raw = bytearray()
    stride = w * 4
    for y in range(h):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]
    png = b"\x89PNG\r\n\x1a\n"
    for tag, data in ((b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)),
                      (b"IDAT", zlib.compress(bytes(raw), 9)), (b"IEND", b"")):
        png += struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    Path(path).write_bytes(png)


def curtains_png(path):
    """Both drapes with their folds, plus the soft shadow each casts on the wall."""
    rng = random.Random(7)
    img = bytearray(W * H * 4)
    outer = -40.0
    span = CURTAIN_TOP_X + 60
    # Each fold gets its own width and depth so the cloth does not look machined.
    jitter = [(rng.uniform(0, 6.28), rng.uniform(0.8, 1.25)) for _ in range(2)]
    dark, mid, light = (46, 2, 8), (168, 16, 26), (240, 86, 74)
    for side in (0, 1):
        ph0, depth = jitter[side]
        for y in range(H):
            edge = inner_edge(y + 0.5)
            slope = (inner_edge(y + 1.5) - inner_edge(max(0, y - 0.5))) / 2
            norm = math.sqrt(1 + slope * slope)
            width = edge - outer
            # Bunching at the tie: the cloth bulges above and below the rope.
            dy = (y - TIE_Y) / 55.0
            bunch = math.exp(-dy * dy)
            vert = 0.82 + 0.18 * math.sin(min(1.0, y / 700) * math.pi * 0.9)
            if y < 120:
                vert *= 0.6 + 0.4 * (y / 120)   # under the valance's shadow
            vert *= 1 - 0.35 * bunch * (0.5 + 0.5 * math.cos(dy * 3.2))
            for x in range(0, min(W // 2, span)):
                xc = x + 0.5
                d = (edge - xc) / norm
                if d < -60:
                    break
                if d > -0.5:
                    u = (xc - outer) / width
                    p = u * FOLDS + 0.18 * math.sin(u * 11.0 + ph0 + y * 0.004)
                    n = 2 * math.pi * p
                    diffuse = 0.5 + 0.5 * math.cos(n)
                    gloss = max(0.0, math.cos(n - 0.55)) ** 10
                    s = (0.28 + 0.72 * diffuse ** (0.9 * depth)) * vert
                    s *= 0.72 + 0.28 * min(1.0, u * 1.6)       # away from the light near the wall
                    s = max(0.0, min(1.0, s))
                    if s < 0.5:
                        t = s / 0.5
                        c = [dark[i] + (mid[i] - dark[i]) * t for i in range(3)]
                    else:
                        t = (s - 0.5) / 0.5
                        c = [mid[i] + (light[i] - mid[i]) * t * 0.55 for i in range(3)]
                    hi = gloss * 0.35 * vert
                    c = [ci + (light[i] - ci) * hi for i, ci in enumerate(c)]
                    a = max(0.0, min(1.0, d + 0.5))
                    # Blend the curtain over its own shadow at the very edge.
                    sh = 0.6
                    alpha = a + sh * (1 - a)
                    rgb = [ci * a / alpha for ci in c]
                else:
                    rgb = [10, 0, 2]
                    alpha = 0.6 * math.exp((d + 0.5) / 16.0) * (0.6 + 0.4 * min(1.0, y / 300))
                px = x if side == 0 else W - 1 - x
                o = (y * W + px) * 4
                img[o:o + 4] = bytes((int(rgb[0] + 0.5), int(rgb[1] + 0.5), int(rgb[2] + 0.5),
                                      int(alpha * 255 + 0.5)))
    write_png(path, W, H, img)


# ---------------------------------------------------------------- base layer

def base_svg():
    s = Svg(W, H)
    wall = s.radial([(0, "#7e121a"), (0.42, "#5e0b12"), (0.78, "#3a050a"), (1, "#220205")],
                    cx=0.5, cy=0.42, r=0.72)
    s.add(f'<rect width="{W}" height="{H}" fill="{wall}"/>')
    # A faint lattice so the wall is cloth rather than flat paint; too weak to fight with text.
    lattice = []
    for i in range(-20, 40):
        x = i * 48
        lattice.append(f"M{x},0 L{x + H},{H} M{x + H},0 L{x},{H}")
    s.add(f'<path d="{" ".join(lattice)}" stroke="#ffb0a0" stroke-opacity="0.022" stroke-width="1.2" fill="none"/>')
    # Stage light falling from the top centre.
    rays = s.blur(18)
    ray_paths = []
    for k, ang in enumerate([-34, -22, -11, 0, 11, 22, 34]):
        a0, a1 = math.radians(ang - 3.2), math.radians(ang + 3.2)
        ox, oy = 640, -120
        L = 1200
        ray_paths.append(f'<path d="M{ox},{oy} L{f(ox + L * math.sin(a0))},{f(oy + L * math.cos(a0))} '
                         f'L{f(ox + L * math.sin(a1))},{f(oy + L * math.cos(a1))} Z" '
                         f'fill="#ffd0a0" fill-opacity="{0.035 if k % 2 else 0.05}"/>')
    s.add(f'<g filter="{rays}">{"".join(ray_paths)}</g>')
    # Floor and the warm pool of light the ingots sit in.
    floor = s.linear([(0, ("#1a0104", 0)), (0.35, ("#1a0104", 0.45)), (1, ("#120003", 0.8))])
    s.add(f'<rect y="780" width="{W}" height="180" fill="{floor}"/>')
    pool = s.radial([(0, ("#ffb347", 0.38)), (0.5, ("#d9531e", 0.14)), (1, ("#d9531e", 0))])
    s.add(f'<ellipse cx="640" cy="880" rx="380" ry="95" fill="{pool}"/>')
    return s.text()


# ---------------------------------------------------------------- foreground pieces

def lantern(s, x, y, scale, string_top):
    """A round red lantern whose body centre is at (x, y), hung from string_top."""
    gold = s.linear(GOLD_STOPS, 0, 0, 0, 1)
    gold_side = s.linear([(0, "#9a6408"), (0.3, "#ffe27a"), (0.55, "#ffd24a"), (1, "#8a5406")], 0, 0, 1, 0)
    body = s.radial([(0, "#ffc070"), (0.22, "#ff5a2c"), (0.62, "#d8181c"), (1, "#7a040c")],
                    cx=0.45, cy=0.45, r=0.58, fx=0.4, fy=0.36)
    glow = s.radial([(0, ("#ff7a30", 0.38)), (0.5, ("#ff5020", 0.12)), (1, ("#ff5020", 0))])
    soft = s.blur(3)
    top = y - 52 * scale
    out = [f'<line x1="{f(x)}" y1="{f(string_top)}" x2="{f(x)}" y2="{f(top)}" stroke="#d6a43a" stroke-width="{f(1.8 * scale)}"/>',
           f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(105 * scale)}" fill="{glow}"/>',
           f'<g transform="translate({f(x)},{f(y)}) scale({f(scale)})">']
    out.append('<ellipse cx="0" cy="0" rx="50" ry="44" fill="%s"/>' % body)
    for k in (0.22, 0.5, 0.76, 0.94):
        out.append(f'<ellipse cx="0" cy="0" rx="{f(50 * k)}" ry="44" fill="none" stroke="#6a0208" '
                   f'stroke-opacity="0.45" stroke-width="1.6"/>')
    out.append('<line x1="0" y1="-44" x2="0" y2="44" stroke="#6a0208" stroke-opacity="0.45" stroke-width="1.6"/>')
    out.append(f'<ellipse cx="-15" cy="-15" rx="11" ry="17" fill="#fff3d0" fill-opacity="0.28" filter="{soft}"/>')
    # Gold caps, a bead and the tassel.
    out.append(f'<rect x="-19" y="-52" width="38" height="12" rx="3" fill="{gold_side}" stroke="#7a4a04" stroke-width="0.8"/>')
    out.append(f'<rect x="-19" y="40" width="38" height="12" rx="3" fill="{gold_side}" stroke="#7a4a04" stroke-width="0.8"/>')
    out.append('<circle cx="0" cy="-56" r="4" fill="none" stroke="#e0b040" stroke-width="2"/>')
    out.append(f'<circle cx="0" cy="60" r="5" fill="{gold}"/>')
    tassel = s.linear([(0, "#ff3a2a"), (0.6, "#c8101c"), (1, "#8a0612")], 0, 0, 0, 1)
    out.append(f'<path d="M-4,64 L4,64 L11,112 Q0,116 -11,112 Z" fill="{tassel}"/>')
    strands = " ".join(f"M{f(i * 1.1)},66 L{f(i * 2.4)},112" for i in range(-4, 5))
    out.append(f'<path d="{strands}" stroke="#ffcf5a" stroke-opacity="0.55" stroke-width="0.8"/>')
    out.append(f'<rect x="-5" y="63" width="10" height="6" rx="2" fill="{gold}"/>')
    out.append('</g>')
    s.add("".join(out))


def chinese_knot(s, cx, cy, size):
    """A panchang knot: a woven diamond with looped edges, ears at the sides and a tassel."""
    cord, rim = "#e3262c", "#62040a"
    a = size  # half side of the woven square before it is turned by 45 degrees
    n = 4
    ps = [-a + (2 * a) * (i + 0.5) / n for i in range(n)]
    loop = (ps[1] - ps[0]) / 2
    wid, rimw = 5.2, 8.0
    paths = []
    # Cords across and down the square, closed pairwise by loops beyond its edges.
    for i, p in enumerate(ps):
        paths.append(f"M{f(-a)},{f(p)} L{f(a)},{f(p)}")
        paths.append(f"M{f(p)},{f(-a)} L{f(p)},{f(a)}")
    for j in range(0, n, 2):
        p0, p1 = ps[j], ps[j + 1]
        r = loop
        paths.append(f"M{f(a)},{f(p0)} A{f(r)},{f(r)} 0 0 1 {f(a)},{f(p1)}")
        paths.append(f"M{f(p0)},{f(a)} A{f(r)},{f(r)} 0 0 0 {f(p1)},{f(a)}")
    for j in range(1, n - 1, 2):
        p0, p1 = ps[j], ps[j + 1]
        r = loop
        paths.append(f"M{f(-a)},{f(p0)} A{f(r)},{f(r)} 0 0 0 {f(-a)},{f(p1)}")
        paths.append(f"M{f(p0)},{f(-a)} A{f(r)},{f(r)} 0 0 1 {f(p1)},{f(-a)}")
    # The outer cords turn round the corners left and right into the ears.
    e = a + 18
    paths.append(f"M{f(-a)},{f(ps[-1])} C{f(-e - 16)},{f(ps[-1] + 4)} {f(ps[0] - 4)},{f(e + 16)} {f(ps[0])},{f(a)}")
    paths.append(f"M{f(a)},{f(ps[0])} C{f(e + 16)},{f(ps[0] - 4)} {f(ps[-1] + 4)},{f(-e - 16)} {f(ps[-1])},{f(-a)}")
    paths.append(f"M{f(-a)},{f(ps[0])} Q{f(-a - 7)},{f(-a - 7)} {f(ps[0])},{f(-a)}")
    paths.append(f"M{f(a)},{f(ps[-1])} Q{f(a + 7)},{f(a + 7)} {f(ps[-1])},{f(a)}")
    d = " ".join(paths)
    over = []
    # Re-lay the horizontal cord on top at every other crossing: the weave.
    for i, p in enumerate(ps):
        for j, q in enumerate(ps):
            if (i + j) % 2 == 0:
                over.append(f"M{f(q - 4.5)},{f(p)} L{f(q + 4.5)},{f(p)}")
    o = " ".join(over)
    g = [f'<g transform="translate({f(cx)},{f(cy)}) rotate(45)">',
         f'<path d="{d}" fill="none" stroke="{rim}" stroke-width="{rimw}" stroke-linecap="round"/>',
         f'<path d="{d}" fill="none" stroke="{cord}" stroke-width="{wid}" stroke-linecap="round"/>',
         f'<path d="{o}" fill="none" stroke="{rim}" stroke-width="{rimw}" stroke-linecap="butt"/>',
         f'<path d="{o}" fill="none" stroke="{cord}" stroke-width="{wid}" stroke-linecap="butt"/>',
         f'<path d="{d} {o}" fill="none" stroke="#ff8a70" stroke-opacity="0.45" stroke-width="1.3" '
         f'stroke-linecap="round" transform="translate(-0.9,-0.9)"/>',
         '</g>']
    diag = a * math.sqrt(2)
    top, bottom = cy - diag - 6, cy + diag + 6
    gold = s.linear(GOLD_STOPS, 0, 0, 1, 0)
    tassel = s.linear([(0, "#f0262c"), (0.7, "#b80e18"), (1, "#7a0510")], 0, 0, 0, 1)
    hang = [f'<line x1="{f(cx)}" y1="0" x2="{f(cx)}" y2="{f(top + 4)}" stroke="{rim}" stroke-width="7"/>',
            f'<line x1="{f(cx)}" y1="0" x2="{f(cx)}" y2="{f(top + 4)}" stroke="{cord}" stroke-width="4.5"/>',
            f'<line x1="{f(cx)}" y1="{f(bottom - 6)}" x2="{f(cx)}" y2="{f(bottom + 10)}" stroke="{cord}" stroke-width="5"/>',
            f'<circle cx="{f(cx)}" cy="{f(bottom + 14)}" r="7" fill="{gold}" stroke="#7a4a04" stroke-width="0.8"/>',
            f'<rect x="{f(cx - 7)}" y="{f(bottom + 22)}" width="14" height="10" rx="2" fill="{gold}" stroke="#7a4a04" stroke-width="0.8"/>',
            f'<path d="M{f(cx - 6)},{f(bottom + 32)} L{f(cx + 6)},{f(bottom + 32)} L{f(cx + 13)},{f(bottom + 92)} '
            f'Q{f(cx)},{f(bottom + 97)} {f(cx - 13)},{f(bottom + 92)} Z" fill="{tassel}"/>']
    strands = " ".join(f"M{f(cx + i * 1.2)},{f(bottom + 34)} L{f(cx + i * 2.5)},{f(bottom + 92)}" for i in range(-5, 6))
    hang.append(f'<path d="{strands}" stroke="#ff9a80" stroke-opacity="0.45" stroke-width="0.8"/>')
    s.add("".join(hang[:2]) + "".join(g) + "".join(hang[2:]))


def blossom(s, x, y, r, rot, tint, fill_cache):
    """A five-petal plum flower."""
    petal = fill_cache.setdefault(tint, s.radial(
        [(0, "#fffafa"), (0.55, "#ffdbe4" if tint else "#fff0f3"), (1, "#ff7fa0" if tint else "#f7a8bc")],
        cx=0.5, cy=0.85, r=0.9))
    out = [f'<g transform="translate({f(x)},{f(y)}) rotate({f(rot)})">']
    for k in range(5):
        out.append(f'<g transform="rotate({k * 72})"><path d="M0,0 C{f(-r * 0.75)},{f(-r * 0.35)} {f(-r * 0.7)},{f(-r * 1.12)} 0,{f(-r)} '
                   f'C{f(r * 0.7)},{f(-r * 1.12)} {f(r * 0.75)},{f(-r * 0.35)} 0,0 Z" fill="{petal}" '
                   f'stroke="#c8506e" stroke-opacity="0.35" stroke-width="0.6"/></g>')
    sta = []
    for k in range(10):
        a = math.radians(k * 36 + 10)
        ex, ey = r * 0.42 * math.cos(a), r * 0.42 * math.sin(a)
        sta.append(f'<line x1="0" y1="0" x2="{f(ex)}" y2="{f(ey)}" stroke="#a8324a" stroke-width="0.6"/>'
                   f'<circle cx="{f(ex)}" cy="{f(ey)}" r="{f(max(0.8, r * 0.06))}" fill="#ffd23a"/>')
    out.append("".join(sta))
    out.append(f'<circle r="{f(r * 0.16)}" fill="#d8486a"/></g>')
    s.add("".join(out))


def plum_branch(s, rng, x, y, angle, length, width, flowers, depth=0):
    """Grows a jagged branch; flowers and buds collect on the thinner twigs."""
    pts = [(x, y)]
    seg = 6
    for i in range(seg):
        angle += rng.uniform(-0.28, 0.28)
        step = length / seg
        if y + step * math.sin(angle) < 10:
            # Keep twigs inside the picture: bend them level instead of off the top.
            angle = 0.12 if math.cos(angle) > 0 else math.pi - 0.12
        x += step * math.cos(angle)
        y += step * math.sin(angle)
        pts.append((x, y))
    for i in range(seg):
        (x0, y0), (x1, y1) = pts[i], pts[i + 1]
        w0 = width * (1 - i / seg * 0.6)
        s.add(f'<line x1="{f(x0)}" y1="{f(y0)}" x2="{f(x1)}" y2="{f(y1)}" stroke="#2a120a" '
              f'stroke-width="{f(w0)}" stroke-linecap="round"/>')
        s.add(f'<line x1="{f(x0)}" y1="{f(y0 - w0 * 0.22)}" x2="{f(x1)}" y2="{f(y1 - w0 * 0.22)}" stroke="#6a3a26" '
              f'stroke-width="{f(max(0.6, w0 * 0.25))}" stroke-linecap="round" stroke-opacity="0.7"/>')
        if depth < 2 and i in (1, 3, 4) and rng.random() < 0.7:
            side = rng.choice((-1, 1))
            plum_branch(s, rng, x1, y1, angle + side * rng.uniform(0.5, 1.0), length * rng.uniform(0.35, 0.55),
                        w0 * 0.55, flowers, depth + 1)
        if width < 8 and rng.random() < 0.5:
            t = rng.random()
            fx_, fy_ = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            flowers.append((fx_ + rng.uniform(-5, 5), fy_ + rng.uniform(-5, 5), rng.random()))
    flowers.append((x, y, rng.random()))


def ingot(s, cx, cy, w):
    """A gold yuanbao: a boat with raised ends and a dome rising out of it."""
    k = w / 2
    def P(x, y):
        return f"{f(cx + x * k)},{f(cy + y * k)}"
    inner = s.linear([(0, "#7a4a02"), (1, "#c88a14")], 0, 0, 0, 1)
    dome = s.radial([(0, "#fffbe0"), (0.25, "#ffe47a"), (0.65, "#e8a820"), (1, "#9a6204")],
                    cx=0.42, cy=0.35, r=0.7, fx=0.36, fy=0.28)
    front = s.linear([(0, "#fff4b8"), (0.18, "#ffd24a"), (0.55, "#d8920e"), (1, "#6a3e02")], 0, 0, 0, 1)
    shade = s.linear([(0, ("#3a1e00", 0.55)), (0.25, ("#3a1e00", 0)), (0.75, ("#3a1e00", 0)), (1, ("#3a1e00", 0.55))], 0, 0, 1, 0)
    back = (f"M{P(-1, -0.66)} C{P(-0.62, -0.36)} {P(0.62, -0.36)} {P(1, -0.66)} "
            f"C{P(0.72, -0.04)} {P(-0.72, -0.04)} {P(-1, -0.66)} Z")
    body = (f"M{P(-1, -0.66)} C{P(-0.72, -0.04)} {P(0.72, -0.04)} {P(1, -0.66)} "
            f"C{P(1.0, -0.3)} {P(0.86, 0.02)} {P(0.62, 0.12)} C{P(0.42, 0.42)} {P(-0.42, 0.42)} {P(-0.62, 0.12)} "
            f"C{P(-0.86, 0.02)} {P(-1.0, -0.3)} {P(-1, -0.66)} Z")
    s.add(f'<ellipse cx="{f(cx)}" cy="{f(cy + 0.36 * k)}" rx="{f(0.8 * k)}" ry="{f(0.1 * k)}" fill="#0e0002" fill-opacity="0.5"/>')
    s.add(f'<path d="{back}" fill="{inner}" stroke="#5a3402" stroke-width="1"/>')
    s.add(f'<ellipse cx="{f(cx)}" cy="{f(cy - 0.34 * k)}" rx="{f(0.42 * k)}" ry="{f(0.36 * k)}" fill="{dome}" stroke="#8a5804" stroke-width="0.8"/>')
    s.add(f'<path d="{body}" fill="{front}" stroke="#5a3402" stroke-width="1"/>')
    s.add(f'<path d="{body}" fill="{shade}"/>')
    # A thick rounded lip along the front rim.
    lip = f"M{P(-0.985, -0.64)} C{P(-0.72, -0.06)} {P(0.72, -0.06)} {P(0.985, -0.64)}"
    s.add(f'<path d="{lip}" fill="none" stroke="#7a4a04" stroke-width="{f(0.1 * k)}" stroke-linecap="round"/>'
          f'<path d="{lip}" fill="none" stroke="#ffd860" stroke-width="{f(0.075 * k)}" stroke-linecap="round"/>'
          f'<path d="{lip}" fill="none" stroke="#fffbe6" stroke-opacity="0.85" stroke-width="{f(0.025 * k)}" '
          f'stroke-linecap="round" transform="translate(0,{f(-0.015 * k)})"/>')


def coin(s, cx, cy, r, rot):
    face = s.radial([(0, "#fff0a0"), (0.6, "#f0b830"), (1, "#a06a06")], cx=0.4, cy=0.35, r=0.7)
    h = r * 0.28
    s.add(f'<g transform="translate({f(cx)},{f(cy)}) rotate({f(rot)}) scale(1,0.55)">'
          f'<circle r="{f(r)}" fill="{face}" stroke="#7a4a04" stroke-width="1.2"/>'
          f'<circle r="{f(r * 0.8)}" fill="none" stroke="#a8700a" stroke-width="1"/>'
          f'<rect x="{f(-h)}" y="{f(-h)}" width="{f(2 * h)}" height="{f(2 * h)}" fill="#5a0a0e" stroke="#7a4a04" stroke-width="1"/>'
          f'</g>')


def sparkle(s, x, y, r, opacity):
    s.add(f'<path d="M{f(x)},{f(y - r)} Q{f(x + r * 0.12)},{f(y - r * 0.12)} {f(x + r)},{f(y)} '
          f'Q{f(x + r * 0.12)},{f(y + r * 0.12)} {f(x)},{f(y + r)} Q{f(x - r * 0.12)},{f(y + r * 0.12)} {f(x - r)},{f(y)} '
          f'Q{f(x - r * 0.12)},{f(y - r * 0.12)} {f(x)},{f(y - r)} Z" fill="#fff2b0" fill-opacity="{f(opacity)}"/>')


def valance(s):
    swags = 8
    sw = W / swags
    base, dip = 62, 104
    red = s.linear([(0, "#8c0a12"), (0.35, "#c4161f"), (0.8, "#d8222a"), (1, "#9a0c14")], 0, 0, 0, 1)
    d = [f"M0,0 L{W},0 L{W},{base}"]
    for i in range(swags, 0, -1):
        x1, x0 = i * sw, (i - 1) * sw
        d.append(f"Q{f((x0 + x1) / 2)},{f(2 * dip - base)} {f(x0)},{base}")
    d.append("Z")
    outline = " ".join(d)
    s.add(f'<path d="M0,0 L{W},0 L{W},{base + 14} L0,{base + 14} Z" fill="#120003" fill-opacity="0.35" filter="{s.blur(6)}"/>')
    s.add(f'<path d="{outline}" fill="{red}"/>')
    # Swag folds: arcs that follow each scallop.
    folds = []
    for i in range(swags):
        x0, x1 = i * sw, (i + 1) * sw
        for k, (dd, op) in enumerate(((0.78, 0.35), (0.55, 0.3), (0.32, 0.25))):
            yb = base * dd + 6
            yd = (2 * dip - base) * dd + 4
            folds.append(f'<path d="M{f(x0 + 4)},{f(yb)} Q{f((x0 + x1) / 2)},{f(yd)} {f(x1 - 4)},{f(yb)}" fill="none" '
                         f'stroke="#5a0208" stroke-opacity="{op}" stroke-width="5"/>'
                         f'<path d="M{f(x0 + 4)},{f(yb + 5)} Q{f((x0 + x1) / 2)},{f(yd + 5)} {f(x1 - 4)},{f(yb + 5)}" fill="none" '
                         f'stroke="#ff8068" stroke-opacity="{op * 0.6}" stroke-width="2.2"/>')
    s.add("".join(folds))
    fringe = []
    trim = []
    for i in range(swags):
        x0, x1 = i * sw, (i + 1) * sw
        cxq, cyq = (x0 + x1) / 2, 2 * dip - base
        trim.append(f"M{f(x0)},{base} Q{f(cxq)},{f(cyq)} {f(x1)},{base}")
        for t in [j / 24 for j in range(1, 24)]:
            x = (1 - t) ** 2 * x0 + 2 * (1 - t) * t * cxq + t * t * x1
            y = (1 - t) ** 2 * base + 2 * (1 - t) * t * cyq + t * t * base
            fringe.append(f"M{f(x)},{f(y)} L{f(x)},{f(y + 11)}")
    s.add(f'<path d="{" ".join(fringe)}" stroke="#e8b640" stroke-width="1.6" stroke-linecap="round"/>')
    s.add(f'<path d="{" ".join(trim)}" fill="none" stroke="#5a3000" stroke-width="5.5"/>')
    s.add(f'<path d="{" ".join(trim)}" fill="none" stroke="#f2c24a" stroke-width="3.2"/>')
    s.add(f'<rect y="8" width="{W}" height="5" fill="#e8b640"/><rect y="13" width="{W}" height="1.2" fill="#5a3000"/>')
    # Gold rosettes where two swags meet.
    ros = s.radial(GOLD_STOPS, cx=0.4, cy=0.35, r=0.7)
    for i in range(1, swags):
        x = i * sw
        if i == swags // 2:
            continue  # the knot hangs here
        s.add(f'<circle cx="{f(x)}" cy="{base + 2}" r="9" fill="{ros}" stroke="#6a3a00" stroke-width="1"/>'
              f'<circle cx="{f(x)}" cy="{base + 2}" r="3.5" fill="#c8101c"/>')
    return base + 2


def tie_back(s, side):
    x_edge = inner_edge(TIE_Y)
    gold = s.linear(GOLD_STOPS, 0, 0, 0, 1)
    def X(x):
        return x if side == 0 else W - x
    d = (f"M{f(X(-10))},{TIE_Y - 10} Q{f(X(x_edge * 0.55))},{TIE_Y - 20} {f(X(x_edge + 8))},{TIE_Y - 4} "
         f"L{f(X(x_edge + 8))},{TIE_Y + 8} Q{f(X(x_edge * 0.55))},{TIE_Y - 4} {f(X(-10))},{TIE_Y + 6} Z")
    s.add(f'<path d="{d}" fill="{gold}" stroke="#6a3a00" stroke-width="1"/>')
    twist = " ".join(f"M{f(X(x))},{f(TIE_Y - 12 + x * 0.05)} l{f(6 if side == 0 else -6)},14"
                     for x in range(0, int(x_edge), 9))
    s.add(f'<path d="{twist}" stroke="#8a5a06" stroke-opacity="0.7" stroke-width="1.4"/>')
    tx = X(x_edge + 4)
    tassel = s.linear([(0, "#ffe07a"), (0.5, "#e0a82a"), (1, "#9a6404")], 0, 0, 1, 0)
    s.add(f'<circle cx="{f(tx)}" cy="{TIE_Y + 6}" r="9" fill="{gold}" stroke="#6a3a00" stroke-width="1"/>'
          f'<rect x="{f(tx - 6)}" y="{TIE_Y + 14}" width="12" height="9" rx="2" fill="{gold}" stroke="#6a3a00" stroke-width="0.8"/>'
          f'<path d="M{f(tx - 6)},{TIE_Y + 23} L{f(tx + 6)},{TIE_Y + 23} L{f(tx + 13)},{TIE_Y + 88} '
          f'Q{f(tx)},{TIE_Y + 93} {f(tx - 13)},{TIE_Y + 88} Z" fill="{tassel}" stroke="#7a4a04" stroke-width="0.6"/>')
    strands = " ".join(f"M{f(tx + i * 1.1)},{TIE_Y + 25} L{f(tx + i * 2.3)},{TIE_Y + 88}" for i in range(-5, 6))
    s.add(f'<path d="{strands}" stroke="#7a4a04" stroke-opacity="0.5" stroke-width="0.7"/>')


def curtain_trim(s):
    pts = [(inner_edge(y) - 2.5, y) for y in range(0, H + 1, 4)]
    for side in (0, 1):
        p = pts if side == 0 else [(W - x, y) for x, y in pts]
        d = poly_path(p)
        s.add(f'<path d="{d}" fill="none" stroke="#4a2800" stroke-width="7"/>'
              f'<path d="{d}" fill="none" stroke="#e8b444" stroke-width="4.5"/>'
              f'<path d="{d}" fill="none" stroke="#fff0b0" stroke-opacity="0.6" stroke-width="1.2" '
              f'transform="translate({-1 if side == 0 else 1},0)"/>')


# Seeds picked by eye for a balanced spray on each side.
PLUM_BRANCHES = [(21, -10, 30, 0.32, 300, 13), (22, -10, 140, -0.05, 200, 9),
                 (23, W + 10, 24, math.pi - 0.3, 320, 13), (24, W + 10, 150, math.pi + 0.1, 190, 9)]


def fore_svg():
    s = Svg(W, H)
    rng = random.Random(2024)
    curtain_trim(s)
    for side in (0, 1):
        tie_back(s, side)
    rod = valance(s)
    # Plum branches reach in from both top corners over the valance.
    flowers = []
    for seed, x, y, angle, length, width in PLUM_BRANCHES:
        plum_branch(s, random.Random(seed), x, y, angle, length, width, flowers)
    cache = {}
    for x, y, t in flowers:
        if rng.random() < 0.22:
            s.add(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(3.2 + t * 1.5)}" fill="#ff7f9e" stroke="#a8324a" stroke-width="0.6"/>')
        else:
            blossom(s, x, y, 8.5 + t * 5.5, rng.uniform(0, 72), t < 0.55, cache)
    lantern(s, 196, 150, 0.78, rod)
    lantern(s, 330, 205, 0.95, rod)
    lantern(s, W - 196, 150, 0.78, rod)
    lantern(s, W - 330, 205, 0.95, rod)
    chinese_knot(s, 640, 100, 33)
    # Ingots and coins on the floor, lower centre.
    glow = s.radial([(0, ("#ffd060", 0.45)), (0.45, ("#ff9a30", 0.18)), (1, ("#ff9a30", 0))])
    s.add(f'<ellipse cx="640" cy="850" rx="260" ry="90" fill="{glow}"/>')
    ingot(s, 548, 862, 150)
    ingot(s, 732, 862, 150)
    ingot(s, 640, 838, 178)
    ingot(s, 640, 888, 120)
    for cx, cy, r, rot in ((470, 900, 17, -12), (812, 902, 17, 10), (500, 870, 14, 20), (785, 872, 14, -18)):
        coin(s, cx, cy, r, rot)
    # Glints: a few on the gold, a scatter of dust along the sides (never across the name column).
    for x, y, r in ((600, 790, 11), (705, 805, 8), (520, 835, 7), (760, 840, 9), (648, 768, 6)):
        sparkle(s, x, y, r, 0.9)
    for _ in range(70):
        x = rng.choice((rng.uniform(230, 400), rng.uniform(880, 1050)))
        y = rng.uniform(260, 780)
        r = rng.uniform(0.8, 2.4)
        s.add(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="#ffd880" fill-opacity="{f(rng.uniform(0.12, 0.4))}"/>')
    for _ in range(10):
        x = rng.choice((rng.uniform(240, 380), rng.uniform(900, 1040)))
        sparkle(s, x, rng.uniform(300, 760), rng.uniform(4, 8), rng.uniform(0.35, 0.6))
    return s.text()


def bottom_svg():
    """The strip under the window: stretched sideways, so nothing in it may have a shape to distort."""
    s = Svg(400, 45)
    body = s.linear([(0, "#5a0610"), (0.45, "#3c030a"), (1, "#1c0104")], 0, 0, 0, 1)
    glow = s.radial([(0, ("#c0202a", 0.55)), (1, ("#c0202a", 0))], cx=0.5, cy=0.4, r=0.55)
    gold = s.linear([(0, "#8a5406"), (0.2, "#e8b040"), (0.5, "#fff0a8"), (0.8, "#e8b040"), (1, "#8a5406")], 0, 0, 1, 0)
    s.add(f'<rect width="400" height="45" fill="{body}"/>')
    s.add(f'<rect width="400" height="45" fill="{glow}"/>')
    s.add(f'<rect width="400" height="4" fill="{gold}"/><rect y="4" width="400" height="1" fill="#2a1400"/>')
    s.add(f'<rect y="7" width="400" height="1" fill="{gold}" fill-opacity="0.6"/>')
    s.add(f'<rect y="42" width="400" height="1" fill="{gold}" fill-opacity="0.45"/>')
    return s.text()


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "base.svg").write_text(base_svg())
    (out / "fore.svg").write_text(fore_svg())
    (out / "bottom.svg").write_text(bottom_svg())
    curtains_png(out / "curtains.png")


if __name__ == "__main__":
    main()
