#!/usr/bin/python3
"""Small drawings as other programs write them, each with the regions a run
must find in it, and the check that a drawing saved by the host holds what
the original held, both through another DXF library.

  other_drawings.py make CASE DRAWING.dxf      writes the drawing; prints the
                                               areas of its regions, one a line
  other_drawings.py compare ORIGINAL SAVED [OUTPUT_LAYER]
                                               exit 0 when the saved drawing
                                               holds everything the original
                                               does; what a run adds on
                                               OUTPUT_LAYER (and the blocks of
                                               its tables) is left out
  other_drawings.py show DRAWING.dxf           prints each group (its name, its
                                               entities' types and layers),
                                               every text of every block, and
                                               how far each spline that has
                                               both fit and control points
                                               strays from this library's
                                               curve through its fit points
  other_drawings.py corpus FOLDER              writes every case's drawing as
                                               FOLDER/other-CASE.dxf (the DXF
                                               reader's fuzz seeds)

The expected areas come from closed forms, or for a spline given by fit
points from this library's own construction of the curve, never from the
host.
"""
import math
import os
import sys

import re

import ezdxf
from ezdxf.math import BSpline, Vec3, fit_points_to_cad_cv

from other_reader import report


def square(msp, x=0.0, y=0.0, size=10.0, **attribs):
    msp.add_lwpolyline([(x, y), (x + size, y), (x + size, y + size), (x, y + size)], close=True,
                       dxfattribs=attribs)


def segment_area(a, b, t):
    """The area between an elliptical arc of sweep t (radians) and its chord."""
    return 0.5 * a * b * (t - math.sin(t))


def renamed(path, names):
    """Writes what this library refuses to write (names with "/", an ellipse
    ratio of 0) in place of stand-ins."""
    with open(path, "rb") as f:
        text = f.read()
    for stand_in, name in names.items():
        text = text.replace(stand_in.encode("ascii"), name.encode("ascii"))
    with open(path, "wb") as f:
        f.write(text)


# ---- the cases: each writes a drawing and returns the areas of its regions

def polyline_2d(path):
    # An R12 POLYLINE with VERTEX entities: a square whose top edge bulges
    # out to a half circle of radius 5, a vertex with widths.
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_polyline2d([(0, 0, 0.5, 0.25, 0), (10, 0, 0, 0, 0), (10, 10, 0, 0, 1), (0, 10, 0, 0, 0)],
                       format="xyseb", close=True)
    doc.saveas(path)
    return [100 + math.pi * 25 / 2]


def polyline_3d(path):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_polyline3d([(0, 0, 0), (8, 0, 0), (0, 6, 0)], close=True)
    doc.saveas(path)
    return [24.0]


def meshes(path):
    # A polyface mesh (two faces of a tetrahedron) and a 3 x 4 polygon mesh
    # over the square: held, drawn, no curves for a run.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    square(msp)
    faces = msp.add_polyface()
    faces.append_faces([[(1, 1, 0), (4, 1, 0), (2, 4, 3)], [(1, 1, 0), (2, 4, 3), (1, 4, 0), (0.5, 2, 1)]])
    grid = msp.add_polymesh(size=(3, 4))
    for m in range(3):
        for n in range(4):
            grid.set_mesh_vertex((m, n), (5 + n, 5 + m, 0.2 * m * n))
    doc.saveas(path)
    return [100.0]


def degenerate(kind):
    def make(path):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        square(msp)
        if kind == "arc":
            msp.add_arc((20, 0), 0, 0, 0)
        elif kind == "circle":
            msp.add_circle((20, 0), 0)
        elif kind == "line":
            msp.add_line((20, 5), (20, 5))
        elif kind == "ellipse_axis":
            ellipse = msp.add_ellipse((20, 5), major_axis=(1, 0, 0), ratio=0.5)
            ellipse.dxf.__dict__["major_axis"] = Vec3(0, 0, 0)
        elif kind == "ellipse_ratio":
            msp.add_ellipse((20, 5), major_axis=(3, 0, 0), ratio=0.4321)
        elif kind == "spline_controls":
            msp.add_open_spline([(20, 5), (20, 5), (20, 5), (20, 5)])
        elif kind == "spline_fits":
            msp.add_spline(fit_points=[(20, 5), (20, 5), (20, 5)])
        doc.saveas(path)
        renamed(path, {"\n 40\n0.4321\n": "\n 40\n0.0\n"})
        return [100.0]
    return make


