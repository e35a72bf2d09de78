// The run context of one run of the area command: what the run's stages hand
// each other.
#pragma once

#include <list>

#include "ElementList.h"
#include "Tolerances.h"

class CDivData {
 public:
  CDivData();
  ~CDivData();
  CDivData(const CDivData&) = delete;
  CDivData& operator=(const CDivData&) = delete;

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
