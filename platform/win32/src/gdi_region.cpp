// Regions: sets of pixels kept as bands of spans, their boolean
// combinations, polygon and ellipse regions sampled at pixel centres, and the
// region functions of the GDI.
#include <algorithm>
#include <cmath>

#include "gdi_core.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Half-open [first, second) pairs, sorted from left to right, neither overlapping nor touching;
// AppendSpan keeps them so.
typedef std::vector<std::pair<int, int>> Spans;

// With both inputs false each mode yields false, so the gaps between spans and bands never get
// filled.
bool Apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Expects spans in order from left to right. One that touches or overlaps the last is merged, [2,
// 5) and [5, 9) becoming [2, 9), so equal rows have equal lists, which AppendBand's comparison
// needs.
void AppendSpan(Spans& out, int x0, int x1) {
  if (x1 <= x0) return;
  if (!out.empty() && out.back().second >= x0) {
    out.back().second = std::max(out.back().second, x1);
    return;
  }
  out.emplace_back(x0, x1);
}

// Cuts the row at every edge of either input. Membership cannot change between neighbouring edges,
// so testing the left end decides the whole piece. For [0, 10) RGN_DIFF [4, 6) the edges are 0, 4,
// 6, 10: the outer pieces stay and [4, 6) goes.
Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
  std::vector<int> xs;
  xs.reserve(2 * (a.size() + b.size()));
  for (auto& s : a) xs.push_back(s.first), xs.push_back(s.second);
  for (auto& s : b) xs.push_back(s.first), xs.push_back(s.second);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  // Both lists are sorted and x0 only grows, so the two indices never have to move back.
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int x0 = xs[i], x1 = xs[i + 1];
    while (ia < a.size() && a[ia].second <= x0) ++ia;
    while (ib < b.size() && b[ib].second <= x0) ++ib;
    bool inA = ia < a.size() && a[ia].first <= x0;
    bool inB = ib < b.size() && b[ib].first <= x0;
    if (Apply(mode, inA, inB)) AppendSpan(out, x0, x1);
  }
  return out;
}

// Adds a row (or band) to a region under construction, merging it with the
// band above when they are alike and touch.
void AppendBand(std::vector<Band>& bands, int top, int bottom, Spans spans) {
  // Empty rows are not stored. Box relies on this when it takes the first and last span of a band
  // without a check.
  if (spans.empty() || bottom <= top) return;
  if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
    bands.back().bottom = bottom;
    return;
  }
  bands.push_back(Band{top, bottom, std::move(spans)});
}

// The pixels [ceil(a - 0.5), ceil(b - 0.5)) have their centres in [a, b).
int CentreStart(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

}  // namespace

// Corners may come in either order; a rectangle without width or height gives the empty region.
Region Region::FromRect(const RECT& r) {
  Region out;
  int l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
  int t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
  if (l < rr && t < b) out.bands.push_back(Band{t, b, {{l, rr}}});
  return out;
}

// Each pixel row is sampled at its centre line and filled between crossings. For (0,0), (4,0),
// (4,4), row 1 is cut at y = 1.5, giving crossings at 1.5 and 4 and the pixels [1, 4).
Region Region::FromPolygon(const POINT* points, int count, int fillMode) {
  Region out;
  if (!points || count < 3) return out;
  int minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < count; ++i) minY = std::min<int>(minY, points[i].y), maxY = std::max<int>(maxY, points[i].y);
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  for (int y = minY; y < maxY; ++y) {
    double yc = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& p = points[i];
      const POINT& q = points[(i + 1) % count];
      // A horizontal edge crosses no centre line, and would divide by zero below.
      if (p.y == q.y) continue;
      double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
      // Vertices are whole numbers and yc ends in .5, so a line never runs through a vertex, and a
      // closed outline always gives an even number of crossings.
      if (yc < lo || yc >= hi) continue;
      double x = p.x + (yc - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y);
      crossings.push_back(Crossing{x, q.y > p.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    Spans row;
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].dir;
      // WINDING fills where the edge directions passed so far do not cancel out; the alternate
      // mode fills after every odd crossing, that is from crossing 0 to 1, 2 to 3 and so on.
      bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (inside) AppendSpan(row, CentreStart(crossings[i].x), CentreStart(crossings[i + 1].x));
    }
    AppendBand(out.bands, y, y + 1, std::move(row));
  }
  return out;
}

