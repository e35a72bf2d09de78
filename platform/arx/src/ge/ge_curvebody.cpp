// The bodies that the plane and space classes of one curve kind share.
#include <arx/ge_curvebody.h>

#include <arx/ge_circarc2d.h>
#include <arx/ge_circarc3d.h>
#include <arx/ge_ellipsarc2d.h>
#include <arx/ge_ellipsarc3d.h>
#include <arx/ge_nurbcurve2d.h>
#include <arx/ge_nurbcurve3d.h>

#include "ge_access.h"

namespace acge {

// ---- TurnArc ----

template <class Self, int D>
Self& TurnArc<Self, D>::setAngles(double startAng, double endAng) {
  // The start angle is stored as given and only the end is adjusted relative to it, so the
  // parameter range begins at the caller's own value.
  m_Start = startAng;
  m_End = EndAfterStart(startAng, endAng);
  // Self is the concrete arc class deriving from this template, so the cast is valid and lets
  // calls be chained on the full type.
  return static_cast<Self&>(*this);
}

template <class Self, int D>
bool TurnArc<Self, D>::setInterval(const AcGeInterval& interval) {
  // Checked before anything is written, so a refused interval leaves the arc unchanged.
  if (!FitsOneTurn(interval)) return false;
  m_Start = interval.lowerBound();
  // Caps the end at one turn past the start: with a start of 1 it cannot exceed about 7.283.
  m_End = std::min(interval.upperBound(), m_Start + kTwoPi);
  return true;
}

template <class Self, int D>
bool TurnArc<Self, D>::isClosed(const AcGeTol& tol) const {
  // A full turn counts as closed from its angles alone, without comparing evaluated end points.
  // Other arcs are closed only if their ends meet within tol.
  return IsFullTurn(m_Start, m_End) || Curve::isClosed(tol);
}

template <class Self, int D>
typename TurnArc<Self, D>::Curve* TurnArc<Self, D>::piece(double lo, double hi) const {
  // The copy keeps centre, axes and radii, so a parameter means the same point on the piece as on
  // the whole. The bounds are then written directly, without setInterval's checks, so lo and hi
  // must already be valid. The caller owns the result.
  Self* c = new Self(static_cast<const Self&>(*this));
  c->m_Start = lo;
  c->m_End = hi;
  return c;
}

// The member bodies live in this source file, so each arc class needs its own instantiation here;
// another class using TurnArc would otherwise fail to link.
template class TurnArc<AcGeCircArc2d, 2>;
template class TurnArc<AcGeCircArc3d, 3>;
template class TurnArc<AcGeEllipArc2d, 2>;
template class TurnArc<AcGeEllipArc3d, 3>;

// ---- NurbCurve ----

template <class Self, int D>
Self& NurbCurve<Self, D>::set(int degree, const AcGeKnotVector& knots, const PointArray& controlPoints,
                              const AcGeDoubleArray& weights, bool isPeriodic) {
  m_Def.set(degree, knots, controlPoints, weights, isPeriodic);
  return static_cast<Self&>(*this);
}

template <class Self, int D>
typename NurbCurve<Self, D>::Entity& NurbCurve<Self, D>::transformBy(const Matrix& m) {
  m_Def.transformBy(m);
  return *this;
}

template <class Self, int D>
bool NurbCurve<Self, D>::setInterval(const AcGeInterval& interval) {
  // The definition decides whether the bounds are acceptable, and its verdict is returned
  // unchanged.
  return m_Def.setInterval(interval.lowerBound(), interval.upperBound());
}

template <class Self, int D>
void NurbCurve<Self, D>::getDefinitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                                           PointArray& controlPoints, AcGeDoubleArray& weights) const {
  m_Def.definitionData(degree, rational, periodic, knots, controlPoints, weights);
}

template <class Self, int D>
Self& NurbCurve<Self, D>::makeClosed() {
  // The method takes no tolerance, so the global one is used; changing gTol changes what this call
  // does.
  m_Def.makeClosed(AcGeContext::gTol.equalPoint());
  return static_cast<Self&>(*this);
}

template <class Self, int D>
void NurbCurve<Self, D>::getEval(Eval<D>& e) const {
  m_Def.eval(e);
}

template <class Self, int D>
typename NurbCurve<Self, D>::Curve* NurbCurve<Self, D>::piece(double lo, double hi) const {
  // The smart pointer frees the copy if restricting the definition throws. After that, release
  // hands ownership to the caller.
  std::unique_ptr<Self> c(new Self(static_cast<const Self&>(*this)));
  c->m_Def = m_Def.restricted(lo, hi);
  return c.release();
}

template class NurbCurve<AcGeNurbCurve2d, 2>;
template class NurbCurve<AcGeNurbCurve3d, 3>;

}  // namespace acge
