// Block references read through their contents: nested, rotated and scaled
// blocks with base points, non-uniform scales, associative arrays and
// external references, and the temporary block record around them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/BlockReader.h"
#include "core/DatabaseServices.h"
#include "core/RunContext.h"
#include "core/SelectionReader.h"
#include "run_fixture.h"

namespace {

// Builds block definitions in the drawing, places references to them, has the reader collect their
// curves and compares these with positions worked out separately by plain trigonometry. Placement
// holds that trigonometry, and Insert makes a real reference from the same numbers, so reader and
// expectation meet only in the result. Read is the usual path: it selects the ids, runs the reader
// and hands the curves to the test's check while the run still exists. Several tests also compare
// Contents before and after, since reading must leave the drawing as it was.
constexpr double kPi = 3.14159265358979323846;

// An insert as the user placed it: world = position + R(rotation) S (x - base).
struct Placement {
  AcGePoint3d position;
  // In radians, counter-clockwise about the z axis.
  double rotation;
  // One factor for all axes; tests that need unequal factors build their reference directly.
  double scale;
  // Must repeat the base point given to AddBlock. Insert does not pass it on; only Apply uses it.
  AcGePoint3d base;
  // Maps a point of the block's definition to the space that holds the insert. With base (1,1,0),
  // scale 2, rotation 30 degrees and position (5,5,0), the point (3,1,0) becomes the offset
  // (4,0,0), which turns and moves to about (8.46, 7, 0).
  AcGePoint3d Apply(const AcGePoint3d& p) const {
    const double x = (p.x - base.x) * scale, y = (p.y - base.y) * scale, z = (p.z - base.z) * scale;
    return AcGePoint3d(position.x + x * std::cos(rotation) - y * std::sin(rotation),
                       position.y + x * std::sin(rotation) + y * std::cos(rotation), position.z + z);
  }
};

class BlocksTest : public RunTest {
 protected:
  // Places a reference in `owner`, which is another block's record when the test nests blocks.
  // Rotation and scale are set before the reference is added.
  static AcDbObjectId Insert(AcDbObjectId block, const Placement& at, AcDbObjectId owner = AcDbObjectId::kNull) {
    auto* reference = new AcDbBlockReference(at.position, block);
    reference->setRotation(at.rotation);
    reference->setScaleFactors(AcGeScale3d(at.scale));
    return Add(reference, owner);
  }

  // Reads the selection; `check` sees the curves with their keys.
  void Read(const std::vector<AcDbObjectId>& ids,
            const std::function<void(const std::vector<CollectedCurve>&)>& check) {
    // The reader is given no ids directly; it finds them through this selection, so it must be set
    // first.
    arxsim::SetPickFirst(ids);
    {
      // The inner scope ends the run before the name lookup below, which expects the temporary
      // block to be gone with it.
      CDivData run;
      ReaderThreadBody(run);
      // Emptying and removal are checked apart: the block has no contents once the reader is done,
      // but its record may last as long as the run.
      EXPECT_TRUE(TempBlockIsEmpty());
      std::vector<CollectedCurve> curves(run.m_Curves.get<BySourceId>().begin(), run.m_Curves.get<BySourceId>().end());
      // Called inside the scope because the copied entries still reach their curves through
      // m_Curve.
      check(curves);
    }
    EXPECT_TRUE(LookupBlockRecord(L"Kvl_Tmp_Btr_1", Db()).isNull()) << "the temporary block was left";
  }

