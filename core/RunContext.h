// The run context of one run of the area command: what the run's stages hand
// each other.
#pragma once

#include <arx/db.h>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include <atomic>
#include <list>

#include "ClosedLoop.h"
#include "ElementGrouping.h"
#include "ElementList.h"
#include "Tolerances.h"

// One collected curve: the selected entity it came from and the curve itself
// (not in the database, owned by the container it is in).
struct CollectedCurve {
  AcDbObjectId m_SourceId;
  AcDbEntity* m_Curve = nullptr;
};
struct ByCurvePointer {};
struct BySourceId {};
// The collected curves, unique by curve and ordered by source entity; the
// entries of one entity keep the order in which they were added.
typedef boost::multi_index_container<
    CollectedCurve,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<boost::multi_index::tag<ByCurvePointer>,
                                           boost::multi_index::member<CollectedCurve, AcDbEntity*,
                                                                      &CollectedCurve::m_Curve>>,
        boost::multi_index::ordered_non_unique<
            boost::multi_index::tag<BySourceId>,
            boost::multi_index::member<CollectedCurve, AcDbObjectId, &CollectedCurve::m_SourceId>>>>
    CollectedCurves;

class CDivData {
 public:
  CDivData();
  ~CDivData();
  CDivData(const CDivData&) = delete;
  CDivData& operator=(const CDivData&) = delete;

  // Deletes every collected curve and empties the container. Returns 100.
  int ClearCollectedCurves();

  // The found regions, and the outer outlines shown over them. Loops refer
  // to the elements of the two element lists below.
  CKvlClosedLoopList m_Loops;
  CKvlClosedLoopList m_OutlineLoops;
  // The curves collected from the selection.
  CollectedCurves m_Curves;
  // The groups in which the driver runs the cleanup stages.
  std::list<ElementGroup> m_ElementGroups;
  // The engine's main element list, and the closed elements that become
  // regions by themselves.
  CKvlElementList m_OpenElements;
  CKvlElementList m_ClosedElements;
  // The run's database curves, projected onto the working plane; elements
  // made from them keep their positions. The curves are not owned here.
  RunCurveList m_RunCurveList;
  // The length statistics the tolerances were derived from.
  ToleranceInfo m_ToleranceInfo;
};

// The running context, while it lives.
extern CDivData* g_Session;

// How far the run came: 0 reading, 1 curves collected, 2 regions found.
extern std::atomic<int> g_ProcessState;
