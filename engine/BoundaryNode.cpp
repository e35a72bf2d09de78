/*
 * Answers geometric questions about one directed edge by reading the two ends of its element in
 * the order the record gives them. The arrival end alone decides the direction: the from point and
 * the leaving chord are both taken at end 1 - m_ArrivalEnd. A bad end number or a record without
 * an element yields zero values before the element is touched, so the empty record can be asked
 * too.
 */
#include "engine/BoundaryNode.h"

#include <arx/ge_interval.h>

namespace {

AcGePoint3d To3d(const AcGePoint2d& p) { return AcGePoint3d(p.x, p.y, 0.0); }

bool IsEnd(short end) { return end == 0 || end == 1; }

}  // namespace

CKvlBoundaryNode::CKvlBoundaryNode() : m_FarNodeId(-1), m_Element(), m_ArrivalEnd(0) {}

CKvlBoundaryNode::CKvlBoundaryNode(const EdgeTuple& tuple, const NodePosition& payload)
    : m_Payload(payload),
      m_FarNodeId(boost::get<0>(tuple)),
      m_Element(boost::get<1>(tuple)),
      m_ArrivalEnd(boost::get<2>(tuple)),
      m_ElementId(HasElement() ? (*m_Element)->m_Id : 0) {}

CKvlBoundaryNode& CKvlBoundaryNode::Assign(const CKvlBoundaryNode& other) {
  *this = other;
  return *this;
}

AcGePoint3d CKvlBoundaryNode::GetEndPoint(short end) const {
  if (!IsEnd(end) || !HasElement()) return AcGePoint3d(0.0, 0.0, 0.0);
  CKvlElement* element = *m_Element;
  return To3d(end == 0 ? element->GetStartPoint() : element->GetEndPoint());
}

AcGePoint3d CKvlBoundaryNode::GetOppositeEndPoint(short end) const {
  if (!IsEnd(end)) return AcGePoint3d(0.0, 0.0, 0.0);
  return GetEndPoint(static_cast<short>(1 - end));
}

AcGePoint3d CKvlBoundaryNode::GetFromPoint() const { return GetOppositeEndPoint(m_ArrivalEnd); }

double CKvlBoundaryNode::GetBulge() const {
  if (!HasElement()) return 0.0;
  const double b = (*m_Element)->GetBulge();
  if (b == 0.0) return 0.0;
  // The element's own bulge holds from its start to its end. Arrival end 1 means the way back runs
  // against the element, so 0.5 becomes -0.5.
  return m_ArrivalEnd == 1 ? -b : b;
}

AcGeVector3d CKvlBoundaryNode::GetEndVector(short end) const {
  if (!IsEnd(end) || !HasElement()) return AcGeVector3d(0.0, 0.0, 0.0);
  CKvlElement* element = *m_Element;
  const AcGePoint3d from = GetEndPoint(end);
  AcGePoint3d target;
  switch (element->m_Type) {
    case 0:
      target = GetEndPoint(static_cast<short>(1 - end));
      break;
    case 1:
    case 4:
    case 5: {
      const AcGeInterval interval = element->GetInterval();
      // For an interval from 2 to 6, end 0 aims at parameter 3 and end 1 at 5, so both chords
      // point into the curve.
      const double fraction = end == 0 ? 0.25 : 0.75;
      target = To3d(element->GetPointAtParam(interval.lowerBound() + fraction * interval.length()));
      break;
    }
    default:
      target = AcGePoint3d(0.0, 0.0, 0.0);
      break;
  }
  return target - from;
}

AcGeVector3d CKvlBoundaryNode::GetLeavingVector() const {
  if (!IsEnd(m_ArrivalEnd)) return AcGeVector3d(0.0, 0.0, 0.0);
  return GetEndVector(static_cast<short>(1 - m_ArrivalEnd));
}
