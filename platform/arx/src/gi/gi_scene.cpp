/*
 * Turns drawing entities into flat lists of primitives in world coordinates: strokes, fills,
 * points and text boxes. An entity enters through Add or AddUnowned and reaches AddEntity, which
 * resolves layer, colour and transparency into a style and passes it on with the geometry to the
 * helper for its type. Entities without a helper are exploded, and their pieces go through
 * AddEntity again with the values they inherit. Curves and bulged segments are cut into chords
 * according to the builder's tolerance. A builder also caches the layers it has looked up, so
 * calls on the same builder share them.
 */
#include "gi_scene.h"

#include <arx/ge_curve3d.h>
#include <arx/ge_interval.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../db/db_blockwalk.h"

namespace arxgi {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Text is not measured with a font: a character counts as this factor times the text height, so
// box widths are estimates that grow with the character count.
constexpr double kCharWidth = kArxCharWidthFactor;

// The plane axes of a normal (the arbitrary axis rule of the database).
void PlaneAxes(const AcGeVector3d& normal, AcGeVector3d& x, AcGeVector3d& y) {
  // A zero-length normal has no direction to normalise, so the world Z axis takes its place.
  AcGeVector3d n = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
  x = n.perpVector();
  y = n.crossProduct(x).normal();
}

struct PlaneFrame {
  AcGeVector3d x, y, n;
  double elevation;
  PlaneFrame(const AcGeVector3d& normal, double elev) : elevation(elev) {
    PlaneAxes(normal, x, y);
    // Taken from the two axes and not from the argument, so it has unit length and the elevation
    // is a true distance even when the given normal is not normalised.
    n = x.crossProduct(y);
  }
  AcGePoint3d World(const AcGePoint2d& p) const {
    return AcGePoint3d::kOrigin + x * p.x + y * p.y + n * elevation;
  }
};

// Appends the points of eval over (ta, tb], refined until every chord is
// within tol of the curve at its middle.
template <typename Eval>
void Refine(const Eval& eval, double ta, const AcGePoint3d& pa, double tb, const AcGePoint3d& pb, double tol,
            int depth, std::vector<AcGePoint3d>& out) {
  double tm = 0.5 * (ta + tb);
  AcGePoint3d pm = eval(tm);
  AcGeVector3d chord = pb - pa;
  double len = chord.length();
  // The cross product's length is the chord length times the height of pm above the chord's line,
  // so dividing by len leaves that height. When both ends coincide, as on a full loop, there is no
  // line to measure from and the distance to pa counts instead.
  double dev = len > 0.0 ? (pm - pa).crossProduct(chord).length() / len : pm.distanceTo(pa);
  // Twelve halvings limit one starting piece to 4096 chords, even if tol is never reached. A NaN
  // deviation fails the comparison and also ends the splitting.
  if (depth < 12 && dev > tol) {
    Refine(eval, ta, pa, tm, pm, tol, depth + 1, out);
    Refine(eval, tm, pm, tb, pb, tol, depth + 1, out);
    return;
  }
  // Only the end is added: the start is already in out, from Sample or from the piece before, so
  // neighbouring pieces do not repeat their common point.
  out.push_back(pb);
}

// Cuts the range into equal pieces before refining, because the middle test of Refine can be
// fooled: an S-shaped curve may cross its chord exactly at the middle and show a deviation of 0.
template <typename Eval>
void Sample(const Eval& eval, double t0, double t1, int initial, double tol, std::vector<AcGePoint3d>& out) {
  AcGePoint3d prev = eval(t0);
  out.push_back(prev);
  for (int i = 1; i <= initial; ++i) {
    double t = t0 + (t1 - t0) * i / initial;
    AcGePoint3d p = eval(t);
    Refine(eval, t0 + (t1 - t0) * (i - 1) / initial, prev, t, p, tol, 0, out);
    prev = p;
  }
}

bool Finite(const AcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// An MText's contents as lines of runs with their underline and overline,
// and each paragraph's alignment (-1: by the attachment).
struct Run {
  std::wstring text;
  bool underline = false, overline = false;
};
struct MLine {
  std::vector<Run> runs;
  int align = -1;
  size_t length() const {
    size_t n = 0;
    for (const auto& r : runs) n += r.text.size();
    return n;
  }
};

// Reads the contents in one pass, keeping the current underline, overline and alignment and adding
// characters to the last line. Formatting codes that are not handled leave no text behind.
std::vector<MLine> ParseMText(const std::wstring& s) {
  // Starts with one line, so put has a line to write to and even empty contents give a line count
  // of 1, which AddMText relies on when it subtracts 1.
  std::vector<MLine> lines(1);
  struct State {
    bool underline = false, overline = false;
  } state;
  // Braces save and restore underline and overline only; a paragraph alignment set inside a group
  // stays in force after it.
  std::vector<State> stack;
  int align = -1;
  auto put = [&](const std::wstring& text) {
    MLine& line = lines.back();
    // A new run starts only when the line has none yet or the underline or overline differs, so
    // plain text with codes in between stays one run.
    if (line.runs.empty() || line.runs.back().underline != state.underline ||
        line.runs.back().overline != state.overline)
      line.runs.push_back(Run{L"", state.underline, state.overline});
    line.runs.back().text += text;
  };
  lines.back().align = align;
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (c == L'{') {
      stack.push_back(state);
      continue;
    }
    if (c == L'}') {
      // A closing brace without an opening one is dropped and leaves the state as it is.
      if (!stack.empty()) {
        state = stack.back();
        stack.pop_back();
      }
      continue;
    }
    // A backslash as the very last character has no code after it and is kept as text.
    if (c != L'\\' || i + 1 >= s.size()) {
      put(std::wstring(1, c));
      continue;
    }
    wchar_t code = s[++i];
    switch (code) {
      case L'P':
        lines.emplace_back();
        lines.back().align = align;
        break;
      case L'\\': case L'{': case L'}': put(std::wstring(1, code)); break;
      case L'L': state.underline = true; break;
      case L'l': state.underline = false; break;
      case L'O': state.overline = true; break;
      case L'o': state.overline = false; break;
      // These codes have no argument. They need their own case, since the default branch would
      // swallow the text up to the next semicolon.
      case L'K': case L'k': break;
      case L'~': put(L" "); break;
      // A stacked fraction becomes plain text on the line: \S1^2; gives "1/2". Without a closing
      // semicolon the rest of the contents is taken.
      case L'S': {
        size_t end = s.find(L';', i + 1);
        std::wstring stack2 = s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
        for (wchar_t& ch : stack2)
          if (ch == L'^' || ch == L'#') ch = L'/';
        put(stack2);
        // Leaves i on the semicolon, and the loop's own step moves past it.
        i = end == std::wstring::npos ? s.size() : end;
        break;
      }
      // The remaining codes are skipped together with their argument up to the semicolon. Only p
      // is looked into, for the letter after q: \pqc; gives the value "qc" and so alignment 1,
      // centred. It applies to the current line and is inherited by the lines that follow.
      default: {
        size_t end = s.find(L';', i + 1);
        std::wstring value = s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
        if (code == L'p') {
          size_t q = value.find(L'q');
          if (q != std::wstring::npos && q + 1 < value.size()) {
            wchar_t a = value[q + 1];
            align = a == L'c' ? 1 : a == L'r' ? 2 : a == L'l' || a == L'j' ? 0 : align;
            lines.back().align = align;
          }
        }
        i = end == std::wstring::npos ? s.size() : end;
        break;
      }
    }
  }
  return lines;
}

// The box stands on the base line: origin is its lower left corner, and the ring runs from there
// along dx, up dy and back. The colour is left at its default, so callers must copy it from their
// style.
Primitive TextBox(const AcGePoint3d& origin, const AcGeVector3d& dx, const AcGeVector3d& dy, double width,
                  double height, const std::wstring& text) {
  Primitive p;
  p.kind = Primitive::kText;
  p.text = text;
  p.origin = origin;
  p.xAxis = dx;
  p.yAxis = dy;
  p.height = height;
  p.boxWidth = width;
  p.rings.push_back({origin, origin + dx * width, origin + dx * width + dy * height, origin + dy * height});
  p.closed = true;
  return p;
}

// A polyline's vertices in its plane: the path of thin and constant-width
// runs, and filled outlines where the width changes along a segment.
void AddPolyline(const AcDbPolyline* pl, double tol, const Primitive& style, std::vector<Primitive>& out) {
  const auto& v = pl->vertices();
  if (v.empty()) return;
  PlaneFrame frame(pl->normal(), pl->elevation());
  if (v.size() == 1) {
    Primitive p = style;
    p.kind = Primitive::kPoint;
    p.rings = {{frame.World(v[0].point)}};
    out.push_back(p);
    return;
  }
  // A closed polyline has one more segment, from the last vertex back to the first: 4 vertices
  // give 4 segments when closed and 3 when open. The modulo below finds that end vertex.
  size_t segments = pl->closed() ? v.size() : v.size() - 1;
  double constant = pl->constantWidth();
  auto widths = [&](size_t i, double& sw, double& ew) {
    // A negative vertex width means that the vertex has none of its own and takes the polyline's
    // constant width.
    sw = v[i].startWidth < 0.0 ? constant : v[i].startWidth;
    ew = v[i].endWidth < 0.0 ? constant : v[i].endWidth;
  };
  bool uniform = true;
  double w0, e0;
  widths(0, w0, e0);
  for (size_t i = 0; i < segments && uniform; ++i) {
    double sw, ew;
    widths(i, sw, ew);
    uniform = sw == w0 && ew == w0;
  }
  if (uniform) {
    std::vector<AcGePoint2d> pts;
    for (size_t i = 0; i < segments; ++i) BulgePoints(v[i].point, v[(i + 1) % v.size()].point, v[i].bulge, tol, pts);
    // BulgePoints leaves out the end of a segment, so an open path still lacks its last vertex. A
    // closed path returns to its first point and must not repeat it.
    if (!pl->closed()) pts.push_back(v.back().point);
    Primitive p = style;
    p.kind = Primitive::kStroke;
    p.closed = pl->closed();
    p.width = std::max(0.0, w0);
    p.rings.emplace_back();
    for (const auto& q : pts) p.rings[0].push_back(frame.World(q));
    out.push_back(p);
    return;
  }
  for (size_t i = 0; i < segments; ++i) {
    double sw, ew;
    widths(i, sw, ew);
    std::vector<AcGePoint2d> pts;
    BulgePoints(v[i].point, v[(i + 1) % v.size()].point, v[i].bulge, tol, pts);
    pts.push_back(v[(i + 1) % v.size()].point);
    Primitive p = style;
    if (sw <= 0.0 && ew <= 0.0) {
      p.kind = Primitive::kStroke;
      p.rings.emplace_back();
      for (const auto& q : pts) p.rings[0].push_back(frame.World(q));
      out.push_back(p);
      continue;
    }
    // The outline of the band: the left side forward, the right side back.
    std::vector<double> along(pts.size(), 0.0);
    for (size_t k = 1; k < pts.size(); ++k) along[k] = along[k - 1] + pts[k].distanceTo(pts[k - 1]);
    // A segment of zero length would divide by zero below; with 1.0 every point simply gets the
    // start width.
    double total = along.back() > 0.0 ? along.back() : 1.0;
    std::vector<AcGePoint2d> left, right;
    for (size_t k = 0; k < pts.size(); ++k) {
      // The direction at a point runs from its predecessor to its successor, and at the two ends
      // from the one neighbour there is. This keeps the sides of a curved band even where chords
      // meet.
      AcGePoint2d a = pts[k == 0 ? 0 : k - 1], b = pts[k + 1 < pts.size() ? k + 1 : k];
      AcGeVector2d t = b - a;
      if (t.length() <= 0.0) t = AcGeVector2d(1.0, 0.0);
      t = t / t.length();
      AcGeVector2d n(-t.y, t.x);
      // The width changes linearly with the distance covered: from 0 to 2, the point halfway along
      // gets 1, half of it on either side.
      double w = sw + (ew - sw) * along[k] / total;
      left.push_back(pts[k] + n * (w / 2.0));
      right.push_back(pts[k] - n * (w / 2.0));
    }
    p.kind = Primitive::kFill;
    p.rings.emplace_back();
    for (const auto& q : left) p.rings[0].push_back(frame.World(q));
    for (auto it = right.rbegin(); it != right.rend(); ++it) p.rings[0].push_back(frame.World(*it));
    out.push_back(p);
  }
}

void AddCurve(const AcDbCurve* curve, double tol, const Primitive& style, std::vector<Primitive>& out) {
  Primitive p = style;
  p.kind = Primitive::kStroke;
  p.closed = curve->isClosed();
  p.rings.emplace_back();
  std::vector<AcGePoint3d>& pts = p.rings[0];
  // A line needs no sampling; its two end points are exact at any tolerance.
  if (const AcDbLine* line = AcDbLine::cast(curve)) {
    pts = {line->startPoint(), line->endPoint()};
    out.push_back(p);
    return;
  }
  AcGeCurve3d* raw = nullptr;
  if (curve->getAcGeCurve(raw) != Acad::eOk || !raw) {
    delete raw;
    return;
  }
  std::unique_ptr<AcGeCurve3d> ge(raw);
  double t0 = 0.0, t1 = 0.0;
  // Without a usable parameter range from the database curve, the interval of the geometric curve
  // is taken. Should that be unbounded or empty as well, the curve is not drawn.
  if (curve->getStartParam(t0) != Acad::eOk || curve->getEndParam(t1) != Acad::eOk || !(t1 > t0)) {
    AcGeInterval range;
    ge->getInterval(range);
    t0 = range.lowerBound();
    t1 = range.upperBound();
  }
  if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return;
  int initial = 16;
  // Splines start with more pieces the more control points they have, so that short bends are not
  // stepped over: 10 points give 40 pieces, 3 give the minimum of 16, and 200 are held at 512.
  if (const AcDbSpline* spline = AcDbSpline::cast(curve)) initial = std::clamp(spline->numControlPoints() * 4, 16, 512);
  Sample([&](double t) { return ge->evalPoint(t); }, t0, t1, initial, tol, pts);
  // Evaluation may yield NaN or infinite coordinates; such points are taken out so that they do
  // not reach whoever uses the primitive.
  pts.erase(std::remove_if(pts.begin(), pts.end(), [](const AcGePoint3d& q) { return !Finite(q); }), pts.end());
  if (!pts.empty()) out.push_back(p);
}

void AddHatch(const AcDbHatch* hatch, double tol, const Primitive& style, std::vector<Primitive>& out) {
  PlaneFrame frame(hatch->normal(), hatch->elevation());
  Primitive p = style;
  p.kind = Primitive::kFill;
  // Pattern hatches keep their outline rings as well, with the angle in radians and the spacing
  // for the lines. A pattern scale of 2 gives a spacing of 6.35; a scale of zero or less counts as
  // 1.
  p.pattern = !hatch->isSolidFill();
  p.patternAngle = hatch->patternAngle() + kPi / 4.0;
  p.patternSpacing = 3.175 * (hatch->patternScale() > 0.0 ? hatch->patternScale() : 1.0);
  for (int i = 0; i < hatch->numLoops(); ++i) {
    Adesk::Int32 type;
    AcGePoint2dArray vertices;
    AcGeDoubleArray bulges;
    // A loop that cannot be read or has fewer than two vertices is left out, and the other loops
    // are still drawn.
    if (hatch->getLoopAt(i, type, vertices, bulges) != Acad::eOk || vertices.length() < 2) continue;
    int n = vertices.length();
    // Some loops repeat their first vertex at the end. It is dropped because the modulo below
    // already closes the loop: a square given with 5 vertices is walked as 4 segments.
    if (vertices[0].isEqualTo(vertices[n - 1])) --n;
    std::vector<AcGePoint2d> pts;
    for (int k = 0; k < n; ++k)
      BulgePoints(vertices[k], vertices[(k + 1) % n], k < bulges.length() ? bulges[k] : 0.0, tol, pts);
    p.rings.emplace_back();
    for (const auto& q : pts) p.rings.back().push_back(frame.World(q));
  }
  if (!p.rings.empty()) out.push_back(p);
}

void AddText(const AcDbText* text, const Primitive& style, std::vector<Primitive>& out) {
  AcGeVector3d x, y;
  PlaneAxes(text->normal(), x, y);
  double r = text->rotation();
  // The rotation is measured in the text's own plane, from the x axis that PlaneAxes derives from
  // the normal.
  AcGeVector3d dx = (x * std::cos(r) + y * std::sin(r)).normal();
  AcGeVector3d dy = text->normal().normal().crossProduct(dx).normal();
  std::wstring s = text->shownText();
  double h = text->height();
  if (s.empty() || !(h > 0.0)) return;
  Primitive p = TextBox(text->position(), dx, dy, s.size() * h * kCharWidth * text->widthFactor(), h, s);
  p.rgb = style.rgb;
  p.alpha = style.alpha;
  out.push_back(p);
}

void AddMText(const AcDbMText* mtext, const Primitive& style, std::vector<Primitive>& out) {
  double h = mtext->textHeight();
  if (!(h > 0.0)) return;
  AcGeVector3d dx = mtext->direction().normal();
  AcGeVector3d dy = mtext->normal().normal().crossProduct(dx).normal();
  std::vector<MLine> lines = ParseMText(mtext->contentsConst());
  size_t longest = 0;
  for (const auto& l : lines) longest = std::max(longest, l.length());
  double w = longest * h * kCharWidth;
  // The first line takes the plain text height and each further line adds one line spacing, so
  // total reaches from the top of the first line to the base of the last.
  double total = h + (lines.size() - 1) * h * kArxLineSpacingFactor;
  // Attachments 1 to 9 run row by row from the top left. 5 gives column 1 and row 1, so the block
  // is shifted by half its width and half its height; 9 gives 2 and 2, which puts its lower right
  // corner at the location.
  int column = (mtext->attachment() - 1) % 3, row = (mtext->attachment() - 1) / 3;
  double x0 = -0.5 * w * column, top = 0.5 * total * row;
  for (size_t i = 0; i < lines.size(); ++i) {
    const MLine& line = lines[i];
    double lw = line.length() * h * kCharWidth;
    // A paragraph's own alignment wins; otherwise the attachment's column doubles as one, as both
    // count 0 left, 1 centre, 2 right.
    int align = line.align >= 0 ? line.align : column;
    double x = x0 + (align == 1 ? (w - lw) / 2.0 : align == 2 ? w - lw : 0.0);
    double base = top - i * h * kArxLineSpacingFactor - h;
    for (const Run& run : line.runs) {
      double rw = run.text.size() * h * kCharWidth;
      Primitive p = TextBox(mtext->location() + dx * x + dy * base, dx, dy, rw, h, run.text);
      p.rgb = style.rgb;
      p.alpha = style.alpha;
      p.underline = run.underline;
      p.overline = run.overline;
      if (!run.text.empty()) out.push_back(p);
      x += rw;
    }
  }
}

}  // namespace

