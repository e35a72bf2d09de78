// Elements and database curves: construction from a curve of the run, the
// queries that ask the linked curve, and the operations on database curves.
#include "Element.h"
#include "KvlException.h"
#include "Tolerances.h"

CKvlElement::CKvlElement(RunCurveList::iterator source) : m_Source(source) {
  // An object of a class the engine does not take stays without curve.
  MakeEmpty();
}

bool CKvlElement::SourcePointAtParam(double, AcGePoint2d&) const { return false; }
bool CKvlElement::SourceParamAtPoint(const AcGePoint2d&, double&) const { return false; }
bool CKvlElement::SourceEndPoints(AcGePoint2d&, AcGePoint2d&) const { return false; }
bool CKvlElement::SourceMidPoint(AcGePoint2d&) const { return false; }
bool CKvlElement::SourceIsClosed() const { return false; }

int SplitSourceCurve(AcRxObject*, std::list<double>&, std::list<AcRxObject*>&) { return kStatusFailed; }
int SplitSelfIntersectingSpline(AcRxObject*, std::list<AcRxObject*>&) { return kStatusOk; }
int GetCurveSampleParams(AcRxObject*, boost::container::deque<double>&) { return kStatusOk; }
int SampleCurvePoints(AcRxObject*, std::list<AcGePoint2d>&) { return kStatusOk; }
double CurveLength(AcRxObject*) { return 0.0; }
