// Reading the selection into curves, entity kind by entity kind: which
// curves come out, how many, and that their points lie where the selected
// entity's do.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/KvlException.h"
#include "core/RunContext.h"
#include "core/SelectionReader.h"
#include "run_fixture.h"

// A class derived from a line: the reader's class tests are exact, so it is
// not read as a line.
class TestDerivedLine : public AcDbLine {
  // Without a class description of its own the object would report AcDbLine from isA(), and an
  // exact class test could not tell it from a plain line.
  ARX_DECLARE_DB_CLASS(TestDerivedLine)
 public:
  TestDerivedLine() = default;
  TestDerivedLine(const AcGePoint3d& a, const AcGePoint3d& b) : AcDbLine(a, b) {}
};
// The parent is still AcDbLine, so a cast to AcDbLine succeeds; only a comparison of the exact
// class leaves this entity out.
ARX_DEFINE_CLASS(TestDerivedLine, AcDbLine)

// An object of a vertical application whose class name is on the explode
// list (in another case than the list's): it explodes into two lines.
class AECCDBFEATURELINE : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AECCDBFEATURELINE)
 public:
  // The pieces are new objects outside any database, and whoever calls explode owns them. They
  // meet at (4, 0, 0) and are 4 and 3 long.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& pieces) const override {
    pieces.append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)));
    pieces.append(new AcDbLine(AcGePoint3d(4, 0, 0), AcGePoint3d(4, 3, 0)));
    return Acad::eOk;
  }
};
// The parent is AcDbEntity, not a curve class, so the object can yield curves only by being
// exploded.
ARX_DEFINE_CLASS(AECCDBFEATURELINE, AcDbEntity)

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives up to count + 1 points, evenly spaced in the curve's parameter (not in length) and
// including both ends: i = 0 gives s and i = count gives e. A parameter that yields no point is
// skipped.
std::vector<AcGePoint3d> Samples(const AcDbCurve* curve, int count = 24) {
  std::vector<AcGePoint3d> points;
  double s = 0, e = 0;
  curve->getStartParam(s);
  curve->getEndParam(e);
  for (int i = 0; i <= count; ++i) {
    AcGePoint3d p;
    if (curve->getPointAtParam(s + (e - s) * i / count, p) == Acad::eOk) points.push_back(p);
  }
  return points;
}

// The distance at the end parameter is measured along the curve from its start, so it is the whole
// length. An entity that is no curve, or a curve that cannot answer, counts as 0; the null test
// has to come first in the condition.
double Length(const AcDbEntity* entity) {
  const AcDbCurve* curve = AcDbCurve::cast(entity);
  double e = 0, length = 0;
  if (!curve || curve->getEndParam(e) != Acad::eOk || curve->getDistAtParam(e, length) != Acad::eOk) return 0;
  return length;
}

// A path of straight segments and (in the XY plane) circular arcs given by
// bulges, the way the polylines describe it: an oracle of its own.
struct Path {
  std::vector<AcGePoint3d> points;
  std::vector<double> bulges;  // per segment; empty: all straight
  // When set, one more segment runs from the last point back to the first, and it has its own
  // place in bulges.
  bool closed = false;

  // Takes the smallest distance over all segments, so a point on any one of them gives about 0.
  // Neighbouring points must differ, because both branches divide by a value that is zero for a
  // segment without length.
  double DistanceTo(const AcGePoint3d& p) const {
    double best = 1e300;
    const size_t n = points.size(), segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      // The remainder wraps only for the closing segment: with four points, i = 3 joins points[3]
      // to points[0].
      const AcGePoint3d a = points[i], b = points[(i + 1) % n];
      const double bulge = i < bulges.size() ? bulges[i] : 0.0;
      if (bulge == 0.0) {
        const AcGeVector3d d = b - a;
        // The projection is clamped to the segment, so a point past an end is measured to that
        // end. From (0, 0) to (5, 0), the point (7, 0) gives t = 1.4, clamped to 1, and a distance
        // of 2.
        const double t = std::max(0.0, std::min(1.0, (p - a).dotProduct(d) / d.dotProduct(d)));
        best = std::min(best, p.distanceTo(a + d * t));
      } else {
        // The arc's centre lies on the chord's perpendicular bisector.
        const double sweep = 4.0 * std::atan(bulge);
        // For the half circle of the square, bulge 1 gives a sweep of pi, so a chord of 10 has
        // radius 10 / (2 * 1) = 5. A negative bulge makes the radius negative too, which puts the
        // centre on the other side of the chord.
        const double chord = a.distanceTo(b), radius = chord / (2.0 * std::sin(sweep / 2.0));
        const AcGePoint3d mid = a + (b - a) * 0.5;
        const AcGeVector3d left = AcGeVector3d::kZAxis.crossProduct(b - a).normal();
        // For a half circle the cosine is 0 and the centre is the middle of the chord: (10, 5) for
        // the side from (10, 0) to (10, 10).
        const AcGePoint3d centre = mid + left * (radius * std::cos(sweep / 2.0));
        // This is the distance to the whole circle the arc belongs to; how much of it the pieces
        // cover is settled by the length sum in ExpectPiecesOf.
        best = std::min(best, std::fabs(p.distanceTo(centre) - std::fabs(radius)));
      }
    }
    return best;
  }
};

