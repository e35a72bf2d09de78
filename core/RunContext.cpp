#include "RunContext.h"

#include "KvlException.h"

CDivData* g_Session = nullptr;
std::atomic<int> g_ProcessState{0};

CDivData::CDivData() {
  g_Session = this;
  g_CancelRequested = false;
}

CDivData::~CDivData() {
  // The loops name elements, the elements name curves: each goes before
  // what it names.
  m_Loops.clear();
  m_OutlineLoops.clear();
  m_ElementGroups.clear();
  DeleteElements(m_OpenElements);
  DeleteElements(m_ClosedElements);
  m_RunCurveList.clear();
  ClearCollectedCurves();
  if (g_Session == this) g_Session = nullptr;
}

int CDivData::ClearCollectedCurves() {
  for (const CollectedCurve& entry : m_Curves) delete entry.m_Curve;
  m_Curves.clear();
  return kStatusOk;
}
