// The element-list operations.
#include "element_fixtures.h"

using namespace elementtest;

class ElementLists : public ElementTest {
 protected:
  // A list of a line, a point, an invalid line, a point and a circle.
  static CKvlElementList MixedList() {
    CKvlElementList list;
    list.push_back(MakeLine(P(0, 0), P(1, 0)));
    list.push_back(new CKvlElement(P(5, 5)));
    list.push_back(MakeLine(P(0, 0), P(std::nan(""), 0)));
    list.push_back(new CKvlElement(P(6, 6)));
    list.push_back(MakeCircle(P(0, 0), 1));
    return list;
  }
  static std::vector<std::int32_t> Ids(const CKvlElementList& list) {
    std::vector<std::int32_t> ids;
    for (const CKvlElement* e : list) ids.push_back(e->m_Id);
    return ids;
  }
};

TEST_F(ElementLists, MoveByType) {
  CKvlElementList list = MixedList();
  const std::vector<std::int32_t> ids = Ids(list);
  CKvlElementList points;
  points.push_back(MakeLine(P(0, 0), P(2, 2)));
  const CKvlElement* second = *std::next(list.begin());
  EXPECT_EQ(kStatusOk, MoveElementsOfType(list, kPointElement, points));
  EXPECT_EQ((std::vector<std::int32_t>{ids[0], ids[2], ids[4]}), Ids(list));
  ASSERT_EQ(3u, points.size());
  // Moved, not copied: the same element, at the end, in order.
  EXPECT_EQ(second, *std::next(points.begin()));
  EXPECT_EQ(ids[3], points.back()->m_Id);
  CKvlElementList empty;
  EXPECT_EQ(kStatusFailed, MoveElementsOfType(empty, kPointElement, points));
  DeleteElements(list);
  DeleteElements(points);
}

TEST_F(ElementLists, RemoveInvalid) {
  CKvlElementList list = MixedList();
  const std::vector<std::int32_t> ids = Ids(list);
  EXPECT_EQ(kStatusOk, RemoveInvalidElements(list));
  EXPECT_EQ((std::vector<std::int32_t>{ids[0], ids[1], ids[3], ids[4]}), Ids(list));
  CKvlElementList empty;
  EXPECT_EQ(kStatusFailed, RemoveInvalidElements(empty));
  EXPECT_EQ(kStatusOk, DeleteElements(list));
  EXPECT_TRUE(list.empty());
}

// A cancel at the operations' polls ends them with the cancel code; the
// elements stay owned by a list or are destroyed (the sanitizer run sees
// every leak).
TEST_F(ElementLists, CancelAtThePolls) {
  CKvlElementList list = MixedList();
  CKvlElementList moved;
  g_CancelRequested = true;
  try {
    MoveElementsOfType(list, kLineElement, moved);
    FAIL() << "no cancel";
  } catch (const kvl_exception& e) {
    EXPECT_EQ(CancelledByUser, KvlErrorCode(e));
  }
  // The first element was moved before the poll and destroyed with the
  // destination.
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(4u, list.size());
  try {
    RemoveInvalidElements(list);
    FAIL() << "no cancel";
  } catch (const kvl_exception& e) {
    EXPECT_EQ(CancelledByUser, KvlErrorCode(e));
  }
  EXPECT_EQ(4u, list.size());
  g_CancelRequested = false;
  DeleteElements(list);
}

TEST_F(ElementLists, GroupsOrderById) {
  CKvlElementList list;
  list.push_back(new CKvlElement(P(0, 0)));
  list.push_front(new CKvlElement(P(1, 0)));
  list.push_back(new CKvlElement(P(2, 0)));
  ElementGroup group;
  for (auto it = list.begin(); it != list.end(); ++it) group.insert(it);
  group.insert(list.begin());
  ASSERT_EQ(3u, group.size());
  std::int32_t last = 0;
  for (const auto& position : group) {
    EXPECT_GT((*position)->m_Id, last);
    last = (*position)->m_Id;
  }
  DeleteElements(list);
}