class ReadingTest : public RunTest {
 protected:
  // Reads the entities as a pick-first selection; `check` sees the curves
  // while the run context still owns them.
  void Read(const std::vector<AcDbObjectId>& ids,
            const std::function<void(const std::vector<const AcDbEntity*>&)>& check) {
    // The selection is in place before the run object is made, and the first assertion confirms
    // that the run sees it before the reader starts.
    arxsim::SetPickFirst(ids);
    CDivData run;
    ASSERT_TRUE(run.HasImpliedSelection());
    // A failed assertion leaves only this helper, so check is not called on a reading that did not
    // finish.
    ASSERT_EQ(ReaderThreadBody(run), 100);
    std::vector<const AcDbEntity*> curves;
    for (const CollectedCurve& entry : run.m_Curves.get<BySourceId>()) {
      // An entity that lives in a drawing has an owning block. A null block id therefore shows
      // that the stored curve is a clone or an exploded piece, which the run may delete without
      // touching the drawing.
      EXPECT_TRUE(entry.m_Curve->blockId().isNull()) << "a curve of the drawing itself was stored";
      curves.push_back(entry.m_Curve);
    }
    // The reader leaves the state at 1 when it collected at least one curve and at 0 when it found
    // none.
    EXPECT_EQ(g_ProcessState.load(), curves.empty() ? 0 : 1);
    check(curves);
  }

  // Counts by exact class name. A class that does not occur has no entry, so comparing the whole
  // map also catches curves of an unexpected kind.
  static std::map<std::wstring, int> Kinds(const std::vector<const AcDbEntity*>& curves) {
    std::map<std::wstring, int> kinds;
    for (const AcDbEntity* c : curves) ++kinds[c->isA()->name()];
    return kinds;
  }

  // Every sampled point of every piece lies on the path, and the pieces
  // add up to its length.
  static void ExpectPiecesOf(const Path& path, double length, const std::vector<const AcDbEntity*>& pieces,
                             const char* name) {
    // The two checks need each other: points on the path alone would not notice a missing piece,
    // and the right length alone would not notice a piece in the wrong place.
    double total = 0;
    for (const AcDbEntity* piece : pieces) {
      const AcDbCurve* curve = AcDbCurve::cast(piece);
      ASSERT_NE(curve, nullptr) << name;
      total += Length(curve);
      for (const AcGePoint3d& p : Samples(curve)) EXPECT_LT(path.DistanceTo(p), 1e-9) << name;
    }
    EXPECT_NEAR(total, length, 1e-9) << name;
  }
};

// The bulge belongs to the segment that starts at its vertex, here the side from (10, 0) to (10,
// 10). The outline is three sides of 10 and a half circle of radius 5, 30 + 5 * pi in all. The new
// object belongs to the caller until it is added to the drawing.
AcDbPolyline* SquareWithBulge() {
  auto* square = new AcDbPolyline;
  square->addVertexAt(0, AcGePoint2d(0, 0));
  square->addVertexAt(1, AcGePoint2d(10, 0), 1.0);  // a half circle outward
  square->addVertexAt(2, AcGePoint2d(10, 10));
  square->addVertexAt(3, AcGePoint2d(0, 10));
  square->setClosed(true);
  return square;
}