  // Each expected segment is matched by one line of the curves, either way round.
  static void ExpectLines(const std::vector<CollectedCurve>& curves,
                          std::vector<std::pair<AcGePoint3d, AcGePoint3d>> expected) {
    // Equal counts, together with the erasing below, make the match one to one. A failure here
    // leaves only this function, not the test that called it.
    ASSERT_EQ(curves.size(), expected.size());
    for (const CollectedCurve& entry : curves) {
      const AcDbLine* line = AcDbLine::cast(entry.m_Curve);
      ASSERT_NE(line, nullptr) << entry.m_Curve->isA()->name();
      // The ends may come in either order, as the direction of a line is not part of what is
      // expected. The tolerance absorbs the rounding of sines and cosines.
      auto same = [&](const std::pair<AcGePoint3d, AcGePoint3d>& e) {
        return (line->startPoint().distanceTo(e.first) < 1e-9 && line->endPoint().distanceTo(e.second) < 1e-9) ||
               (line->startPoint().distanceTo(e.second) < 1e-9 && line->endPoint().distanceTo(e.first) < 1e-9);
      };
      auto found = std::find_if(expected.begin(), expected.end(), same);
      EXPECT_NE(found, expected.end()) << "a line from " << line->startPoint().x << "," << line->startPoint().y
                                       << " to " << line->endPoint().x << "," << line->endPoint().y;
      // A matched segment is used up, so two curves on the same segment cannot both pass. The
      // guard is needed because erasing end() is undefined.
      if (found != expected.end()) expected.erase(found);
    }
  }
};

// Nests leaf in branch in tree. The rotations add up to 30 + 90 + 45 = 165 degrees and the scales
// multiply to 2 x 0.5 x 3 = 3, so the leaf's line of length 2 is seen with length 6.
TEST_F(BlocksTest, ThreeLevelsOfRotatedAndScaledBlocksWithBasePointsGiveTheCurvesWhereTheyAreSeen) {
  // Base points away from the origin, and different at each level, show an offset that is dropped
  // or applied at the wrong level.
  const AcGePoint3d leafBase(1, 1, 0), branchBase(2, 0, 0), treeBase(0, 1, 0);
  const AcDbObjectId leaf = AddBlock(L"Leaf", leafBase);
  Add(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(3, 1, 0)), leaf);
  const AcDbObjectId branch = AddBlock(L"Branch", branchBase);
  Add(new AcDbLine(AcGePoint3d(2, 0, 0), AcGePoint3d(2, 4, 0)), branch);
  const Placement leafAt{AcGePoint3d(5, 5, 0), kPi / 6, 2.0, leafBase};
  Insert(leaf, leafAt, branch);
  const AcDbObjectId tree = AddBlock(L"Tree", treeBase);
  Add(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(4, 1, 0)), tree);
  const Placement branchAt{AcGePoint3d(10, 0, 0), kPi / 2, 0.5, branchBase};
  Insert(branch, branchAt, tree);
  const Placement treeAt{AcGePoint3d(100, 50, 0), kPi / 4, 3.0, treeBase};
  const AcDbObjectId reference = Insert(tree, treeAt);
  const auto before = Contents();

  // The chain is listed from the outermost insert inwards but applied from its end, innermost
  // first. The order matters, because turning and scaling about a base point do not commute with
  // the moves.
  auto world = [&](std::vector<const Placement*> chain, AcGePoint3d p) {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->Apply(p);
    return p;
  };
  Read({reference}, [&](const std::vector<CollectedCurve>& curves) {
    // Curves from every depth carry the id of the selected reference, not of the nested inserts.
    for (const CollectedCurve& entry : curves) EXPECT_EQ(entry.m_SourceId, reference);
    // The tree's line starts at its base point, so it is seen from (100,50,0); its length 4
    // becomes 12, which at 45 degrees ends near (108.49, 58.49, 0).
    ExpectLines(curves, {{world({&treeAt}, {0, 1, 0}), world({&treeAt}, {4, 1, 0})},
                         {world({&treeAt, &branchAt}, {2, 0, 0}), world({&treeAt, &branchAt}, {2, 4, 0})},
                         {world({&treeAt, &branchAt, &leafAt}, {1, 1, 0}),
                          world({&treeAt, &branchAt, &leafAt}, {3, 1, 0})}});
  });
  EXPECT_EQ(Contents(), before);
}

// Unequal factors turn a circle into another kind of curve, so the reader cannot simply scale the
// radius.
TEST_F(BlocksTest, ACircleInABlockScaledTwoByOneIsReadAsAnEllipse) {
  const double r = 1.5;
  const AcDbObjectId block = AddBlock(L"Hole");
  Add(new AcDbCircle(AcGePoint3d(1, 0, 0), AcGeVector3d::kZAxis, r), block);
  auto* reference = new AcDbBlockReference(AcGePoint3d(10, 10, 0), block);
  reference->setScaleFactors(AcGeScale3d(2, 1, 1));
  const AcDbObjectId id = Add(reference);
  Read({id}, [&](const std::vector<CollectedCurve>& curves) {
    ASSERT_EQ(curves.size(), 1u);
    const AcDbEllipse* ellipse = AcDbEllipse::cast(curves[0].m_Curve);
    ASSERT_NE(ellipse, nullptr) << curves[0].m_Curve->isA()->name();
    // The centre (1,0,0) is stretched to x = 2 and moved by 10, giving 12; y is only moved.
    EXPECT_TRUE(ellipse->center().isEqualTo(AcGePoint3d(12, 10, 0)));
    // The major axis vector runs from the centre to the curve, so its length is the half axis: 2 x
    // 1.5 = 3. The minor one keeps the 1.5.
    EXPECT_NEAR(ellipse->majorAxis().length(), 2 * r, 1e-12);
    EXPECT_NEAR(ellipse->minorRadius(), r, 1e-12);
    EXPECT_TRUE(ellipse->majorAxis().isParallelTo(AcGeVector3d::kXAxis));
  });
}

