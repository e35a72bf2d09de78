// The run context of one run of the command.
#include <gtest/gtest.h>

#include <vector>

#include "common/KvlException.h"
#include "core/RunContext.h"

// Checks that a run context publishes itself as g_Session and clears the cancel flag while it
// lives, and that g_Session is null again once the inner scope destroys it.
TEST(RunContextTest, OwnsItsElementsAndClearsTheCancelFlag) {
  g_CancelRequested = true;
  {
    CDivData run;
    EXPECT_EQ(&run, g_Session);
    EXPECT_FALSE(g_CancelRequested);
    run.m_OpenElements.push_back(new CKvlElement(std::vector<AcGePoint2d>{AcGePoint2d(0, 0), AcGePoint2d(1, 0)}));
    run.m_OpenElements.push_back(new CKvlElement(AcGePoint2d(5, 5)));
    run.m_ClosedElements.push_back(new CKvlElement(AcGePoint2d(6, 6)));
    ElementGroup group;
    // The group holds list iterators, not elements, so the check below dereferences twice to reach
    // the element pointer.
    for (auto it = run.m_OpenElements.begin(); it != run.m_OpenElements.end(); ++it) group.insert(it);
    run.m_ElementGroups.push_back(group);
    EXPECT_EQ(run.m_OpenElements.front(), **run.m_ElementGroups.front().begin());
  }
  EXPECT_EQ(nullptr, g_Session);
}
