#include "core/TableJig.h"

#include "core/MessageIds.h"
#include "core/AppContext.h"

CKvlTableJig::CKvlTableJig(AcDbTable* table) : m_Point(AcGePoint3d::kOrigin), m_pTable(table) {}

AcEdJig::DragStatus CKvlTableJig::sampler() {
  setUserInputControls(kAccept3dCoordinates);
  const DragStatus status = acquirePoint(m_Point);
  if (m_HavePrevious && m_Point.isEqualTo(m_PreviousPoint, AcGeContext::gTol))
    return status == kNormal ? kNoChange : status;
  m_PreviousPoint = m_Point;
  m_HavePrevious = true;
  return status;
}

Adesk::Boolean CKvlTableJig::update() {
  if (m_pTable) m_pTable->setPosition(m_Point);
  return Adesk::kTrue;
}

AcDbEntity* CKvlTableJig::entity() const { return m_pTable; }

int RunTableJig(CKvlTableJig* jig) {
  if (!jig) return AcEdJig::kCancel;
  // The prompt is a format; the message goes in as an argument, so that a
  // translation holding '%' is shown as it stands.
  jig->setDispPrompt(L"%s", GetText(kMsgTableInsertionPoint).c_str());
  const AcEdJig::DragStatus status = jig->drag();
  if (status == AcEdJig::kNormal) jig->m_AppendedId = jig->append();
  return status;
}
