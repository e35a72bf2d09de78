// Helpers of the loop tests: element lists of polygons, the face pass that
// turns them into loops, and the vertices a loop writes out.
#pragma once

#include <arx/db.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/ClosedLoop.h"
#include "engine/LoopPasses.h"
#include "engine/NodeGraph.h"
#include "element_fixtures.h"

namespace looptest {

using elementtest::P;

// Appends the sides of a closed polygon as line elements.
inline void AddPolygon(CKvlElementList& list, const std::vector<AcGePoint2d>& corners) {
  for (size_t i = 0; i < corners.size(); ++i)
    list.push_back(elementtest::MakeLine(corners[i], corners[(i + 1) % corners.size()]));
}

inline std::vector<AcGePoint2d> Square(double x0, double y0, double x1, double y1) {
  return {P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1)};
}

// A 20 x 10 frame holding the squares [2, 4] x [2, 4] and [4, 6] x [2, 4],
// which share a side (drawn once, as the cleanup stages leave it).
inline void AddFrameWithTouchingSquares(CKvlElementList& list) {
  AddPolygon(list, Square(0, 0, 20, 10));
  AddPolygon(list, Square(2, 2, 4, 4));
  list.push_back(elementtest::MakeLine(P(4, 2), P(6, 2)));
  list.push_back(elementtest::MakeLine(P(6, 2), P(6, 4)));
  list.push_back(elementtest::MakeLine(P(6, 4), P(4, 4)));
}

// The face pass over the elements, as the driver runs it: every face of
// non-negative area becomes a loop of the list.
inline void TraceFaces(const CKvlElementList& elements, CKvlClosedLoopList& loops) {
  CKvlNodeGraph graph;
  BuildNodeGraph(elements, graph);
  TraceFaces(graph, loops);
}

// The vertices of every closed polyline of the loop in the mode.
inline std::vector<std::vector<PolylineVertex>> PolylineVertices(const CKvlClosedLoop& loop, int mode) {
  OwnedEntityList entities;
  loop.MakeEntities(&mode, *entities);
  std::vector<std::vector<PolylineVertex>> result;
  for (AcDbEntity* entity : *entities) {
    const AcDbPolyline* polyline = AcDbPolyline::cast(entity);
    if (!polyline) continue;
    result.emplace_back();
    for (unsigned i = 0; i < polyline->numVerts(); ++i) {
      PolylineVertex v;
      polyline->getPointAt(i, v.m_Point);
      polyline->getBulgeAt(i, v.m_Bulge);
      result.back().push_back(v);
    }
  }
  return result;
}

// Every loop test starts like an element test, with the loop list emptied
// before the elements go.
class LoopTest : public elementtest::ElementTest {
 protected:
  void TearDown() override {
    loops.clear();
    DeleteElements(elements);
    ElementTest::TearDown();
  }
  CKvlElementList elements;
  CKvlClosedLoopList loops;
};

}  // namespace looptest