TEST_F(ReadingTest, CompositeCurvesAreReadAsTheirPiecesOnTheSameGeometry) {
  const Path square{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0.0, 1.0, 0.0, 0.0}, true};
  const Path flat{{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, {}, false};
  // The four sides, the closing one included, are the vectors (3, 0, 1), (0, 4, 4), (-3, 0, -3)
  // and (0, -4, -2), whose lengths are the four square roots summed in the table below.
  const Path skew{{{0, 0, 0}, {3, 0, 1}, {3, 4, 5}, {0, 4, 2}}, {}, true};
  auto array = [](const Path& path) {
    AcGePoint3dArray out;
    for (const AcGePoint3d& p : path.points) out.append(p);
    return out;
  };
  struct Case {
    const char* name;
    std::function<AcDbCurve*()> make;
    const Path& path;
    double length;
    std::map<std::wstring, int> kinds;
  } cases[] = {
      {"lightweight polyline with a bulge", [] { return SquareWithBulge(); }, square, 30.0 + 5.0 * kPi,
       {{L"AcDbLine", 3}, {L"AcDbArc", 1}}},
      {"2D polyline", [&] { return new AcDb2dPolyline(AcDb::k2dSimplePoly, array(flat)); }, flat, 10.0,
       {{L"AcDbLine", 2}}},
      {"3D polyline", [&] { return new AcDb3dPolyline(AcDb::k3dSimplePoly, array(skew), true); }, skew,
       std::sqrt(10.0) + std::sqrt(32.0) + std::sqrt(18.0) + std::sqrt(20.0), {{L"AcDbLine", 4}}},
  };
  for (const Case& c : cases) {
    // Each case starts with a fresh working database, so an id from an earlier case must not be
    // used again.
    arxsim::ResetWorkingDatabase();
    const AcDbObjectId id = Add(c.make());
    Read({id}, [&](const std::vector<const AcDbEntity*>& curves) {
      EXPECT_EQ(Kinds(curves), c.kinds) << c.name;
      ExpectPiecesOf(c.path, c.length, curves, c.name);
    });
  }
}