// Finds the arc's centre on the perpendicular through the chord's middle and steps around it by
// angle. From (0,0) to (2,0) with bulge 1 the angle is pi, the centre (1,0) and the radius 1, and
// the arc passes through (1,-1), to the right of the chord.
void BulgePoints(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, double tolerance,
                 std::vector<AcGePoint2d>& out) {
  out.push_back(a);
  double c = a.distanceTo(b);
  // Straight or degenerate segments consist of a alone. The centre formula divides by the bulge,
  // so values near zero must not get there.
  if (std::fabs(bulge) < 1e-12 || !(c > 0.0) || !std::isfinite(bulge)) return;
  double theta = 4.0 * std::atan(bulge);
  AcGeVector2d u = (b - a) / c;
  AcGeVector2d left(-u.y, u.x);
  AcGePoint2d mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
  AcGePoint2d center = mid + left * (c / 2.0 * (1.0 - bulge * bulge) / (2.0 * bulge));
  double r = center.distanceTo(a);
  double start = std::atan2(a.y - center.y, a.x - center.x);
  // A chord spanning this angle departs from the arc by just the tolerance. With radius 1 and
  // tolerance 0.01 it is about 0.283, so a half circle gets 12 chords. A tolerance as large as the
  // radius falls back to quarter turns.
  double step = tolerance < r ? 2.0 * std::acos(1.0 - tolerance / r) : kPi / 2.0;
  // The lower bound on the step prevents a division by zero at tolerance 0, and the clamp limits a
  // segment to 4096 chords.
  int n = std::clamp(static_cast<int>(std::ceil(std::fabs(theta) / std::max(step, 1e-4))), 1, 4096);
  for (int k = 1; k < n; ++k) {
    double t = start + theta * k / n;
    out.emplace_back(center.x + r * std::cos(t), center.y + r * std::sin(t));
  }
}

