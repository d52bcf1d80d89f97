#!/usr/bin/env python3
"""Writes the menu icons, the button icons and the program icon as SVG files into a work folder.

Each SVG is drawn in the icon's own pixel units (28 for the menu, 20 for the buttons, 128 for
the program); make-icons.sh renders it at four times that size and scales it down, which gives
cleaner edges at these tiny sizes than drawing straight at 1:1. Shapes carry a thin dark rim so
they stay readable on a light menu as well as on the red stage.
"""

import math
import sys
from pathlib import Path

GOLD = [(0, "#fff3b0"), (0.45, "#ffcc33"), (1, "#c88400")]
GOLD_RIM = "#7a4e00"


class Icon:
    def __init__(self, size):
        self.size = size
        self.defs = []
        self.body = []
        self.n = 0

    def grad(self, stops, x1=0, y1=0, x2=0, y2=1):
        self.n += 1
        gid = f"g{self.n}"
        s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
        self.defs.append(f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{s}</linearGradient>')
        return f"url(#{gid})"

    def rgrad(self, stops, cx=0.4, cy=0.35, r=0.7):
        self.n += 1
        gid = f"g{self.n}"
        s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
        self.defs.append(f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>')
        return f"url(#{gid})"

    def add(self, xml):
        self.body.append(xml)

    def stroke2(self, d, colour, width, rim, rimw=1.0, cap="round", join="round"):
        """A stroked line with a dark rim: the rim is the same line drawn wider underneath."""
        self.add(f'<path d="{d}" fill="none" stroke="{rim}" stroke-width="{width + 2 * rimw}" '
                 f'stroke-linecap="{cap}" stroke-linejoin="{join}"/>')
        self.add(f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" '
                 f'stroke-linecap="{cap}" stroke-linejoin="{join}"/>')

    def svg(self):
        s = self.size
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">'
                f'<defs>{"".join(self.defs)}</defs>{"".join(self.body)}</svg>\n')


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def star_path(cx, cy, r, inner=0.45, turn=-90):
    pts = []
    for k in range(10):
        a = math.radians(turn + k * 36)
        rr = r if k % 2 == 0 else r * inner
        pts.append(f"{fmt(cx + rr * math.cos(a))},{fmt(cy + rr * math.sin(a))}")
    return "M" + " L".join(pts) + " Z"


def arc_arrow(ic, cx, cy, r, start, end, colour, rim, width, head):
    """A circular arrow running clockwise from angle start to end (degrees, 0 = right)."""
    a0, a1 = math.radians(start), math.radians(end)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    large = 1 if (end - start) % 360 > 180 else 0
    # End the shaft just inside the arrowhead's base so its round cap does not poke out.
    back = math.radians(end - math.degrees(width * 0.2 / r))
    xs, ys = cx + r * math.cos(back), cy + r * math.sin(back)
    d = f"M{fmt(x0)},{fmt(y0)} A{fmt(r)},{fmt(r)} 0 {large} 1 {fmt(xs)},{fmt(ys)}"
    tx, ty = -math.sin(a1), math.cos(a1)          # direction of travel at the end
    nx, ny = math.cos(a1), math.sin(a1)           # outward normal
    tip = (x1 + tx * head * 0.9, y1 + ty * head * 0.9)
    left = (x1 + nx * head, y1 + ny * head)
    right = (x1 - nx * head, y1 - ny * head)
    tri = f"M{fmt(tip[0])},{fmt(tip[1])} L{fmt(left[0])},{fmt(left[1])} L{fmt(right[0])},{fmt(right[1])} Z"
    ic.add(f'<path d="{d}" fill="none" stroke="{rim}" stroke-width="{width + 2}" stroke-linecap="round"/>')
    ic.add(f'<path d="{tri}" fill="{rim}" stroke="{rim}" stroke-width="2" stroke-linejoin="round"/>')
    ic.add(f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round"/>')
    ic.add(f'<path d="{tri}" fill="{colour}" stroke="{colour}" stroke-width="0.6" stroke-linejoin="round"/>')


def badge(ic, cx, cy, r, top, bottom, rim):
    fill = ic.grad([(0, top), (1, bottom)])
    ic.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{rim}" stroke-width="1"/>')
    ic.add(f'<path d="M{fmt(cx - r * 0.72)},{fmt(cy - r * 0.25)} A{fmt(r * 0.78)},{fmt(r * 0.7)} 0 0 1 '
           f'{fmt(cx + r * 0.72)},{fmt(cy - r * 0.25)}" fill="none" stroke="#ffffff" stroke-opacity="0.35" stroke-width="1.4" '
           f'stroke-linecap="round"/>')


def paper(ic, x, y, w, h, fold=5):
    fill = ic.grad([(0, "#ffffff"), (1, "#dfe6ee")])
    d = (f"M{x},{y} H{x + w - fold} L{x + w},{y + fold} V{y + h} H{x} Z")
    ic.add(f'<path d="{d}" fill="{fill}" stroke="#5a6878" stroke-width="1" stroke-linejoin="round"/>')
    ic.add(f'<path d="M{x + w - fold},{y} V{y + fold} H{x + w}" fill="#c8d2de" stroke="#5a6878" stroke-width="0.8" '
           f'stroke-linejoin="round"/>')


# ---------------------------------------------------------------- menu icons, 28 x 28

def n_prize():
    ic = Icon(28)
    gold = ic.grad(GOLD)
    ic.stroke2("M7.5,7 C2.5,7 2.5,14 8.5,14.5", "#f4b820", 2.0, GOLD_RIM, 0.8)
    ic.stroke2("M20.5,7 C25.5,7 25.5,14 19.5,14.5", "#f4b820", 2.0, GOLD_RIM, 0.8)
    ic.add(f'<path d="M6.5,3.5 H21.5 V10 C21.5,15 18,18.5 14,18.5 C10,18.5 6.5,15 6.5,10 Z" fill="{gold}" '
           f'stroke="{GOLD_RIM}" stroke-width="1" stroke-linejoin="round"/>')
    ic.add(f'<path d="M12.3,18 H15.7 L16.3,22 H11.7 Z" fill="{gold}" stroke="{GOLD_RIM}" stroke-width="1" stroke-linejoin="round"/>')
    ic.add(f'<rect x="8" y="21.8" width="12" height="3.8" rx="1" fill="{ic.grad([(0, "#a0522d"), (1, "#5c2a12")])}" '
           f'stroke="#3a1a08" stroke-width="1"/>')
    ic.add(f'<path d="{star_path(14, 10, 4.2)}" fill="#e0262c" stroke="#8a0a10" stroke-width="0.6" stroke-linejoin="round"/>')
    ic.add('<path d="M8.5,5.5 V10 C8.5,12 9.3,13.5 10.3,14.5" fill="none" stroke="#ffffff" stroke-opacity="0.6" '
           'stroke-width="1.1" stroke-linecap="round"/>')
    return ic


def n_name():
    ic = Icon(28)
    back = ic.grad([(0, "#a9cdf2"), (1, "#5b8fc8")])
    front = ic.grad([(0, "#5aa6ff"), (1, "#1d5fb8")])
    rim = "#123a70"
    ic.add(f'<circle cx="19" cy="8.2" r="4" fill="{back}" stroke="{rim}" stroke-width="1"/>')
    ic.add(f'<path d="M12.5,22 C12.5,16 15,13.8 19,13.8 C23,13.8 25.5,16 25.5,22 Z" fill="{back}" stroke="{rim}" '
           f'stroke-width="1" stroke-linejoin="round"/>')
    ic.add(f'<circle cx="10.5" cy="10.5" r="4.6" fill="{front}" stroke="{rim}" stroke-width="1"/>')
    ic.add(f'<path d="M2.5,25.5 C2.5,19 5.5,16.6 10.5,16.6 C15.5,16.6 18.5,19 18.5,25.5 Z" fill="{front}" '
           f'stroke="{rim}" stroke-width="1" stroke-linejoin="round"/>')
    ic.add('<path d="M8,8.3 A3,3 0 0 1 11,7" fill="none" stroke="#ffffff" stroke-opacity="0.6" stroke-width="1" stroke-linecap="round"/>')
    return ic


def n_open_prize_task():
    ic = Icon(28)
    badge(ic, 14, 14, 12.2, "#5fd67a", "#17852e", "#0d5a1c")
    ic.add('<path d="M11,8 L20.5,14 L11,20 Z" fill="#ffffff" stroke="#ffffff" stroke-width="1.6" stroke-linejoin="round"/>')
    return ic


def n_show_lucky_name():
    ic = Icon(28)
    paper(ic, 3.5, 2.5, 17, 22)
    for y in (9, 13.5, 18):
        ic.add(f'<circle cx="7.2" cy="{y}" r="1.3" fill="#e0262c"/>')
        ic.add(f'<path d="M10,{y} H17" stroke="#3a6ab0" stroke-width="1.8" stroke-linecap="round"/>')
    gold = ic.grad(GOLD)
    ic.add(f'<path d="{star_path(20, 19.5, 7.2, 0.46)}" fill="{gold}" stroke="{GOLD_RIM}" stroke-width="1" stroke-linejoin="round"/>')
    return ic


def n_export_lucky():
    ic = Icon(28)
    paper(ic, 3, 2.5, 16, 22)
    for y in (8.5, 12.5, 16.5):
        ic.add(f'<path d="M6.5,{y} H14.5" stroke="#8a98a8" stroke-width="1.6" stroke-linecap="round"/>')
    green = ic.grad([(0, "#6ee08a"), (1, "#1a8c36")])
    arrow = "M12,17 H18.5 V13.2 L26,19.5 L18.5,25.8 V22 H12 Z"
    ic.add(f'<path d="{arrow}" fill="{green}" stroke="#0d5a1c" stroke-width="1" stroke-linejoin="round"/>')
    return ic


def n_prize_again():
    ic = Icon(28)
    arc_arrow(ic, 14, 14.8, 8.4, -50, 245, "#ff9a1f", "#8a4600", 3.4, 4.6)
    return ic


def n_full_window():
    ic = Icon(28)
    colour, rim = "#2f6fc8", "#12325e"
    parts = []
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        cx, cy = 14 + sx * 11, 14 + sy * 11      # the corner the arrow points into
        head = (f"M{cx},{cy} L{cx - sx * 8},{cy} L{cx},{cy - sy * 8} Z")
        shaft = f"M{cx - sx * 3},{cy - sy * 3} L{14 + sx * 3.4},{14 + sy * 3.4}"
        parts.append((head, shaft))
    for head, shaft in parts:
        ic.add(f'<path d="{shaft}" stroke="{rim}" stroke-width="5" stroke-linecap="round"/>')
        ic.add(f'<path d="{head}" fill="{rim}" stroke="{rim}" stroke-width="2.4" stroke-linejoin="round"/>')
    for head, shaft in parts:
        ic.add(f'<path d="{shaft}" stroke="{colour}" stroke-width="3" stroke-linecap="round"/>')
        ic.add(f'<path d="{head}" fill="{colour}" stroke="{colour}" stroke-width="0.6" stroke-linejoin="round"/>')
    return ic


def gear_path(cx, cy, teeth, r_out, r_in, hole):
    pts = []
    step = 2 * math.pi / teeth
    for k in range(teeth):
        a = k * step - math.pi / 2
        for frac, r in ((-0.30, r_in), (-0.17, r_out), (0.17, r_out), (0.30, r_in)):
            pts.append((cx + r * math.cos(a + frac * step), cy + r * math.sin(a + frac * step)))
    d = "M" + " L".join(f"{fmt(x)},{fmt(y)}" for x, y in pts) + " Z"
    d += (f" M{fmt(cx + hole)},{cy} A{hole},{hole} 0 1 0 {fmt(cx - hole)},{cy} "
          f"A{hole},{hole} 0 1 0 {fmt(cx + hole)},{cy} Z")
    return d


def n_setting():
    ic = Icon(28)
    steel = ic.grad([(0, "#d4dce6"), (0.5, "#8c9aac"), (1, "#4f5c6e")], 0, 0, 1, 1)
    ic.add(f'<path d="{gear_path(14, 14, 8, 12.2, 9.2, 3.8)}" fill="{steel}" fill-rule="evenodd" stroke="#26303c" '
           f'stroke-width="1" stroke-linejoin="round"/>')
    ic.add('<circle cx="14" cy="14" r="6.4" fill="none" stroke="#ffffff" stroke-opacity="0.35" stroke-width="1.2"/>')
    return ic


def n_close_all():
    ic = Icon(28)
    badge(ic, 14, 14, 12.2, "#ff6a5a", "#c01818", "#6a0808")
    ic.add('<path d="M9.6,10.2 A6.3,6.3 0 1 0 18.4,10.2" fill="none" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round"/>')
    ic.add('<path d="M14,6.5 V13.6" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round"/>')
    return ic


MENU = {
    "NPrize": n_prize, "NName": n_name, "NOpenPrizeTask": n_open_prize_task,
    "NShowLuckyName": n_show_lucky_name, "NExportLucky": n_export_lucky, "NPrizeAgain": n_prize_again,
    "NFullWindow": n_full_window, "NSetting": n_setting, "NCloseAll": n_close_all,
}


# ---------------------------------------------------------------- button icons, 20 x 20

def b_refresh():
    ic = Icon(20)
    arc_arrow(ic, 10, 10.6, 6.0, -50, 245, "#2fb84f", "#0d5a1c", 2.6, 3.5)
    return ic


def b_add():
    ic = Icon(20)
    ic.stroke2("M10,3.5 V16.5 M3.5,10 H16.5", "#2fb84f", 3.6, "#0d5a1c", 0.9)
    return ic


def b_delete():
    ic = Icon(20)
    ic.stroke2("M4.8,4.8 L15.2,15.2 M15.2,4.8 L4.8,15.2", "#e5352b", 3.4, "#6a0a08", 0.9)
    return ic


def b_edit():
    ic = Icon(20)
    # A pencil lying from lower left to upper right.
    ic.add('<g transform="rotate(-45 10 10)">'
           '<path d="M1.5,10 L5,7.6 H16 V12.4 H5 Z" fill="#f6c66a" stroke="#5a3a10" stroke-width="0.9" stroke-linejoin="round"/>'
           '<path d="M1.5,10 L3.1,8.9 V11.1 Z" fill="#2a2a2a"/>'
           '<rect x="5" y="7.6" width="9" height="4.8" fill="#ffb020" stroke="#5a3a10" stroke-width="0.9"/>'
           '<path d="M5,10 H14" stroke="#d08400" stroke-width="0.9"/>'
           '<rect x="14" y="7.6" width="1.8" height="4.8" fill="#b8c2cc" stroke="#5a3a10" stroke-width="0.9"/>'
           '<path d="M15.8,7.6 H17 A1.3,1.3 0 0 1 18.3,8.9 V11.1 A1.3,1.3 0 0 1 17,12.4 H15.8 Z" fill="#ff8aa0" '
           'stroke="#5a3a10" stroke-width="0.9"/>'
           '</g>')
    return ic


def b_clear():
    ic = Icon(20)
    ic.add('<path d="M2.5,17.6 H17.5" stroke="#7a8696" stroke-width="1.4" stroke-linecap="round"/>')
    ic.add('<g transform="rotate(-40 10 10)">'
           '<rect x="3" y="6.4" width="14" height="7.2" rx="1.6" fill="#ff8fa6" stroke="#7a1a30" stroke-width="1"/>'
           '<path d="M3.5,6.9 H8.6 V13.1 H3.5 Z" fill="#4a8ee0"/>'
           '<rect x="3" y="6.4" width="14" height="7.2" rx="1.6" fill="none" stroke="#1a2a50" stroke-width="1"/>'
           '<path d="M9.8,7.8 H15.6" stroke="#ffffff" stroke-opacity="0.55" stroke-width="1" stroke-linecap="round"/>'
           '</g>')
    return ic


def b_numbers():
    ic = Icon(20)
    ic.stroke2("M7.6,3 L6,17 M13.8,3 L12.2,17 M3.2,7.4 H17.2 M2.8,12.6 H16.8", "#2f6fd0", 2.2, "#12325e", 0.8)
    return ic


def tray(ic):
    ic.stroke2("M2.8,11.5 V16.6 H17.2 V11.5", "#5a6878", 2.0, "#26303c", 0.7, cap="round", join="round")


def b_import():
    ic = Icon(20)
    tray(ic)
    ic.add('<path d="M8.3,1.8 H11.7 V7.6 H14.6 L10,12.8 L5.4,7.6 H8.3 Z" fill="#2f7fe0" stroke="#12325e" '
           'stroke-width="1" stroke-linejoin="round"/>')
    return ic


def b_export():
    ic = Icon(20)
    tray(ic)
    ic.add('<path d="M8.3,13.4 H11.7 V7.4 H14.6 L10,2 L5.4,7.4 H8.3 Z" fill="#2fb84f" stroke="#0d5a1c" '
           'stroke-width="1" stroke-linejoin="round"/>')
    return ic


def b_find():
    ic = Icon(20)
    ic.stroke2("M12.6,12.6 L17.2,17.2", "#6a4a2a", 3.2, "#2a1a0a", 0.8)
    lens = ic.rgrad([(0, "#ffffff"), (1, "#a8d4ff")])
    ic.add(f'<circle cx="8.2" cy="8.2" r="5.4" fill="{lens}" stroke="#3a4a5e" stroke-width="2.2"/>')
    ic.add('<path d="M5.4,7.6 A3,3 0 0 1 7.8,5.2" fill="none" stroke="#ffffff" stroke-width="1.2" stroke-linecap="round"/>')
    return ic


def b_up():
    ic = Icon(20)
    ic.add('<path d="M10,2.2 L17.2,9.6 H12.4 V17.6 H7.6 V9.6 H2.8 Z" fill="#2f7fe0" stroke="#12325e" '
           'stroke-width="1" stroke-linejoin="round"/>')
    return ic


def b_down():
    ic = Icon(20)
    ic.add('<path d="M10,17.8 L17.2,10.4 H12.4 V2.4 H7.6 V10.4 H2.8 Z" fill="#2f7fe0" stroke="#12325e" '
           'stroke-width="1" stroke-linejoin="round"/>')
    return ic


def b_save():
    ic = Icon(20)
    ic.stroke2("M3.6,10.4 L8.2,15 L16.6,5", "#2fb84f", 3.4, "#0d5a1c", 0.9)
    return ic


def b_winners():
    ic = Icon(20)
    ic.add('<path d="M5,1.5 H9 L11.4,8 H7.4 Z" fill="#e0262c" stroke="#6a0a08" stroke-width="0.8" stroke-linejoin="round"/>')
    ic.add('<path d="M15,1.5 H11 L8.6,8 H12.6 Z" fill="#2f6fd0" stroke="#12325e" stroke-width="0.8" stroke-linejoin="round"/>')
    gold = ic.grad(GOLD)
    ic.add(f'<circle cx="10" cy="12.6" r="6" fill="{gold}" stroke="{GOLD_RIM}" stroke-width="1"/>')
    ic.add(f'<path d="{star_path(10, 12.8, 3.6, 0.45)}" fill="#ffffff" stroke="{GOLD_RIM}" stroke-width="0.6" '
           f'stroke-linejoin="round"/>')
    return ic


BUTTONS = [b_refresh, b_add, b_delete, b_edit, b_clear, b_numbers, b_import, b_export,
           b_find, b_up, b_down, b_save, b_winners]


# ---------------------------------------------------------------- program icon, 128 x 128

def app_icon():
    ic = Icon(128)
    body = ic.rgrad([(0, "#ffc070"), (0.25, "#ff5a2c"), (0.65, "#d8181c"), (1, "#7a040c")], 0.45, 0.42, 0.6)
    gold_side = ic.grad([(0, "#9a6408"), (0.3, "#ffe27a"), (0.55, "#ffd24a"), (1, "#8a5406")], 0, 0, 1, 0)
    gold = ic.grad(GOLD)
    tassel = ic.grad([(0, "#ff3a2a"), (0.6, "#c8101c"), (1, "#8a0612")])
    ic.add('<path d="M64,2 V16" stroke="#8a5406" stroke-width="3"/>')
    ic.add('<circle cx="64" cy="14" r="4.5" fill="none" stroke="#d6a43a" stroke-width="2.6"/>')
    ic.add(f'<ellipse cx="64" cy="60" rx="50" ry="42" fill="{body}" stroke="#5a0208" stroke-width="2"/>')
    for k in (0.24, 0.52, 0.78):
        ic.add(f'<ellipse cx="64" cy="60" rx="{fmt(50 * k)}" ry="42" fill="none" stroke="#6a0208" stroke-opacity="0.5" '
               f'stroke-width="2"/>')
    ic.add('<path d="M64,18 V102" stroke="#6a0208" stroke-opacity="0.5" stroke-width="2"/>')
    # A gold diamond tag with a plum blossom, the way lanterns carry a lucky sign.
    ic.add(f'<rect x="49" y="45" width="30" height="30" rx="3" fill="{gold}" stroke="#7a4a04" stroke-width="1.6" '
           f'transform="rotate(45 64 60)"/>')
    ic.add('<rect x="52.5" y="48.5" width="23" height="23" rx="2" fill="none" stroke="#c8101c" stroke-width="1.4" '
           'transform="rotate(45 64 60)"/>')
    petals = "".join(f'<circle cx="{fmt(64 + 6 * math.cos(math.radians(k * 72 - 90)))}" '
                     f'cy="{fmt(60 + 6 * math.sin(math.radians(k * 72 - 90)))}" r="5"/>' for k in range(5))
    ic.add(f'<g fill="#d8181c" stroke="#7a0408" stroke-width="0.8">{petals}</g>')
    ic.add('<circle cx="64" cy="60" r="3" fill="#ffe07a" stroke="#7a4a04" stroke-width="0.8"/>')
    ic.add('<ellipse cx="46" cy="40" rx="9" ry="13" fill="#fff3d0" fill-opacity="0.3"/>')
    ic.add(f'<rect x="44" y="15" width="40" height="10" rx="3" fill="{gold_side}" stroke="#7a4a04" stroke-width="1.4"/>')
    ic.add(f'<rect x="44" y="95" width="40" height="10" rx="3" fill="{gold_side}" stroke="#7a4a04" stroke-width="1.4"/>')
    ic.add(f'<circle cx="64" cy="109" r="4" fill="{gold}" stroke="#7a4a04" stroke-width="1"/>')
    ic.add(f'<path d="M59,112 H69 L75,127 H53 Z" fill="{tassel}" stroke="#6a0208" stroke-width="1" stroke-linejoin="round"/>')
    ic.add('<path d="M61,114 L58,126 M64,114 V126 M67,114 L70,126" stroke="#ffcf5a" stroke-opacity="0.6" stroke-width="1"/>')
    return ic


def main():
    out = Path(sys.argv[1])
    for sub in ("menu", "button"):
        (out / sub).mkdir(parents=True, exist_ok=True)
    for name, make in MENU.items():
        (out / "menu" / f"{name}.svg").write_text(make().svg())
    for i, make in enumerate(BUTTONS):
        (out / "button" / f"{i:02d}.svg").write_text(make().svg())
    (out / "app.svg").write_text(app_icon().svg())


if __name__ == "__main__":
    main()
