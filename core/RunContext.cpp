#include "RunContext.h"

#include "KvlException.h"

CDivData* g_Session = nullptr;

CDivData::CDivData() {
  g_Session = this;
  g_CancelRequested = false;
}

CDivData::~CDivData() {
  DeleteElements(m_OpenElements);
  DeleteElements(m_ClosedElements);
  if (g_Session == this) g_Session = nullptr;
}
