// Cutting an element into new elements at parameters of its curve.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include <boost/container/small_vector.hpp>

#include "engine/Element.h"
#include "engine/ElementList.h"
#include "engine/ElementPoints.h"
#include "engine/EngineServices.h"

namespace {

void DropNonFinite(std::list<double>& params) {
  params.remove_if([](double p) { return !std::isfinite(p); });
}

}  // namespace

namespace {

bool IsPreferred(const std::vector<double>* preferred, double param) {
  return preferred != nullptr && std::binary_search(preferred->begin(), preferred->end(), param);
}

}  // namespace

namespace {

typedef boost::container::small_vector<double, 8> ParamArray;

// The thinning of PrepareSplitParams on sorted finite parameters, into
// `kept`: of two parameters closer than the tolerance the later goes, except
// that a preferred one displaces a kept one before it that is neither
// preferred nor the first, and that the last always stays, displacing the
// one before it unless that is the first.
template <class Sorted>
void ThinSplitParams(const Sorted& sorted, double paramTol, const std::vector<double>* preferred, ParamArray& kept) {
  kept.clear();
  for (auto cur = sorted.begin(); cur != sorted.end(); ++cur) {
    if (kept.empty() || *cur - kept.back() >= paramTol) {
      kept.push_back(*cur);
    } else if (std::next(cur) != sorted.end()) {
      if (kept.size() > 1 && IsPreferred(preferred, *cur) && !IsPreferred(preferred, kept.back())) kept.back() = *cur;
    } else if (kept.size() > 1) {
      kept.back() = *cur;
    } else {
      kept.push_back(*cur);
    }
  }
}

}  // namespace

namespace {

// Steps of the search for the nearest point of a spline, and halvings of a
// step that does not come nearer.
constexpr int kMaxNearestSteps = 24;
constexpr int kMaxStepHalvings = 8;

// The spline parameters at an element's own parameters `cuts` (ascending):
// at its bounds the span's ends; inside, the parameter of the spline's point
// nearest the element's point there, searched from as far along the span as
// the cut lies along the element and kept between the previous cut's and the
// span's end, so that the pieces' spans follow one another without overlap.
template <class Params>
void SpanParamsAt(const CKvlElement& element, const SplineSpan& span, const Params& cuts, ParamArray& out) {
  const AcGeInterval interval = element.GetInterval();
  const double lower = interval.lowerBound(), upper = interval.upperBound();
  out.clear();
  double previous = span.from, previousCut = lower;
  for (double cut : cuts) {
    double t = span.to;
    if (!out.empty() && cut == previousCut) {
      t = out.back();
    } else if (!(cut > lower)) {
      t = span.from;
    } else if (cut < upper) {
      t = span.ParamNear(element.GetPointAtParam(cut), (cut - lower) / (upper - lower), previous, span.to);
    }
    out.push_back(t);
    previous = t;
    previousCut = cut;
  }
}

}  // namespace

double SplineSpan::ParamNear(const AcGePoint2d& point, double share, double lo, double hi) const {
  // An element holds a span only with its curve.
  return NearestCurveParam(*curve, point, from + (to - from) * share, lo, hi);
}

double NearestCurveParam(const AcGeCurve2d& curve, const AcGePoint2d& point, double guess, double lo, double hi) {
  if (lo > hi) std::swap(lo, hi);
  double t = guess;
  if (!(t >= lo)) t = lo;
  if (!(t <= hi)) t = hi;
  auto distance = [&curve, &point](double u) { return (curve.evalPoint(u) - point).lengthSqrd(); };
  double best = distance(t);
  AcGeVector2dArray derivs;
  // Newton's steps on the distance's derivative, the second derivative
  // dropped where it would not make the step go downhill, each step halved
  // until it comes nearer.
  for (int step = 0; step < kMaxNearestSteps && std::isfinite(best); ++step) {
    const AcGeVector2d r = curve.evalPoint(t, 2, derivs) - point;
    if (derivs.length() < 2) break;
    const double slope = r.dotProduct(derivs[0]);
    double curvature = derivs[0].dotProduct(derivs[0]) + r.dotProduct(derivs[1]);
    if (!(curvature > 0.0)) curvature = derivs[0].dotProduct(derivs[0]);
    if (!(curvature > 0.0) || slope == 0.0) break;
    double move = -slope / curvature;
    bool nearer = false;
    for (int halving = 0; halving < kMaxStepHalvings && !nearer; ++halving, move *= 0.5) {
      const double next = std::min(hi, std::max(lo, t + move));
      if (next == t) break;
      const double d = distance(next);
      if (d < best) {
        t = next;
        best = d;
        nearer = true;
      }
    }
    if (!nearer) break;
  }
  return t;
}

