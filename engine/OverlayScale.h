// Boost.Geometry's overlay and relate operations on areal and linear
// geometries compute in 64-bit integers over the geometries' box scaled to
// a range of 1e7, except that a box of 1e7 or more is kept unscaled, and
// products of such coordinates overflow from about 3e9 on (undefined
// behaviour, and answers made of wrapped numbers). AtOverlayScale runs such
// an operation on copies scaled by a power of two (exact both ways) that
// brings the box below kOverlayRange; smaller geometries go as they are.
#pragma once

#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>

#include "engine/Element.h"

constexpr double kOverlayRange = 1e6;

namespace overlay_scale {

// The power of two that brings the box below kOverlayRange (0: none needed).
inline int Halvings(const EngineBox& box) {
  const double size = std::max(box.max_corner().get<0>() - box.min_corner().get<0>(),
                               box.max_corner().get<1>() - box.min_corner().get<1>());
  if (!(size >= kOverlayRange) || !std::isfinite(size)) return 0;
  return static_cast<int>(std::ceil(std::log2(size / kOverlayRange)));
}

template <class Geometry>
void Expand(EngineBox& box, bool& first, const Geometry& geometry) {
  const EngineBox own = boost::geometry::return_envelope<EngineBox>(geometry);
  if (first)
    box = own;
  else
    boost::geometry::expand(box, own);
  first = false;
}

template <class Geometry>
Geometry Scaled(const Geometry& geometry, double factor) {
  Geometry copy = geometry;
  boost::geometry::for_each_point(copy, [factor](EnginePoint& p) {
    p.set<0>(p.get<0>() * factor);
    p.set<1>(p.get<1>() * factor);
  });
  return copy;
}

inline EnginePoint Scaled(const EnginePoint& point, double factor) {
  return EnginePoint(point.get<0>() * factor, point.get<1>() * factor);
}

}  // namespace overlay_scale

// op(a, b) on a and b, or on copies of both scaled down by 2^k when their
// box is too large; `halvings` gets k, for results that must be scaled back
// (overlay_scale::Scaled with 2^k).
template <class A, class B, class Op>
auto AtOverlayScale(const A& a, const B& b, Op op, int* halvings = nullptr) {
  EngineBox box;
  bool first = true;
  overlay_scale::Expand(box, first, a);
  overlay_scale::Expand(box, first, b);
  const int k = overlay_scale::Halvings(box);
  if (halvings) *halvings = k;
  if (k == 0) return op(a, b);
  const double factor = std::ldexp(1.0, -k);
  return op(overlay_scale::Scaled(a, factor), overlay_scale::Scaled(b, factor));
}