// Looks a layer up once and then answers from the cache, so later changes to the layer are not
// seen by this builder. A layer that cannot be opened is cached too, as on, thawed and white.
SceneBuilder::LayerInfo SceneBuilder::Layer(AcDbObjectId id) {
  auto it = m_Layers.find(id);
  if (it != m_Layers.end()) return it->second;
  LayerInfo info;
  AcDbLayerTableRecord* layer = nullptr;
  if (!id.isNull() && acdbOpenObject(layer, id, AcDb::kForRead) == Acad::eOk) {
    info.found = true;
    info.off = layer->isOff();
    info.frozen = layer->isFrozen();
    info.isZero = std::wstring(layer->getName()) == L"0";
    AcCmColor color = layer->color();
    info.rgb = color.isByLayer() || color.isByBlock() ? 0xFFFFFF : color.getRGB();
    layer->close();
  }
  m_Layers[id] = info;
  return info;
}

bool SceneBuilder::IsShown(const AcDbEntity* entity) {
  if (!entity || entity->visibility() != AcDb::kVisible) return false;
  LayerInfo layer = Layer(entity->layerId());
  return !layer.off && !layer.frozen;
}

bool SceneBuilder::Add(const AcDbEntity* entity, std::vector<Primitive>& out) {
  if (!IsShown(entity)) return false;
  AddEntity(entity, Parent(), 0, out);
  return true;
}

