// Points, text, multi-line text and hatches.
#include <arx/db.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "db_internal.h"

// Implements the geometry, text decoding and property checks of four planar entities. Text and
// multi-line text keep a normal and a rotation, from which DirectionInPlane derives the writing
// direction when it is needed, and TransformFrame updates both under a matrix. Their boxes are
// estimates from character counts, so the stored strings are first stripped of format codes.
// Hatches store loops as 2D points in a plane given by normal and elevation, and convert them to
// world points for extents. Setters that validate do so before they assign, so refused input
// changes nothing.
ARX_DEFINE_CLASS(AcDbPoint, AcDbEntity)
ARX_DEFINE_CLASS(AcDbText, AcDbEntity)
ARX_DEFINE_CLASS(AcDbMText, AcDbEntity)
ARX_DEFINE_CLASS(AcDbHatch, AcDbEntity)

namespace {

// The setters divide by the length when they normalise, so a zero vector has to be refused first.
bool ValidNormal(const AcGeVector3d& n) { return arxdb::IsFinite(n) && !n.isZeroLength(); }

// The direction at angle `rotation` from the reference direction of the
// plane of normal.
AcGeVector3d DirectionInPlane(const AcGeVector3d& normal, double rotation) {
  // Rotation 0 gives the plane's x axis and a quarter turn gives its y axis.
  AcGeVector3d x, y;
  arxdb::PlaneAxes(normal, x, y);
  return x * std::cos(rotation) + y * std::sin(rotation);
}

// A direction and its normal moved by a matrix: the new normal, the new
// rotation from the new plane's reference direction, and the factor by
// which lengths across the direction grow.
void TransformFrame(const AcGeMatrix3d& m, AcGeVector3d& normal, double& rotation, double* crossScale) {
  // Moves two perpendicular directions and rebuilds the normal from them, instead of moving the
  // normal itself. A mirror in X shows why: (1,0,0) and (0,1,0) become (-1,0,0) and (0,1,0), whose
  // cross product is (0,0,-1), so the normal flips with the mirrored text.
  AcGeVector3d dx = DirectionInPlane(normal, rotation);
  AcGeVector3d dy = normal.normal().crossProduct(dx);
  dx.transformBy(m);
  dy.transformBy(m);
  AcGeVector3d n = dx.crossProduct(dy);
  // A matrix that flattens the plane leaves no normal. Nothing is written then, so callers have to
  // preset crossScale; they use 1.0, which keeps their sizes.
  if (n.isZeroLength()) return;
  normal = n.normal();
  // The angle is measured from perpVector, while DirectionInPlane starts from the x axis of
  // PlaneAxes. The two must be the same direction, or a transform would turn the text.
  rotation = normal.perpVector().angleTo(dx, normal);
  // dy had unit length before the move, so its length now is the factor. For unrotated text scaled
  // by 2 along the line and 3 across it, the result is 3.
  if (crossScale) *crossScale = dy.length();
}

// The box of a rectangle [x0, x1] x [y0, y1] of a text frame.
void FrameBox(const AcGePoint3d& origin, const AcGeVector3d& dx, const AcGeVector3d& dy, double x0, double x1,
              double y0, double y1, AcDbExtents& box) {
  // All four corners are needed, because for a rotated frame any of them can be the extreme one
  // along a world axis. The box is reset first, so its former content does not count.
  box = AcDbExtents();
  box.addPoint(origin + dx * x0 + dy * y0);
  box.addPoint(origin + dx * x1 + dy * y0);
  box.addPoint(origin + dx * x0 + dy * y1);
  box.addPoint(origin + dx * x1 + dy * y1);
}

}  // namespace

// ---- points ----