TEST_F(BlocksTest, ARectangularAssociativeArrayGivesEveryCopyAndStaysAsItWas) {
  const AcDbObjectId item = AddBlock(L"Desk");
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)), item);
  std::vector<AcGeMatrix3d> places;
  // Two rows of three columns, 5 apart in x and 4 in y; the last copy, row 1 and column 2, is
  // moved by (10,4,0).
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      places.push_back(AcGeMatrix3d::translation(AcGeVector3d(5.0 * column, 4.0 * row, 0)));
  AcDbObjectId array;
  ASSERT_EQ(arxsim::CreateAssociativeArray(Db()->currentSpaceId(), item, places, array), Acad::eOk);
  // Taken after the array is made, so that only changes caused by reading would show.
  const auto before = Contents();
  Read({array}, [&](const std::vector<CollectedCurve>& curves) {
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> expected;
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 3; ++column)
        expected.push_back({AcGePoint3d(5.0 * column, 4.0 * row, 0), AcGePoint3d(5.0 * column + 2, 4.0 * row, 0)});
    ExpectLines(curves, expected);
  });
  AcDbObjectPointer<AcDbBlockReference> still(array, AcDb::kForRead);
  ASSERT_EQ(still.openStatus(), Acad::eOk);
  // The array must still be associative, not broken up into plain inserts by the reading.
  EXPECT_TRUE(AcDbAssocArrayActionBody::isAssociativeArray(still.object()));
  // Closed before Contents goes through the drawing, so the test holds nothing open then.
  still.close();
  EXPECT_EQ(Contents(), before);
}

TEST_F(BlocksTest, AnExternalReferenceIsReadInPlaceOnlyWhenUniformlyScaled) {
  const AcDbObjectId post = AddBlock(L"Post");
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0)), post);
  const AcDbObjectId xref = AddBlock(L"Site", AcGePoint3d::kOrigin, L"site.dwg");
  const AcDbObjectId fence = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)), xref);
  // Placed inside the external reference, so the uniform case also covers a block nested in it.
  const AcDbObjectId nested = Insert(post, {AcGePoint3d(5, 0, 0), 0.0, 1.0, AcGePoint3d::kOrigin}, xref);
  auto* twice = new AcDbBlockReference(AcGePoint3d(10, 10, 0), xref);
  twice->setScaleFactors(AcGeScale3d(2));
  const AcDbObjectId uniform = Add(twice);
  auto* stretched = new AcDbBlockReference(AcGePoint3d(50, 0, 0), xref);
  stretched->setScaleFactors(AcGeScale3d(2, 1, 1));
  const AcDbObjectId nonUniform = Add(stretched);

  Read({uniform}, [&](const std::vector<CollectedCurve>& curves) {
    // At twice the size from (10,10,0), the fence of length 5 ends at (20,10,0), where the post
    // rises by 2 to (20,12,0).
    ExpectLines(curves, {{AcGePoint3d(10, 10, 0), AcGePoint3d(20, 10, 0)}, {AcGePoint3d(20, 10, 0), AcGePoint3d(20, 12, 0)}});
    // Keyed by the entities inside the external reference.
    for (const CollectedCurve& entry : curves) EXPECT_TRUE(entry.m_SourceId == fence || entry.m_SourceId == nested);
  });
  // With factors 2, 1, 1 nothing is collected, yet Read's checks on the temporary block must still
  // hold.
  Read({nonUniform}, [&](const std::vector<CollectedCurve>& curves) { EXPECT_TRUE(curves.empty()); });
}

TEST_F(BlocksTest, AUserBlockOfTheTemporaryNameIsNeverEmptiedOrErased) {
  const AcDbObjectId users = AddBlock(L"Kvl_Tmp_Btr_1");
  Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0), users);
  const AcDbObjectId reference = Insert(users, {AcGePoint3d(3, 3, 0), 0.0, 1.0, AcGePoint3d::kOrigin});
  const auto before = Contents();
  // Read is not used here: it expects no block of this name afterwards, while the user's block has
  // to remain.
  arxsim::SetPickFirst({reference});
  {
    CDivData run;
    // The id is already set once the run is constructed, before any reading, and must name a
    // record other than the user's.
    EXPECT_NE(g_TempBlockId, users);
    ReaderThreadBody(run);
    ASSERT_EQ(run.m_Curves.size(), 1u);
    EXPECT_TRUE(AcDbCircle::cast(run.m_Curves.begin()->m_Curve) != nullptr);
  }
  EXPECT_EQ(Contents(), before);
  // Found in lower case too, since block names are compared without regard to case.
  EXPECT_EQ(LookupBlockRecord(L"kvl_tmp_btr_1", Db()), users);
  // No numbered sibling of the temporary name may stay behind either.
  EXPECT_TRUE(LookupBlockRecord(L"Kvl_Tmp_Btr_2", Db()).isNull());
}

}  // namespace