TEST_F(ReadingTest, RegionsMultilinesTablesAndMPolygonsGiveTheirBoundaries) {
  // A region of a 6 x 4 rectangle.
  {
    AcDbVoidPtrArray edges, regions;
    const AcGePoint3d corners[] = {{0, 0, 0}, {6, 0, 0}, {6, 4, 0}, {0, 4, 0}};
    for (int i = 0; i < 4; ++i) edges.append(new AcDbLine(corners[i], corners[(i + 1) % 4]));
    ASSERT_EQ(AcDbRegion::createFromCurves(edges, regions), Acad::eOk);
    // Creating the region leaves the edges with the caller, so they are deleted here; the region
    // itself is handed to the drawing below.
    for (int i = 0; i < edges.length(); ++i) delete static_cast<AcDbLine*>(edges[i]);
    ASSERT_EQ(regions.length(), 1);
    const AcDbObjectId region = Add(static_cast<AcDbRegion*>(regions[0]));
    Read({region}, [&](const std::vector<const AcDbEntity*>& curves) {
      EXPECT_EQ(Kinds(curves), (std::map<std::wstring, int>{{L"AcDbLine", 4}}));
      double total = 0;
      for (const AcDbEntity* c : curves) total += Length(c);
      EXPECT_NEAR(total, 20.0, 1e-12);
    });
  }
  // A multiline along three vertices: two lines 1 apart per segment.
  {
    arxsim::ResetWorkingDatabase();
    auto* mline = new AcDbMline;
    mline->setJustification(Mline::kZero);
    for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(8, 0, 0), AcGePoint3d(8, 6, 0)}) mline->appendSeg(p);
    const AcDbObjectId id = Add(mline);
    Read({id}, [&](const std::vector<const AcDbEntity*>& curves) {
      EXPECT_EQ(Kinds(curves), (std::map<std::wstring, int>{{L"AcDbLine", 4}}));
      // Each line runs along a segment of the centre path, half the scale to
      // one side of it: y = -0.5 or 0.5 along the first, x = 7.5 or 8.5 up
      // the second.
      int along = 0, up = 0;
      for (const AcDbEntity* c : curves) {
        const AcDbLine* line = AcDbLine::cast(c);
        const AcGePoint3d a = line->startPoint(), b = line->endPoint();
        // Equal y at both ends marks a line along the first segment; every other line must belong
        // to the second, where x stays constant.
        if (std::fabs(a.y - b.y) < 1e-12) {
          EXPECT_NEAR(std::fabs(a.y), 0.5, 1e-12);
          ++along;
        } else {
          EXPECT_NEAR(std::fabs(a.x - 8.0), 0.5, 1e-12);
          EXPECT_NEAR(a.x, b.x, 1e-12);
          ++up;
        }
      }
      EXPECT_EQ(along, 2);
      EXPECT_EQ(up, 2);
    });
  }
  // A table of 3 rows and 2 columns: its grid lines; its texts are left out.
  {
    arxsim::ResetWorkingDatabase();
    auto* table = new AcDbTable;
    table->setSize(3, 2);
    table->setColumnWidth(4.0);
    table->setRowHeight(1.0);
    // Two cells get a text so that the reader really has texts to drop; every curve that comes out
    // must still be a line.
    table->setTextString(0, 0, L"Rooms");
    table->setTextString(2, 1, L"12");
    table->setPosition(AcGePoint3d(10, 10, 0));
    const AcDbObjectId id = Add(table);
    Read({id}, [&](const std::vector<const AcDbEntity*>& curves) {
      // Lengths are summed instead of lines counted, so the result does not depend on whether a
      // grid line comes as one piece or as one per cell.
      double horizontal = 0, vertical = 0;
      for (const AcDbEntity* c : curves) {
        const AcDbLine* line = AcDbLine::cast(c);
        ASSERT_NE(line, nullptr) << c->isA()->name();
        const AcGeVector3d d = line->endPoint() - line->startPoint();
        (std::fabs(d.y) < 1e-12 ? horizontal : vertical) += d.length();
      }
      // Two columns of 4 make the table 8 wide, and three rows of 1 make it 3 high.
      EXPECT_NEAR(horizontal, 4 * 8.0, 1e-9);  // four row lines across the table
      EXPECT_NEAR(vertical, 3 * 3.0, 1e-9);    // three column lines down it
    });
  }
  // An MPolygon: its loop's lines and arc, exploded in two steps.
  {
    arxsim::ResetWorkingDatabase();
    auto* polygon = new AcDbMPolygon;
    AcGePoint2dArray vertices;
    AcGeDoubleArray bulges;
    for (const AcGePoint2d& p : {AcGePoint2d(0, 0), AcGePoint2d(10, 0), AcGePoint2d(10, 10), AcGePoint2d(0, 10)})
      vertices.append(p);
    // One bulge per vertex, in step with the vertices, so that the loop is the same outline as
    // that of SquareWithBulge.
    for (double b : {0.0, 1.0, 0.0, 0.0}) bulges.append(b);
    ASSERT_EQ(polygon->appendMPolygonLoop(vertices, bulges), Acad::eOk);
    const AcDbObjectId id = Add(polygon);
    const Path outline{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0.0, 1.0, 0.0, 0.0}, true};
    Read({id}, [&](const std::vector<const AcDbEntity*>& curves) {
      EXPECT_EQ(Kinds(curves), (std::map<std::wstring, int>{{L"AcDbLine", 3}, {L"AcDbArc", 1}}));
      ExpectPiecesOf(outline, 30.0 + 5.0 * kPi, curves, "MPolygon");
    });
  }
}