// Takes the half-width from the ellipse equation at each row's centre. In a 4 by 4 box, row 0 has
// t = -0.75 and a half-width of about 1.32, so it covers [1, 3). Unlike FromRect, reversed corners
// give an empty region.
Region Region::FromEllipse(const RECT& r) {
  Region out;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  if (rx <= 0 || ry <= 0) return out;
  for (int y = r.top; y < r.bottom; ++y) {
    double t = (y + 0.5 - cy) / ry;
    if (std::fabs(t) >= 1) continue;
    double half = rx * std::sqrt(1 - t * t);
    Spans row;
    AppendSpan(row, CentreStart(cx - half), CentreStart(cx + half));
    AppendBand(out.bands, y, y + 1, std::move(row));
  }
  return out;
}

// The sweep of CombineSpans turned vertical: rows are cut at every band edge of both inputs, and
// each strip combines the spans lying there. AppendBand rejoins strips that come out alike.
Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  std::vector<int> ys;
  for (auto& band : a.bands) ys.push_back(band.top), ys.push_back(band.bottom);
  for (auto& band : b.bands) ys.push_back(band.top), ys.push_back(band.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  static const Spans kNone;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y0 = ys[i], y1 = ys[i + 1];
    while (ia < a.bands.size() && a.bands[ia].bottom <= y0) ++ia;
    while (ib < b.bands.size() && b.bands[ib].bottom <= y0) ++ib;
    const Spans& sa = ia < a.bands.size() && a.bands[ia].top <= y0 ? a.bands[ia].spans : kNone;
    const Spans& sb = ib < b.bands.size() && b.bands[ib].top <= y0 ? b.bands[ib].spans : kNone;
    AppendBand(out.bands, y0, y1, CombineSpans(sa, sb, mode));
  }
  return out;
}

// The bands run from top to bottom, so the height comes from the first and last, but any band may
// reach furthest left or right. An empty region gives a zero rectangle.
RECT Region::Box() const {
  if (bands.empty()) return RECT{};
  RECT r{bands.front().spans.front().first, bands.front().top, bands.front().spans.back().second,
         bands.back().bottom};
  for (auto& band : bands) {
    r.left = std::min<LONG>(r.left, band.spans.front().first);
    r.right = std::max<LONG>(r.right, band.spans.back().second);
  }
  return r;
}

// Counting is enough only because alike neighbours are always merged: a rectangle ends up as one
// band with one span.
int Region::Type() const {
  if (bands.empty()) return NULLREGION;
  return bands.size() == 1 && bands[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Bands are ordered downwards and do not overlap, so at most one can hold the row and the search
// stops there.
bool Region::Contains(int x, int y) const {
  for (auto& band : bands) {
    if (y < band.top) return false;
    if (y >= band.bottom) continue;
    for (auto& s : band.spans)
      if (x >= s.first && x < s.second) return true;
    return false;
  }
  return false;
}

void Region::Offset(int dx, int dy) {
  for (auto& band : bands) {
    band.top += dy;
    band.bottom += dy;
    for (auto& s : band.spans) s.first += dx, s.second += dx;
  }
}

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

namespace {

// The callers hold the mutex while the object is added.
HRGN NewRegion(Region r) {
  auto o = std::make_shared<RegionObject>();
  o->region = std::move(r);
  return static_cast<HRGN>(AddObject(o));
}

RegionObject* FindRegion(HRGN region) { return Find<RegionObject>(region, Kind::Region); }

}  // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  Guard g(Mutex());
  return NewRegion(Region::FromRect(RECT{left, top, right, bottom}));
}

HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  // Two points pass this test but enclose nothing: FromPolygon then returns an empty region, and
  // the caller still gets a valid handle.
  if (!points || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(Mutex());
  return NewRegion(Region::FromPolygon(points, count, fillMode));
}

int WINAPI CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
  Guard g(Mutex());
  RegionObject* d = FindRegion(destination);
  RegionObject* ra = FindRegion(a);
  // RGN_COPY ignores `b`, so `a` stands in for it to satisfy the check below.
  RegionObject* rb = mode == RGN_COPY ? ra : FindRegion(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // Combine builds a separate result before the assignment, so the destination may also be one of
  // the sources.
  d->region = Region::Combine(ra->region, rb->region, mode);
  return d->region.Type();
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
  Guard g(Mutex());
  RegionObject* r = FindRegion(region);
  return r && r->region.Contains(x, y);
}

}  // extern "C"