def names(path):
    # Layers, a block, a text style and a line type named with "/" (which
    # this library refuses, so stand-ins are renamed in the file). Layer 0
    # is frozen: an entity that fell onto it would vanish from the run.
    doc = ezdxf.new("R2000")
    doc.layers.get("0").freeze()
    doc.linetypes.add("DASHXDOT", [1.0, 0.5, -0.25, 0.0, -0.25], description="Dash dot __ . __")
    doc.styles.add("NARROWXLIGHT", font="txt")
    # A line type with a text in its pattern, in the style above.
    doc.linetypes.add("GASXLINE", 'A,.5,-.2,["GAS",NARROWXLIGHT,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',
                      description="Gas ---- GAS ----", length=1.0)
    doc.layers.add("COUCHXBENCHES", color=3, linetype="DASHXDOT")
    doc.layers.add("DOORSXWINDOWS", color=5)
    block = doc.blocks.new("PARTSXCHAIRS")
    block.add_circle((0, 0), 2, dxfattribs={"layer": "DOORSXWINDOWS"})
    msp = doc.modelspace()
    square(msp, layer="COUCHXBENCHES", linetype="DASHXDOT")
    # (The other library opens no insert on such a layer.)
    doc.layers.add("Furniture")
    msp.add_blockref("PARTSXCHAIRS", (5, 5), dxfattribs={"layer": "Furniture"})
    msp.add_text("Couch", dxfattribs={"layer": "COUCHXBENCHES", "style": "NARROWXLIGHT", "insert": (1, 1),
                                      "height": 0.5})
    msp.add_line((0, -2), (10, -2), dxfattribs={"linetype": "GASXLINE"})
    doc.saveas(path)
    renamed(path, {"DASHXDOT": "Dash/Dot", "GASXLINE": "Gas/Line", "COUCHXBENCHES": "Couch/Benches", "DOORSXWINDOWS": "Doors/Windows",
                   "NARROWXLIGHT": "Narrow/Light", "PARTSXCHAIRS": "Parts/Chairs"})
    return [100 - 4 * math.pi, 4 * math.pi]


def ellipse_across_zero(path):
    # The arc runs from parameter 4.5 counter-clockwise across 0 to 0.64;
    # the major axis points toward -x; a chord closes it.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    ellipse = msp.add_ellipse((0, 0), major_axis=(-10, 0, 0), ratio=0.5, start_param=4.5, end_param=0.64)
    msp.add_line(ellipse.start_point, ellipse.end_point)
    doc.saveas(path)
    return [segment_area(10, 5, (0.64 - 4.5) % (2 * math.pi))]


def insert_arrays(path):
    # A 2 x 3 array of a 2 x 2 square at the top level, and a plate block
    # holding a 2 x 2 array of holes (radius 0.5) inserted once.
    doc = ezdxf.new("R2000")
    part = doc.blocks.new("Part")
    square(part, size=2)
    hole = doc.blocks.new("Hole")
    hole.add_circle((0, 0), 0.5)
    plate = doc.blocks.new("Plate")
    square(plate)
    holes = plate.add_blockref("Hole", (3, 3))
    holes.dxf.column_count, holes.dxf.row_count = 2, 2
    holes.dxf.column_spacing, holes.dxf.row_spacing = 4, 4
    msp = doc.modelspace()
    parts = msp.add_blockref("Part", (20, 0))
    parts.dxf.column_count, parts.dxf.row_count = 2, 3
    parts.dxf.column_spacing, parts.dxf.row_spacing = 5, 5
    msp.add_blockref("Plate", (0, 0))
    doc.saveas(path)
    return [4.0] * 6 + [100 - math.pi] + [math.pi * 0.25] * 4


def paper_space(path):
    doc = ezdxf.new("R2000")
    square(doc.modelspace())
    doc.layout("Layout1").add_circle((5, 5), 2)
    doc.saveas(path)
    return [100.0]


def scaled_circles(path):
    # A circle of radius 2 and a half disc of radius 2 (arc and diameter),
    # inserted at 0.8 in x and y and 1 in z, and mirrored and turned.
    doc = ezdxf.new("R2000")
    block = doc.blocks.new("Seat")
    block.add_circle((0, 0), 2)
    block.add_arc((6, 0), 2, 0, 180)
    block.add_line((4, 0), (8, 0))
    msp = doc.modelspace()
    msp.add_blockref("Seat", (0, 0), dxfattribs={"xscale": 0.8, "yscale": 0.8, "zscale": 1})
    msp.add_blockref("Seat", (0, 20), dxfattribs={"xscale": -0.8, "yscale": 0.8, "zscale": 1, "rotation": 30})
    doc.saveas(path)
    r = 1.6
    return [math.pi * r * r, math.pi * r * r / 2] * 2


FIT_POINTS = [(0, 20), (3, 25), (6, 18), (9, 24), (12, 20)]


