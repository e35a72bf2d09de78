// Entities as what the view draws of them: paths, fills, points and lines
// of text in world coordinates, with their colours resolved (by layer, by
// block, index, true colour) and their transparency. The view picture
// draws these; window and crossing selection test them.
#pragma once

#include <arx/db.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace arxgi {

struct Primitive {
  enum Kind { kStroke, kFill, kPoint, kText };
  Kind kind = kStroke;
  // kStroke: one path (rings[0]); kFill: the rings, filled even-odd;
  // kPoint: rings[0][0]; kText: the four corners of the line's box.
  std::vector<std::vector<AcGePoint3d>> rings;
  bool closed = false;
  double width = 0.0;  // kStroke: width in drawing units, 0 thin
  // kFill of a pattern hatch: lines at this angle and spacing, not a fill.
  bool pattern = false;
  double patternAngle = 0.0;
  double patternSpacing = 1.0;
  uint32_t rgb = 0xFFFFFF;
  double alpha = 1.0;
  // kText: the characters, the base line's start, the line's direction and
  // up direction (unit vectors), cap height and the box's width.
  std::wstring text;
  AcGePoint3d origin;
  AcGeVector3d xAxis, yAxis;
  double height = 0.0;
  double boxWidth = 0.0;
  bool underline = false, overline = false;
};

class SceneBuilder {
 public:
  // tolerance: the largest distance between a curve and its path.
  explicit SceneBuilder(double tolerance) : m_Tolerance(tolerance) {}
  // An entity of a space: nothing when it is invisible or its layer is off
  // or frozen (false then).
  bool Add(const AcDbEntity* entity, std::vector<Primitive>& out);
  // The same for an entity outside the database (a transient, a drag): its
  // layer counts when it has one, and it is drawn with its own colours.
  void AddUnowned(const AcDbEntity* entity, std::vector<Primitive>& out);
  // Visible, on a layer that is on and thawed.
  bool IsShown(const AcDbEntity* entity);

 private:
  struct LayerInfo {
    bool found = false;
    bool off = false, frozen = false, isZero = false;
    uint32_t rgb = 0xFFFFFF;
  };
  struct Parent {
    uint32_t rgb = 0xFFFFFF;     // what "by block" means here
    double alpha = 1.0;
    AcDbObjectId layer;          // what layer "0" means here (null: itself)
  };
  LayerInfo Layer(AcDbObjectId id);
  void AddEntity(const AcDbEntity* entity, const Parent& parent, int depth, std::vector<Primitive>& out);

  double m_Tolerance;
  std::map<AcDbObjectId, LayerInfo> m_Layers;
};

// The points of a polyline segment from a to b with the bulge (tan of a
// quarter of the arc's angle), a included, b not.
void BulgePoints(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, double tolerance,
                 std::vector<AcGePoint2d>& out);

}  // namespace arxgi
