#!/usr/bin/python3
"""What a drawing holds, read with another DXF library, one line per fact:
entity counts by type and layer, and each polyline, text, multi-line text and
insert (with the counts of its block) in full. Groups are not saved.

  read_outputs.py DRAWING.dxf
"""
import sys
from collections import Counter

import ezdxf


def point(p):
    return "(%g,%g,%g)" % (round(p[0], 9) + 0.0, round(p[1], 9) + 0.0, round(p[2], 9) + 0.0)


def describe(doc):
    lines = []
    msp = doc.modelspace()
    for (kind, layer), n in sorted(Counter((e.dxftype(), e.dxf.layer) for e in msp).items()):
        lines.append("%s on %s: %d" % (kind, layer, n))
    for e in msp:
        kind = e.dxftype()
        if kind == "LWPOLYLINE":
            points = " ".join(sorted(point(p) for p in e.vertices_in_wcs()))
            color = "#%06X" % e.dxf.true_color if e.dxf.hasattr("true_color") else "aci %d" % e.dxf.color
            lines.append("LWPOLYLINE closed=%s width=%g %s %s" % (e.closed, e.dxf.const_width, color, points))
        elif kind == "MTEXT":
            lines.append("MTEXT %r at %s attachment %d" % (e.text, point(e.dxf.insert), e.dxf.attachment_point))
        elif kind == "TEXT":
            lines.append("TEXT %r" % e.dxf.text)
        elif kind == "INSERT":
            block = doc.blocks.get(e.dxf.name)
            counts = ", ".join("%s %d" % kv for kv in sorted(Counter(b.dxftype() for b in block).items()))
            texts = " ".join(b.text for b in block if b.dxftype() == "MTEXT")
            lines.append("INSERT %s at %s: %s: %s" % (e.dxf.name, point(e.dxf.insert), counts, texts))
    return lines


if __name__ == "__main__":
    print("\n".join(describe(ezdxf.readfile(sys.argv[1]))))
