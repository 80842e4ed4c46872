#!/usr/bin/env python3
"""Writes sample.sql: the sample dictionary's groups, images and curve records.

Each figure is closed and drawn for the figure editor's default window (about 480 x 350
client pixels). A figure is a list of segments from the current anchor to the next one:
("L", end) is a straight line, ("C", c1, c2, end) a curve with its two control points.
A curve record is an anchor with the two control points after it; the closing anchor
(the copy of the first) is not stored.
"""
import math
import sys


def line_controls(a, b):
    # Thirds of the chord keep a straight segment straight and its handles evenly spaced.
    return ((a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3),
            (a[0] + 2 * (b[0] - a[0]) / 3, a[1] + 2 * (b[1] - a[1]) / 3))


def records(start, segments):
    out = []
    cur = start
    for seg in segments:
        if seg[0] == "L":
            c1, c2 = line_controls(cur, seg[1])
            end = seg[1]
        else:
            _, c1, c2, end = seg
        out.append((cur, c1, c2))
        cur = end
    assert cur == start, "figure does not close"
    return [tuple((int(p[0]), int(p[1])) for p in r) for r in out]


def polygon(vertices):
    return records(vertices[0], [("L", v) for v in vertices[1:] + vertices[:1]])


def regular(n, cx, cy, r):
    return [(int(cx + r * math.cos(math.radians(-90 + 360 * k / n))),
             int(cy + r * math.sin(math.radians(-90 + 360 * k / n)))) for k in range(n)]


def circle(cx, cy, r):
    k = int(r * 4 * (math.sqrt(2) - 1) / 3)  # the usual four-arc approximation
    return records((cx + r, cy), [
        ("C", (cx + r, cy + k), (cx + k, cy + r), (cx, cy + r)),
        ("C", (cx - k, cy + r), (cx - r, cy + k), (cx - r, cy)),
        ("C", (cx - r, cy - k), (cx - k, cy - r), (cx, cy - r)),
        ("C", (cx + k, cy - r), (cx + r, cy - k), (cx + r, cy)),
    ])


def fork():
    segs = []
    tines = [190, 212, 234, 256]
    for i, x in enumerate(tines):
        segs.append(("L", (x + 14, 50)))
        if i < len(tines) - 1:
            segs += [("L", (x + 14, 125)), ("L", (x + 22, 125)), ("L", (x + 22, 50))]
    segs += [
        ("L", (270, 150)),
        ("C", (270, 180), (238, 180), (238, 200)),
        ("L", (246, 310)),
        ("C", (248, 335), (212, 335), (214, 310)),
        ("L", (222, 200)),
        ("C", (222, 180), (190, 180), (190, 150)),
        ("L", (190, 50)),
    ]
    return records((190, 50), segs)


def spoon():
    return records((230, 35), [
        ("C", (260, 35), (285, 70), (285, 110)),
        ("C", (285, 150), (255, 175), (238, 185)),
        ("L", (242, 300)),
        ("C", (246, 330), (214, 330), (218, 300)),
        ("L", (222, 185)),
        ("C", (205, 175), (175, 150), (175, 110)),
        ("C", (175, 70), (200, 35), (230, 35)),
    ])


def knife():
    return records((220, 40), [
        ("C", (245, 70), (252, 110), (250, 150)),
        ("L", (250, 190)),
        ("L", (246, 190)),
        ("L", (248, 315)),
        ("C", (250, 335), (220, 335), (222, 315)),
        ("L", (224, 190)),
        ("L", (220, 190)),
        ("L", (220, 40)),
    ])


GROUPS = [
    ("Figuras geométricas", [
        ("Cuadrado", polygon([(130, 80), (330, 80), (330, 280), (130, 280)])),
        ("Triangulo", polygon([(230, 50), (380, 290), (80, 290)])),
        ("Circulo", circle(230, 180, 120)),
        ("Pentagono", polygon(regular(5, 230, 185, 130))),
        ("Hexagono", polygon(regular(6, 230, 180, 130))),
        ("Rectangulo", polygon([(80, 100), (380, 100), (380, 250), (80, 250)])),
    ]),
    ("Cubiertos", [
        ("Tenedor", fork()),
        ("Cuchara", spoon()),
        ("Cuchillo", knife()),
    ]),
]


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


def main():
    out = ["-- Sample dictionary, written by sample_figures.py.", "BEGIN;"]
    image = 0
    for g, (group, images) in enumerate(GROUPS, start=1):
        out.append(f"INSERT INTO Grupo (nro_grupo, nombre) VALUES ({g}, {sql_text(group)});")
        for name, recs in images:
            image += 1
            out.append(f"INSERT INTO Imagen (nro_imagen, nombre, nro_grupo) VALUES ({image}, {sql_text(name)}, {g});")
            for i, (p1, p2, p3) in enumerate(recs):
                for p in (p1, p2, p3):
                    assert 0 <= p[0] <= 470 and 0 <= p[1] <= 340, (name, p)
                out.append("INSERT INTO Curvas (nro_imagen, nro_curva, X1, X2, X3, Y1, Y2, Y3) "
                           f"VALUES ({image}, {i}, {p1[0]}, {p2[0]}, {p3[0]}, {p1[1]}, {p2[1]}, {p3[1]});")
    out.append("COMMIT;")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
