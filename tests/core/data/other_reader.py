#!/usr/bin/python3
"""The drawing of the end-to-end run as another program writes it, and the
comparison of a drawing with what the host saved, both through another DXF
library.

  other_reader.py make DRAWING.dxf
  other_reader.py compare ORIGINAL.dxf SAVED.dxf   (exit 0 when the same)
"""
import sys

import ezdxf


def make(path):
    doc = ezdxf.new("R2010")
    doc.layers.add("Walls").lock()
    doc.layers.add("Furniture")
    doc.layers.add("Notes").off()
    msp = doc.modelspace()
    for a, b in [((0, 0), (40, 0)), ((40, 0), (40, 30)), ((40, 30), (0, 30)), ((0, 30), (0, 0))]:
        msp.add_line(a, b, dxfattribs={"layer": "Walls"})
    table = doc.blocks.new("Table", base_point=(1, 1))
    table.add_lwpolyline([(1, 1), (5, 1), (5, 3), (1, 3)], close=True)
    table.add_circle((3, 2), 0.5)
    msp.add_blockref("Table", (10, 10), dxfattribs={"layer": "Furniture", "rotation": 30})
    # A spline by its fit points only, as drawing programs often write them.
    msp.add_spline(fit_points=[(5, 20), (12, 26), (20, 22), (28, 27), (35, 20)], dxfattribs={"layer": "Furniture"})
    # A square of side 6 on a plane tilted 30 degrees about X.
    msp.add_lwpolyline([(25, 5), (31, 5), (31, 11), (25, 11)], close=True,
                       dxfattribs={"layer": "Furniture", "extrusion": (0, -0.5, 0.8660254037844386)})
    msp.add_text("Hall", dxfattribs={"layer": "Notes", "insert": (2, 2), "height": 1})
    doc.saveas(path)


def summary(path):
    doc = ezdxf.readfile(path)
    layers = {layer.dxf.name.upper(): (layer.is_locked(), layer.is_off(), layer.is_frozen()) for layer in doc.layers}
    blocks = {}
    for block in doc.blocks:
        name = block.name
        if name.upper().startswith("*MODEL_SPACE") or name.upper().startswith("*PAPER_SPACE"):
            continue
        blocks[name.upper()] = sorted(e.dxftype() for e in block)
    entities = sorted((e.dxftype(), e.dxf.layer.upper()) for e in doc.modelspace())
    splines = []
    for e in doc.modelspace().query("SPLINE"):
        splines.append([tuple(round(c, 6) for c in p) for p in e.fit_points])
    return {"layers": layers, "blocks": blocks, "entities": entities, "spline fit points": splines}


def compare(original, saved, added_layers=()):
    """Layers named in added_layers may be in the saved drawing only, if no entity is on them."""
    a, b = summary(original), summary(saved)
    for name in added_layers:
        name = name.upper()
        if name not in a["layers"] and all(layer != name for _, layer in b["entities"]):
            b["layers"].pop(name, None)
    return report(a, b)


def report(original, saved):
    """Prints what differs between two summaries; 0 when nothing does."""
    same = True
    for key in original:
        if original[key] != saved[key]:
            same = False
            print("%s differ:\n  original %s\n  saved    %s" % (key, original[key], saved[key]))
    return 0 if same else 1


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4:]))