Acad::ErrorStatus AcDbPoint::setPosition(const AcGePoint3d& position) {
  m_Position = position;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  // Stored with unit length: (0,0,5) becomes (0,0,1).
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::transformBy(const AcGeMatrix3d& xform) {
  m_Position.transformBy(xform);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getGeomExtents(AcDbExtents& extents) const {
  // A point has no size, so both corners of the box are the same.
  extents = AcDbExtents(m_Position, m_Position);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Position, m_Normal);
  return Acad::eOk;
}

// ---- text ----

AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style, double height,
                   double rotation)
    : m_Position(position), m_Alignment(position), m_Text(text ? text : L""), m_Style(style), m_Height(height),
      m_Rotation(rotation) {}

Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& position) {
  m_Position = position;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& point) {
  // Independent of m_Position: the constructor sets both to the same point, and from then on
  // setting one does not move the other.
  m_Alignment = point;
  return Acad::eOk;
}

ACHAR* AcDbText::textString() const { return arxdb::CopyString(m_Text); }

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
  // The string is kept as written, with its %% codes; shownText decodes them on demand.
  m_Text = text ? text : L"";
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId style) {
  m_Style = style;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHeight(double height) {
  // Zero is accepted here, while AcDbMText demands a height above zero. NaN fails the comparison
  // and infinity fails isfinite.
  if (!(height >= 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
  m_Height = height;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setRotation(double rotation) {
  if (!std::isfinite(rotation)) return Acad::eInvalidInput;
  m_Rotation = rotation;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setWidthFactor(double factor) {
  // Written as a negation so that NaN is refused along with zero and negative factors.
  if (!(factor > 0.0)) return Acad::eInvalidInput;
  m_WidthFactor = factor;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setOblique(double angle) {
  m_Oblique = angle;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode) {
  // Changing a mode does not recompute the position or the alignment point.
  m_HorzMode = mode;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode) {
  m_VertMode = mode;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setThickness(double thickness) {
  m_Thickness = thickness;
  return Acad::eOk;
}

// Both points move, and the height grows by the factor across the writing direction. The width
// factor is a ratio to the height and stays as it is.
Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& xform) {
  m_Position.transformBy(xform);
  m_Alignment.transformBy(xform);
  double cross = 1.0;
  TransformFrame(xform, m_Normal, m_Rotation, &cross);
  m_Height *= cross;
  return Acad::eOk;
}

// Replaces %% codes by the characters they stand for. In "45%%d" the code starts at index 2, the
// degree sign is added, and the index moves past all three characters, giving three characters in
// all.
std::wstring AcDbText::shownText() const {
  std::wstring out;
  const std::wstring& s = m_Text;
  for (size_t i = 0; i < s.size(); ++i) {
    // A code needs two percent signs and one more character. Anything shorter is copied literally,
    // so "50%" and a trailing "%%" survive unchanged.
    if (s[i] != L'%' || i + 2 >= s.size() || s[i + 1] != L'%') {
      out += s[i];
      continue;
    }
    const wchar_t code = s[i + 2];
    // Lower-casing makes %%D and %%d the same code.
    switch (std::towlower(code)) {
      case L'd': out += L'\u00B0'; break;
      case L'p': out += L'\u00B1'; break;
      case L'c': out += L'\u2300'; break;
      case L'%': out += L'%'; break;
      // These switch underline and overline, which add no character and so no width.
      case L'u': case L'o': break;
      default:
        // Up to three decimal digits give a character code. "%%065" yields 65, the letter A, and
        // in "%%0655" the last 5 is ordinary text.
        if (std::iswdigit(code)) {
          size_t end = i + 2;
          int value = 0;
          while (end < s.size() && end < i + 5 && std::iswdigit(s[end])) value = value * 10 + (s[end++] - L'0');
          out += static_cast<wchar_t>(value);
          // Set to the last digit because the loop adds one; the continue skips the i += 2 below,
          // which would be wrong for a code of varying length.
          i = end - 1;
          continue;
        }
        // An unknown code is kept in full, so "%%x" shows as typed.
        out += s.substr(i, 3);
        break;
    }
    // Together with the loop's own increment this passes the three characters of a code.
    i += 2;
  }
  return out;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& extents) const {
  AcGeVector3d dx = DirectionInPlane(m_Normal, m_Rotation);
  AcGeVector3d dy = m_Normal.crossProduct(dx);
  // An estimate without font data. The decoded text is counted, so "45%%d" is three characters
  // wide, not five.
  double width = static_cast<double>(shownText().size()) * m_Height * kArxCharWidthFactor * m_WidthFactor;
  // The frame starts at m_Position and extends along the writing direction and upwards by one
  // height.
  FrameBox(m_Position, dx, dy, 0.0, width, 0.0, m_Height, extents);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Position, m_Normal);
  return Acad::eOk;
}

// ---- multi-line text ----

ACHAR* AcDbMText::contents() const { return arxdb::CopyString(m_Contents); }

Acad::ErrorStatus AcDbMText::setContents(const ACHAR* contents) {
  m_Contents = contents ? contents : L"";
  return Acad::eOk;
}

// Reduces formatted contents to plain text, with '\n' between paragraphs. actualWidth and
// actualHeight measure this result.
std::wstring AcDbMText::text() const {
  std::wstring out;
  const std::wstring& s = m_Contents;
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    // Bare braces only group formatting and are dropped. Escaped ones do not get here, because the
    // backslash branch consumes the character after it.
    if (c == L'{' || c == L'}') continue;
    // A backslash at the very end has no code and is kept as text.
    if (c != L'\\' || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    wchar_t code = s[++i];
    switch (code) {
      // Codes are case-sensitive: \P breaks the line, while \p is a code with a value and falls to
      // the default branch.
      case L'P': out += L'\n'; break;
      case L'\\': case L'{': case L'}': out += code; break;
      // These toggles take no value and no ';'. Left to the default branch, they would swallow the
      // text up to the next semicolon.
      case L'L': case L'l': case L'O': case L'o': case L'K': case L'k': break;
      case L'~': out += L' '; break;
      case L'S': {
        // Stacked text up to ';': the parts joined by '/'.
        size_t end = s.find(L';', i + 1);
        // In "\S1^2;" i is 1, at the S, and end is 5, so three characters from index 2 are taken:
        // "1^2", which becomes "1/2". Without a ';' the rest of the string is the stack.
        std::wstring stack = s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
        for (wchar_t& ch : stack)
          if (ch == L'^' || ch == L'#') ch = L'/';
        out += stack;
        // Continues behind the ';'. When there is none, s.size() ends the loop after its
        // increment.
        i = end == std::wstring::npos ? s.size() : end;
        break;
      }
      default: {
        // A code with a value up to ';' (\p, \f, \H, \C, \T, \Q, \W, \A).
        size_t end = s.find(L';', i + 1);
        // The value is skipped, so "\H2.5;AB" gives "AB". With no ';' the rest of the contents is
        // taken as the value and dropped.
        i = end == std::wstring::npos ? s.size() : end;
        break;
      }
    }
  }
  return out;
}

Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& location) {
  m_Location = location;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setTextHeight(double height) {
  if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
  m_Height = height;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId style) {
  m_Style = style;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint attachment) {
  // The range test relies on the attachment values being consecutive; getGeomExtents computes row
  // and column from the same order.
  if (attachment < kTopLeft || attachment > kBottomRight) return Acad::eInvalidInput;
  m_Attachment = attachment;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setRotation(double rotation) {
  if (!std::isfinite(rotation)) return Acad::eInvalidInput;
  m_Rotation = rotation;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

// Derived from the normal and the rotation on each call, so a change to either one changes the
// direction.
AcGeVector3d AcDbMText::direction() const { return DirectionInPlane(m_Normal, m_Rotation); }

Acad::ErrorStatus AcDbMText::setDirection(const AcGeVector3d& direction) {
  // The part along the normal is removed first: with normal (0,0,1), (1,1,5) becomes (1,1,0). A
  // direction parallel to the normal leaves nothing and is refused. The current normal is used, so
  // set the normal before the direction.
  AcGeVector3d d = direction.orthoProject(m_Normal);
  if (d.isZeroLength()) return Acad::eInvalidInput;
  m_Rotation = m_Normal.perpVector().angleTo(d, m_Normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setWidth(double width) {
  // Zero is a permitted width; NaN and negative values are not.
  if (!(width >= 0.0)) return Acad::eInvalidInput;
  m_Width = width;
  return Acad::eOk;
}

// Width of the longest line as an estimate. Lines end at '\n' alone, as m_Width plays no part
// here. "AB\Pabcd" has lines of 2 and 4 characters, so 4 is used.
double AcDbMText::actualWidth() const {
  std::wstring t = text();
  size_t longest = 0, current = 0;
  for (wchar_t c : t) {
    if (c == L'\n') {
      current = 0;
      continue;
    }
    longest = std::max(longest, ++current);
  }
  return static_cast<double>(longest) * m_Height * kArxCharWidthFactor;
}

double AcDbMText::actualHeight() const {
  std::wstring t = text();
  // Empty text still counts as one line, so the height is then m_Height.
  size_t lines = 1 + static_cast<size_t>(std::count(t.begin(), t.end(), L'\n'));
  // The first line takes the text height and each further line adds one spacing: three lines of
  // height 2 give 2 + 2 * 2 * kArxLineSpacingFactor.
  return m_Height + static_cast<double>(lines - 1) * m_Height * kArxLineSpacingFactor;
}

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& xform) {
  m_Location.transformBy(xform);
  double cross = 1.0;
  TransformFrame(xform, m_Normal, m_Rotation, &cross);
  m_Height *= cross;
  // The frame width follows the same factor as the height, which keeps their proportion.
  m_Width *= cross;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& extents) const {
  AcGeVector3d dx = direction();
  AcGeVector3d dy = m_Normal.crossProduct(dx);
  double w = actualWidth(), h = actualHeight();
  // The attachment is read as a cell of a 3 by 3 grid counted from 1, row by row. The value 5
  // gives column 1 and row 1, the middle centre.
  int column = (m_Attachment - 1) % 3;  // 0 left, 1 centre, 2 right
  int row = (m_Attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  // Shifts the box so that the attachment point falls on m_Location. With w 10 and h 4, value 5
  // gives x from -5 to 5 and y from -2 to 2; value 9 gives x from -10 to 0 and y from 0 to 4.
  double x0 = -0.5 * w * column;
  double y1 = 0.5 * h * row;
  FrameBox(m_Location, dx, dy, x0, x0 + w, y1 - h, y1, extents);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Location, m_Normal);
  return Acad::eOk;
}

// ---- hatches ----

Acad::ErrorStatus AcDbHatch::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setElevation(double elevation) {
  // The elevation is where the hatch plane lies along the normal; the loop points are 2D and do
  // not carry it.
  if (!std::isfinite(elevation)) return Acad::eInvalidInput;
  m_Elevation = elevation;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setAssociative(bool associative) {
  m_Associative = associative;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  m_PatternType = type;
  m_PatternName = name;
  // A new pattern makes an earlier evaluation out of date, so evaluateHatch has to be called
  // again.
  m_Evaluated = false;
  return Acad::eOk;
}

// Decided by the pattern name, not by the pattern type.
bool AcDbHatch::isSolidFill() const { return arxdb::SameName(m_PatternName, L"SOLID"); }

Acad::ErrorStatus AcDbHatch::setPatternAngle(double angle) {
  m_PatternAngle = angle;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setPatternScale(double scale) {
  if (!(scale > 0.0)) return Acad::eInvalidInput;
  m_PatternScale = scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setHatchStyle(HatchStyle style) {
  m_Style = style;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices,
                                        const AcGeDoubleArray& bulges) {
  // Two vertices are enough because edges may be arcs: two points with a bulge of 1 on both edges
  // make a full circle.
  if (vertices.length() < 2) return Acad::eInvalidInput;
  // Bulges are given for no vertex or for every vertex. An empty array means straight edges.
  if (bulges.length() != 0 && bulges.length() != vertices.length()) return Acad::eInvalidInput;
  for (const AcGePoint2d& p : vertices)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Acad::eInvalidInput;
  Loop loop;
  loop.type = loopType;
  loop.vertices = vertices;
  loop.bulges = bulges;
  m_Loops.push_back(loop);
  m_Evaluated = false;
  return Acad::eOk;
}

Adesk::Int32 AcDbHatch::loopTypeAt(int index) const {
  // An index out of range gives 0, which a loop stored with type 0 also gives; getLoopAt tells the
  // two apart.
  return index >= 0 && index < numLoops() ? m_Loops[static_cast<size_t>(index)].type : 0;
}

Acad::ErrorStatus AcDbHatch::getLoopAt(int index, Adesk::Int32& loopType, AcGePoint2dArray& vertices,
                                       AcGeDoubleArray& bulges) const {
  // On a bad index the output arguments keep their former values.
  if (index < 0 || index >= numLoops()) return Acad::eInvalidIndex;
  const Loop& loop = m_Loops[static_cast<size_t>(index)];
  loopType = loop.type;
  vertices = loop.vertices;
  bulges = loop.bulges;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeLoopAt(int index) {
  if (index < 0 || index >= numLoops()) return Acad::eInvalidIndex;
  // Later loops move down by one index, so remove several from the highest index to the lowest.
  m_Loops.erase(m_Loops.begin() + index);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::evaluateHatch(bool) {
  // A hatch needs a boundary before it can be evaluated.
  if (m_Loops.empty()) return Acad::eInvalidInput;
  m_Evaluated = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getArea(double& area) const {
  area = 0.0;
  for (const Loop& loop : m_Loops) {
    std::vector<AcGePoint2d> points(loop.vertices.begin(), loop.vertices.end());
    std::vector<double> bulges(loop.bulges.begin(), loop.bulges.end());
    // The absolute value makes the result independent of whether the loop runs clockwise or
    // counterclockwise.
    double a = std::fabs(arxdb::LoopSignedArea(points, bulges));
    // Loops flagged external or outermost add and the others subtract: an outer 10 by 10 square
    // with an inner 3 by 3 one gives 100 - 9 = 91.
    area += (loop.type & (kExternal | kOutermost)) ? a : -a;
  }
  // If no loop carries either flag the sum is negative, for example -100 for a single square, and
  // this turns it into 100.
  area = std::fabs(area);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::transformBy(const AcGeMatrix3d& xform) {
  // A bulge describes a circular arc, and unequal scaling would turn that into an ellipse that a
  // bulge cannot express.
  if (!xform.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
  // Built from the old normal and elevation, so the points have to be moved before those two
  // members are replaced below.
  arxdb::PlaneMover mover(m_Normal, m_Elevation, xform);
  if (!mover.valid()) return Acad::eInvalidInput;
  for (Loop& loop : m_Loops)
    for (AcGePoint2d& p : loop.vertices) p = mover.move(p);
  m_Elevation = mover.elevation();
  m_Normal = mover.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  for (const Loop& loop : m_Loops) {
    std::vector<ArxPolyVertex> vertices;
    for (int i = 0; i < loop.vertices.length(); ++i) {
      ArxPolyVertex v;
      v.point = loop.vertices[i];
      // A loop stored without bulges is treated as having straight edges.
      v.bulge = i < loop.bulges.length() ? loop.bulges[i] : 0.0;
      vertices.push_back(v);
      extents.addPoint(arxdb::PlaneToWorld(m_Normal, v.point, m_Elevation));
    }
    AcDbVoidPtrArray pieces;
    // Vertices alone are not enough, since an arc can reach beyond them. Points (0,0) and (2,0)
    // with bulges of 1 span no height, yet the circle through them reaches from y = -1 to y = 1.
    arxdb::ExplodeBulgedLoop(vertices, true, m_Normal, m_Elevation, nullptr, pieces);
    arxdb::ConsumePieceExtents(pieces, extents);
  }
  // Without loops the box is still empty, and the caller gets an error instead of a meaningless
  // box.
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  // The plane passes through the world position of the 2D origin, so it includes the elevation.
  plane = AcGePlane(arxdb::PlaneToWorld(m_Normal, AcGePoint2d(0, 0), m_Elevation), m_Normal);
  return Acad::eOk;
}