int CKvlElement::PrepareSplitParams(std::list<double>& params, const AcGeCurve2d*, double paramTol,
                                    const std::vector<double>* preferred) {
  DropNonFinite(params);
  if (params.empty()) return kStatusFailed;
  params.sort();
  if (!std::isfinite(paramTol)) paramTol = 0.0;
  ParamArray kept;
  ThinSplitParams(params, paramTol, preferred, kept);
  params.assign(kept.begin(), kept.end());
  return kStatusOk;
}

int CKvlElement::PrepareSplitParamsByLength(std::list<double>& params, const AcGeCurve2d* curve,
                                            double lengthTol, const std::vector<double>* preferred) {
  DropNonFinite(params);
  if (params.empty()) return kStatusFailed;
  params.sort();
  if (!curve) return kStatusOk;
  AcGeInterval interval(1e-12);
  curve->getInterval(interval);
  const double length = curve->length(interval.lowerBound(), interval.upperBound(), g_ElementTol.equalPoint());
  double tol = interval.length() / length * lengthTol;
  if (!std::isfinite(tol)) tol = length > 0.0 ? 0.0 : interval.length();
  auto prev = params.begin();
  for (auto cur = std::next(prev); cur != params.end();) {
    if (!(*cur - *prev < tol)) {
      prev = cur++;
    } else if (IsPreferred(preferred, *cur) && !IsPreferred(preferred, *prev)) {
      params.erase(prev);
      prev = cur++;
    } else {
      cur = params.erase(cur);
    }
  }
  // On a closed curve the last parameter and the first are neighbours
  // across the seam; the piece between them must not be shorter than the
  // others may be.
  if (params.size() > 1 && curve->isClosed(g_ClosedTol) &&
      params.front() + interval.length() - params.back() < tol) {
    if (IsPreferred(preferred, params.back()) && !IsPreferred(preferred, params.front())) {
      params.pop_front();
    } else {
      params.pop_back();
    }
  }
  return kStatusOk;
}

int CKvlElement::SplitAtParams(std::list<double>& params, CKvlElementList& out,
                               const std::vector<double>* preferred) const {
  if (params.empty()) return kStatusFailed;
  if (!m_pCurve) return kStatusFailed;
  if (IsClosed() && params.size() < 2) return kStatusFailed;
  const AcGeInterval interval = GetInterval();
  const double lower = interval.lowerBound(), upper = interval.upperBound();

  if (m_Type == kLineElement) {
    params.push_front(lower);
    params.push_back(upper);
    DropNonFinite(params);
    params.sort();
    SplitLine(params, out, preferred);
    params.clear();
    return kStatusOk;
  }

  if (m_Type == kCircleElement) {
    PrepareSplitParamsByLength(params, m_pCurve, m_SubFuzz, preferred);
    if (params.size() < 2) return kStatusFailed;
    const AcGePoint2d centre = GetCenter();
    for (auto a = params.begin(); a != params.end(); ++a) {
      const bool seam = std::next(a) == params.end();
      const double A = *a, B = seam ? params.front() : *std::next(a);
      const AcGePoint2d pa = GetPointAtParam(A), pb = GetPointAtParam(B);
      if (ArcSagitta(centre, pa, pb) <= m_SubFuzz) {
        AppendElement(out, std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{pa, pb}));
        continue;
      }
      double mid = (A + B) * 0.5;
      if (!(A < B)) {
        mid = (A + B + (upper - lower)) * 0.5;
        if (mid > upper) mid = mid - upper + lower;
      }
      AppendElement(out, std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{pa, GetPointAtParam(mid), pb}));
    }
    params.clear();
    return kStatusOk;
  }

  // Arcs, splines and elliptical arcs: the interior parameters only.
  params.push_front(lower);
  params.push_back(upper);
  PrepareSplitParams(params, m_pCurve, m_ParamTol, preferred);
  params.pop_front();
  if (!params.empty()) params.pop_back();

  if (!m_Source.empty()) {
    std::list<AcRxObject*> pieces;
    // The database pieces are the split's own until each has become an
    // element; whatever is left of them goes on every way out.
    struct PieceOwner {
      std::list<AcRxObject*>& pieces;
      ~PieceOwner() {
        for (AcRxObject* piece : pieces) delete piece;
      }
    } owner{pieces};
    if (SplitSourceCurve(GetSourceCurve(), params, pieces) != kStatusOk) {
      params.clear();
      return kStatusFailed;
    }
    while (!pieces.empty()) {
      RunCurveList holder(1, pieces.front());
      std::unique_ptr<CKvlElement> element = std::make_unique<CKvlElement>(holder.begin());
      element->ReleaseSource();
      delete pieces.front();
      pieces.pop_front();
      AppendElement(out, std::move(element));
    }
    params.clear();
    return kStatusOk;
  }

  std::vector<std::unique_ptr<AcGeCurve2d>> pieces;
  if (SplitGeCurve(m_pCurve, params, pieces) != kStatusOk) {
    params.clear();
    return kStatusFailed;
  }
  // The pieces of an arc that stands for a spline stand for the pieces of
  // its span between their bounds.
  ParamArray bounds, spanParams;
  if (m_pSplineSpan) {
    for (const std::unique_ptr<AcGeCurve2d>& piece : pieces) {
      AcGeInterval range(1e-12);
      piece->getInterval(range);
      bounds.push_back(range.lowerBound());
      bounds.push_back(range.upperBound());
    }
    SpanParamsAt(*this, *m_pSplineSpan, bounds, spanParams);
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    std::unique_ptr<CKvlElement> element = MakeCurveElement(std::move(pieces[k]), m_Type);
    if (m_pSplineSpan) element->SetSplineSpan(m_pSplineSpan->curve, spanParams[2 * k], spanParams[2 * k + 1]);
    AppendElement(out, std::move(element));
  }
  params.clear();
  return kStatusOk;
}