TEST_F(ReadingTest, SimpleCurvesAreClonedAndEverythingElseIsLeftOut) {
  // The layer is made once and its id is used by the last case, which is why the loop below does
  // not reset the database. Entities of earlier cases stay in the drawing, but Read selects only
  // the new one.
  const AcDbObjectId frozen = AddLayer(L"Frozen", {false, false, true});
  struct Case {
    const char* name;
    std::function<AcDbEntity*()> make;
    std::map<std::wstring, int> kinds;
  } cases[] = {
      {"ellipse", [] { return new AcDbEllipse(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 0, 0), 0.5); },
       {{L"AcDbEllipse", 1}}},
      {"spline",
       [] {
         AcGePoint3dArray points;
         for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 2, 0), AcGePoint3d(3, 2, 0), AcGePoint3d(4, 0, 0)})
           points.append(p);
         AcGeDoubleArray knots;
         // A cubic with four control points needs 4 + 3 + 1 = 8 knots; repeating each end value
         // four times makes the curve start and end at its outer control points.
         for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
         return new AcDbSpline(3, false, false, false, points, knots, AcGeDoubleArray());
       },
       {{L"AcDbSpline", 1}}},
      {"visible line", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)); }, {{L"AcDbLine", 1}}},
      {"invisible line",
       [] {
         auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
         line->setVisibility(AcDb::kInvisible);
         return line;
       },
       {}},
      {"text", [] { return new AcDbText(AcGePoint3d(0, 0, 0), L"Hall", AcDbObjectId::kNull, 1.0); }, {}},
      {"point", [] { return new AcDbPoint(AcGePoint3d(2, 2, 0)); }, {}},
      {"class derived from a line", [] { return new TestDerivedLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 0, 0)); }, {}},
      {"vertical application object", [] { return new AECCDBFEATURELINE; }, {{L"AcDbLine", 2}}},
      // The reader follows an entity's own visibility, not its layer's.
      {"line on a frozen layer",
       [&] { return OnLayer(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 5, 0)), frozen); },
       {{L"AcDbLine", 1}}},
  };
  for (const Case& c : cases) {
    AcDbEntity* entity = c.make();
    // The copy is taken before the entity goes into the drawing and never enters it, so it is a
    // reference independent of the reader and has to be deleted at the end of the pass.
    AcDbEntity* copy = AcDbEntity::cast(entity->clone());
    const AcDbObjectId id = Add(entity);
    Read({id}, [&](const std::vector<const AcDbEntity*>& curves) {
      EXPECT_EQ(Kinds(curves), c.kinds) << c.name;
      // A kept curve is a copy with the same points.
      if (curves.size() == 1 && curves[0]->isA() == copy->isA())
        for (const AcGePoint3d& p : Samples(AcDbCurve::cast(curves[0]))) {
          AcGePoint3d on;
          // The closest point is asked of the copy, so the check measures how far the sample is
          // from the original curve, whatever the parameters of the two are.
          AcDbCurve::cast(copy)->getClosestPointTo(p, on);
          EXPECT_LT(on.distanceTo(p), 1e-12) << c.name;
        }
    });
    delete copy;
  }
}

TEST_F(ReadingTest, AllTheCurvesOfASelectionAreKeyedByTheirEntityAndTheFirstEntityNamesTheOwner) {
  const AcDbObjectId paper = testsupport::PaperSpaceId();
  const AcDbObjectId text = Add(new AcDbText(AcGePoint3d(0, 0, 0), L"Plan", AcDbObjectId::kNull, 1.0), paper);
  const AcDbObjectId square = Add(SquareWithBulge());
  const AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, -3, 0)));
  arxsim::SetPickFirst({text, square, line});
  CDivData run;
  ReaderThreadBody(run);
  EXPECT_EQ(run.m_OwnerBlockId, paper);
  EXPECT_EQ(run.m_Curves.get<BySourceId>().count(square), 4u);
  EXPECT_EQ(run.m_Curves.get<BySourceId>().count(line), 1u);
  EXPECT_EQ(run.m_Curves.get<BySourceId>().count(text), 0u);
  // The pick-first set was read and freed.
  Adesk::Int32 length = -1;
  EXPECT_NE(acedSSLength(run.m_ImpliedSet, &length), RTNORM);
}

TEST_F(ReadingTest, ACancelWhileReadingKeepsNothingAndLeavesNothingOpen) {
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(Add(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0))));
  const AcDbObjectId block = AddBlock(L"Post");
  Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 0.5), block);
  // The block reference puts an entity with nested contents into the selection next to the plain
  // lines.
  ids.push_back(Add(new AcDbBlockReference(AcGePoint3d(3, 3, 0), block)));
  arxsim::SetPickFirst(ids);
  CDivData run;
  // The flag is set before the reader starts, so the cancel is already waiting at its first poll.
  g_CancelRequested = true;
  // The reader returns 100 here just as it does after a full reading, so the cancel shows only in
  // the empty curve set and in state 0.
  EXPECT_EQ(ReaderThreadBody(run), 100);
  EXPECT_TRUE(run.m_Curves.empty());
  EXPECT_EQ(g_ProcessState.load(), 0);
  EXPECT_EQ(arxsim::OpenObjectCount(), 0);
  g_CancelRequested = false;
}

}  // namespace
