// Exact measures of the curve pieces that bound regions: the area term of
// Green's theorem and the arc length, from the curve itself rather than from
// points on it. Lines, circular and elliptical arcs are measured in closed
// form; a NURBS curve span by span, where it is a polynomial or a ratio of
// polynomials, with Gauss quadrature (exact for polynomial spans, adaptive
// for rational ones and for lengths) to about 1e-14 of the span's size.
//
// The functions keep no state and only read the curve, so any thread may
// call them.
#pragma once

#include <arx/ge.h>

// Half the integral of (x - origin.x) dy - (y - origin.y) dx along the curve
// from parameter `from` to parameter `to` (the reverse run gives the
// negative). Summed over the pieces of a closed chain it is the area the
// chain encloses, positive counter-clockwise, whatever the origin; an origin
// near the chain keeps the rounding small. NaN when the curve cannot be
// measured (a kind the function does not know, a non-finite number).
double CurveAreaTerm(const AcGeCurve2d& curve, double from, double to, const AcGePoint2d& origin);

// The arc length between two parameters, in either order (not negative).
// NaN when the curve cannot be measured.
double CurveArcLength(const AcGeCurve2d& curve, double from, double to);

// The area term of the segment from p to q (see CurveAreaTerm).
inline double SegmentAreaTerm(const AcGePoint2d& p, const AcGePoint2d& q, const AcGePoint2d& origin) {
  return 0.5 * ((p.x - origin.x) * (q.y - origin.y) - (p.y - origin.y) * (q.x - origin.x));
}