template <class Params>
int CKvlElement::SplitLine(Params& params, CKvlElementList& out, const std::vector<double>* preferred) const {
  double paramTol = m_ParamTol;
  if (!std::isfinite(paramTol)) paramTol = 0.0;
  ParamArray kept;
  ThinSplitParams(params, paramTol, preferred, kept);
  ParamArray spanParams;
  if (m_pSplineSpan) SpanParamsAt(*this, *m_pSplineSpan, kept, spanParams);
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    auto piece = std::make_unique<CKvlElement>(GetPointAtParam(kept[k]), GetPointAtParam(kept[k + 1]));
    if (m_pSplineSpan) piece->SetSplineSpan(m_pSplineSpan->curve, spanParams[k], spanParams[k + 1]);
    AppendElement(out, std::move(piece));
  }
  return kStatusOk;
}

int CKvlElement::SplitAtCollectedParams(CKvlElementList& out, const std::vector<double>* preferred) {
  if (!m_pCurve || SplitParams().empty()) return kStatusFailed;
  if (m_Type == kLineElement && !IsClosed()) {
    // The set is sorted and its values are finite: the line's pieces come
    // straight from it, between the bounds.
    const AcGeInterval interval = GetInterval();
    ParamArray params;
    params.push_back(interval.lowerBound());
    params.insert(params.end(), SplitParams().begin(), SplitParams().end());
    params.push_back(interval.upperBound());
    ClearSplitParams();
    if (!std::is_sorted(params.begin(), params.end())) std::sort(params.begin(), params.end());
    return SplitLine(params, out, preferred);
  }
  std::list<double> params(SplitParams().begin(), SplitParams().end());
  ClearSplitParams();
  return SplitAtParams(params, out, preferred);
}

int SplitGeCurve(const AcGeCurve2d* curve, std::list<double>& params,
                 std::vector<std::unique_ptr<AcGeCurve2d>>& out) {
  if (!curve || params.empty()) return kStatusFailed;
  AcGeInterval bounds(1e-12);
  curve->getInterval(bounds);
  if (params.front() == bounds.lowerBound()) params.pop_front();
  if (params.empty()) return kStatusFailed;
  if (params.back() == bounds.upperBound()) params.pop_back();
  if (params.empty()) return kStatusFailed;

  std::vector<std::unique_ptr<AcGeCurve2d>> pieces;
  // The curve that goes on being split: the caller's at first, then the
  // second piece of the last split that had two.
  const AcGeCurve2d* current = curve;
  std::unique_ptr<AcGeCurve2d> rest;
  // The second piece of the last split when it is not `rest` (its first
  // piece was missing), and whether the last split's second piece is `rest`.
  std::unique_ptr<AcGeCurve2d> spare;
  bool lastIsRest = false;
  for (double p : params) {
    AcGeInterval interval(1e-12);
    current->getInterval(interval);
    if (!interval.contains(p)) continue;
    AcGeCurve2d* firstPiece = nullptr;
    AcGeCurve2d* secondPiece = nullptr;
    current->getSplitCurves(p, firstPiece, secondPiece);
    std::unique_ptr<AcGeCurve2d> first(firstPiece), second(secondPiece);
    spare.reset();
    lastIsRest = false;
    if (!first) {
      spare = std::move(second);
      continue;
    }
    pieces.push_back(std::move(first));
    if (second) {
      rest = std::move(second);
      current = rest.get();
      lastIsRest = true;
    } else {
      EngineWarning(L"Error 33-458");
    }
  }
  if (lastIsRest) {
    pieces.push_back(std::move(rest));
  } else if (spare) {
    pieces.push_back(std::move(spare));
  }
  if (pieces.empty()) return kStatusFailed;
  out.reserve(out.size() + pieces.size());
  for (std::unique_ptr<AcGeCurve2d>& piece : pieces) out.push_back(std::move(piece));
  return kStatusOk;
}