def fit_spline(path):
    # A spline by its fit points only, closed by a polyline below it; the
    # area is that under this library's construction of the spline.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    spline = msp.add_spline(fit_points=FIT_POINTS)
    msp.add_lwpolyline([(12, 20), (12, 10), (0, 10), (0, 20)])
    doc.saveas(path)
    points = list(spline.construction_tool().approximate(20000))
    # The shoelace formula over the curve and the three straight sides.
    ring = [(p.x, p.y) for p in points] + [(12, 10), (0, 10)]
    area = 0.0
    for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
        area += x1 * y2 - x2 * y1
    return [abs(area) / 2]


def groups(path):
    # A named group of two entities and an anonymous one; the run adds a
    # group for each region's label and boundary.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    square(msp)
    circle = msp.add_circle((5, 5), 2)
    text = msp.add_text("Table", dxfattribs={"insert": (4, 4), "height": 0.5})
    doc.groups.new("Furniture", description="the table").extend([circle, text])
    doc.groups.new().extend([msp.add_line((12, 0), (14, 0))])
    doc.saveas(path)
    return [100 - 4 * math.pi, 4 * math.pi]


def cyrillic(version, code_page):
    """The texts in the Cyrillic code page, or in the western one with
    \\U+XXXX escapes, or in UTF-8 (a later release)."""
    def make(path):
        doc = ezdxf.new(version)
        if code_page:
            doc.encoding = code_page
        doc.layers.add("Стены")
        msp = doc.modelspace()
        square(msp, layer="Стены")
        msp.add_text("Комната 1", dxfattribs={"insert": (1, 1), "height": 0.5})
        # (The Cyrillic code page has no "²".)
        msp.add_mtext("Площадь кв. м" if code_page else "Площадь м²", dxfattribs={"insert": (1, 8), "char_height": 0.5})
        doc.saveas(path)
        return [100.0]
    return make


def insert_scale_zero(path):
    # Three inserts of a square: at scale 1, with x scale 0, with every
    # scale 0; only the first shows anything.
    doc = ezdxf.new("R2000")
    block = doc.blocks.new("Box")
    square(block)
    msp = doc.modelspace()
    msp.add_blockref("Box", (0, 0))
    # (The other library writes no scale of 0: stand-ins are replaced.)
    msp.add_blockref("Box", (20, 0), dxfattribs={"xscale": 0.1357, "rotation": 30})
    msp.add_blockref("Box", (40, 0), dxfattribs={"xscale": 0.1357, "yscale": 0.2468, "zscale": 0.3579})
    doc.saveas(path)
    renamed(path, {"\n 41\n0.1357\n": "\n 41\n0.0\n", "\n 42\n0.2468\n": "\n 42\n0.0\n",
                   "\n 43\n0.3579\n": "\n 43\n0.0\n"})
    return [100.0]


CASES = {
    "polyline_2d": polyline_2d,
    "polyline_3d": polyline_3d,
    "meshes": meshes,
    "degenerate_arc": degenerate("arc"),
    "degenerate_circle": degenerate("circle"),
    "degenerate_line": degenerate("line"),
    "degenerate_ellipse_axis": degenerate("ellipse_axis"),
    "degenerate_ellipse_ratio": degenerate("ellipse_ratio"),
    "degenerate_spline_controls": degenerate("spline_controls"),
    "degenerate_spline_fits": degenerate("spline_fits"),
    "names": names,
    "ellipse_across_zero": ellipse_across_zero,
    "insert_arrays": insert_arrays,
    "paper_space": paper_space,
    "scaled_circles": scaled_circles,
    "fit_spline": fit_spline,
    "groups": groups,
    "cyrillic_code_page": cyrillic("R2000", "cp1251"),
    "cyrillic_escapes": cyrillic("R2000", None),
    "cyrillic_utf8": cyrillic("R2010", None),
    "insert_scale_zero": insert_scale_zero,
}


# ---- what a drawing holds

ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")


def text(value):
    """A text as a reader shows it: \\U+XXXX is the character it names."""
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), value)


def r(value):
    return round(float(value), 6) + 0.0


def point(p):
    return tuple(r(c) for c in p)