void SceneBuilder::AddUnowned(const AcDbEntity* entity, std::vector<Primitive>& out) {
  if (entity && entity->visibility() == AcDb::kVisible) AddEntity(entity, Parent(), 0, out);
}

// Draws one entity or, through explode, its pieces. The parent carries what "by block" and layer
// "0" stand for at this level, and the depth check ends nesting that goes too deep.
void SceneBuilder::AddEntity(const AcDbEntity* entity, const Parent& parent, int depth, std::vector<Primitive>& out) {
  if (depth > arxdb::kMaxBlockNesting) return;
  AcDbObjectId layerId = entity->layerId();
  LayerInfo layer = Layer(layerId);
  // With an insert on layer A, a piece on layer "0" takes A's colour and is hidden when A is off.
  // At the top level the parent's layer is null and "0" stays itself.
  if (layer.isZero && !parent.layer.isNull()) {
    layerId = parent.layer;
    layer = Layer(layerId);
  }
  // At depth 0 the caller has already decided: Add through IsShown, AddUnowned by visibility
  // alone. Pieces have not been checked by anyone before this point.
  if (depth > 0 && (entity->visibility() != AcDb::kVisible || layer.off || layer.frozen)) return;

  Primitive style;
  AcCmColor color = entity->color();
  if (color.isByLayer())
    style.rgb = layer.found ? layer.rgb : 0xFFFFFF;
  else if (color.isByBlock())
    style.rgb = parent.rgb;
  else
    style.rgb = color.getRGB();
  AcCmTransparency transparency = entity->transparency();
  style.alpha = transparency.isByAlpha() ? transparency.alpha() / 255.0 : transparency.isByBlock() ? parent.alpha : 1.0;

  double tol = m_Tolerance;
  // The polyline classes are curves too, so they must be tried before the AcDbCurve test, which
  // would draw them without their widths.
  if (const AcDbPolyline* pl = AcDbPolyline::cast(entity)) return AddPolyline(pl, tol, style, out);
  if (const AcDb2dPolyline* p2 = AcDb2dPolyline::cast(entity)) {
    std::unique_ptr<AcDbPolyline> lw(p2->asLightweight());
    if (lw) AddPolyline(lw.get(), tol, style, out);
    return;
  }
  if (const AcDb3dPolyline* p3 = AcDb3dPolyline::cast(entity)) {
    style.kind = Primitive::kStroke;
    style.closed = p3->isClosed();
    style.rings.emplace_back();
    for (int i = 0; i < p3->numVertices(); ++i) style.rings[0].push_back(p3->vertexPosition(i));
    if (!style.rings[0].empty()) out.push_back(style);
    return;
  }
  if (const AcDbCurve* curve = AcDbCurve::cast(entity)) return AddCurve(curve, tol, style, out);
  if (const AcDbHatch* hatch = AcDbHatch::cast(entity)) return AddHatch(hatch, tol, style, out);
  if (const AcDbText* text = AcDbText::cast(entity)) return AddText(text, style, out);
  if (const AcDbMText* mtext = AcDbMText::cast(entity)) return AddMText(mtext, style, out);
  if (const AcDbPoint* point = AcDbPoint::cast(entity)) {
    style.kind = Primitive::kPoint;
    style.rings = {{point->position()}};
    out.push_back(style);
    return;
  }
  // Blocks, tables, regions, multilines ...: what they explode into, with
  // "by block" and layer "0" meaning this entity's colour and layer.
  const AcDbBlockReference* reference = AcDbBlockReference::cast(entity);
  // Has to remain a named local: it lives until the function returns and so spans the recursion
  // into the pieces.
  arxdb::BlockWalkStep step(reference ? reference->blockTableRecord() : AcDbObjectId());
  if (!step.entered()) return;
  AcDbVoidPtrArray pieces;
  if (entity->explode(pieces) != Acad::eOk) {
    // The pieces belong to the caller of explode, so those already made are released even when it
    // fails.
    for (void* piece : pieces) delete static_cast<AcRxObject*>(piece);
    return;
  }
  // Passes on the resolved values and not the entity's raw ones, so "by block" inside nested
  // blocks reaches up through several levels.
  Parent inner{style.rgb, style.alpha, layerId};
  for (void* piece : pieces) {
    std::unique_ptr<AcRxObject> owned(static_cast<AcRxObject*>(piece));
    if (const AcDbEntity* e = AcDbEntity::cast(owned.get())) AddEntity(e, inner, depth + 1, out);
  }
}

}  // namespace arxgi