def geometry(e):
    """The data of an entity that a save must keep."""
    t = e.dxftype()
    d = e.dxf
    if t == "LINE":
        return (point(d.start), point(d.end))
    if t == "CIRCLE":
        return (point(d.center), r(d.radius))
    if t == "ARC":
        return (point(d.center), r(d.radius), r(d.start_angle % 360), r(d.end_angle % 360))
    if t == "ELLIPSE":
        return (point(d.center), point(d.major_axis), r(d.ratio), r(d.start_param % (2 * math.pi)),
                r(d.end_param % (2 * math.pi)))
    if t == "LWPOLYLINE":
        return (e.closed, tuple(tuple(r(c) for c in v) for v in e.get_points("xyseb")))
    if t == "POLYLINE":
        if e.is_poly_face_mesh:
            return ("polyface", tuple(tuple(point(v.dxf.location) for v in face) for face in e.faces()))
        if e.is_polygon_mesh:
            return ("mesh", e.dxf.m_count, e.dxf.n_count, tuple(point(v.dxf.location) for v in e.vertices))
        return ("3d" if e.is_3d_polyline else "2d", e.is_closed,
                tuple((point(v.dxf.location), r(v.dxf.get("bulge", 0)), r(v.dxf.get("start_width", 0)),
                       r(v.dxf.get("end_width", 0))) for v in e.vertices))
    if t == "SPLINE":
        return (tuple(point(p) for p in e.fit_points),
                tuple(point(p) for p in e.control_points) if len(e.control_points) and not len(e.fit_points) else ())
    if t == "INSERT":
        return (d.name, point(d.insert), r(d.get("xscale", 1)), r(d.get("yscale", 1)), r(d.get("zscale", 1)),
                r(d.get("rotation", 0)), d.get("column_count", 1), d.get("row_count", 1),
                r(d.get("column_spacing", 0)), r(d.get("row_spacing", 0)))
    if t == "TEXT":
        return (text(d.text), d.get("style", "Standard"), point(d.insert))
    if t == "MTEXT":
        return (text(e.text), point(d.insert))
    return ()


def describe(e):
    linetype = e.dxf.get("linetype", "ByLayer")
    if linetype.upper() in ("BYLAYER", "BYBLOCK"):
        linetype = linetype.upper()
    return (e.dxftype(), text(e.dxf.layer), linetype, geometry(e))


def summary(path, output_layer=None):
    doc = ezdxf.readfile(path)

    def kept(entities):
        return sorted((describe(e) for e in entities
                       if e.dxf.layer != output_layer and not (e.dxftype() == "INSERT" and e.dxf.name.startswith("*"))),
                      key=repr)

    layers = {text(layer.dxf.name): (layer.is_frozen(), layer.is_locked(), layer.is_off(), layer.dxf.linetype)
              for layer in doc.layers if layer.dxf.name != output_layer}
    def element(tag):
        if tag.code == 340:
            style = doc.entitydb.get(tag.value)
            return style.dxf.name if style else "no style " + tag.value
        return text(tag.value) if tag.code == 9 else r(tag.value)

    linetypes = {lt.dxf.name: (lt.dxf.description, tuple((t.code, element(t)) for t in lt.pattern_tags.tags
                                                          if t.code in (40, 49, 74, 75, 340, 46, 50, 44, 45, 9)))
                 for lt in doc.linetypes}
    blocks = {block.name: kept(block) for block in doc.blocks
              if not block.name.upper().startswith(("*MODEL_SPACE", "*PAPER_SPACE", "*T"))}
    paper = kept(doc.layout("Layout1")) if "Layout1" in doc.layouts.names() else []
    return {
        "layers": layers,
        "line types": linetypes,
        "text styles": sorted(style.dxf.name for style in doc.styles),
        "blocks": blocks,
        "model space": kept(doc.modelspace()),
        "paper space": paper,
        "groups": group_summary(doc, output_layer),
    }


def group_summary(doc, output_layer=None):
    out = {}
    for name, group in doc.groups:
        members = sorted((e.dxftype(), e.dxf.layer) for e in group)
        if output_layer and members and all(layer == output_layer for _, layer in members):
            continue
        out[name if not name.startswith("*") else "*" + str(len(out))] = (group.dxf.get("description", ""), members)
    return out


def compare(original, saved, output_layer=None):
    return report(summary(original), summary(saved, output_layer))


def show(path):
    doc = ezdxf.readfile(path)
    for name, group in doc.groups:
        print("group", name, sorted((e.dxftype(), e.dxf.layer) for e in group))
    for block in doc.blocks:
        for e in block.query("TEXT MTEXT"):
            print("text", block.name, text(e.dxf.text if e.dxftype() == "TEXT" else e.text))
        for e in block.query("SPLINE"):
            if len(e.fit_points) and len(e.control_points):
                print("spline strays %.6f" % strays(e))


def strays(spline):
    """The largest distance of the spline's own curve from this library's
    curve through its fit points (both sampled densely)."""
    mine = fit_points_to_cad_cv(spline.fit_points)
    theirs = BSpline(spline.control_points, order=spline.dxf.degree + 1, knots=spline.knots)
    a, b = list(mine.approximate(400)), list(theirs.approximate(4000))
    return max(min(p.distance(q) for q in b) for p in a)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        for area in CASES[sys.argv[2]](sys.argv[3]):
            print("%.9f" % area)
    elif command == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None))
    elif command == "show":
        show(sys.argv[2])
    elif command == "corpus":
        for case, make in CASES.items():
            make(os.path.join(sys.argv[2], "other-" + case.replace("_", "-") + ".dxf"))
