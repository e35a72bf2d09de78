// The length tolerances of one processing run, derived from the lengths of
// the selected curves, and the geometry tolerances of element queries.
#pragma once

#include <arx/ge_tol.h>
#include <arx/rx.h>

#include <deque>
#include <list>
#include <vector>

class SettingsRecord;

// The run's list of database curves (projected onto the working plane);
// elements made from a curve keep its position as their source link.
typedef std::list<AcRxObject*> RunCurveList;

// Set by SetupTolerances at the start of every run, on the processing
// thread, and only read elsewhere (the processing and merge threads, the
// stage on the main thread); zero before the first run, the last run's
// values between runs. Every value
// that SetupTolerances leaves is finite and greater than zero.
extern double m_ElementalFuzz;     // coincidence of points, parameter tolerances
extern double m_AbsoluteFuzz;      // the tolerance the curve lengths give
extern double m_MainFuzz;          // the main tolerance of the run
extern double m_SubFuzz;           // m_MainFuzz / 10: flatness, point elements
extern double m_DivCurveLength;    // sampling step along curves
extern double m_DivPolygonLength;  // step of the polygons of curved loop edges
extern double m_PointGridMargin;   // margin around every point grid

// Points and vectors within m_ElementalFuzz: on-curve parameters, box tests
// and lengths of element curves. Holds the host's tolerance until a run sets
// it; written with the values above.
extern AcGeTol g_ElementTol;
// The closed test of element curves (1e-8 for points and vectors): set when
// the module loads, never written after.
extern AcGeTol g_ClosedTol;

// The length statistics a run hands back: the longest and the average
// typical curve length. Left as the caller filled it when no curve length is
// usable.
struct ToleranceInfo {
  double m_MaxLength = 0.0;
  double m_AverageLength = 0.0;
};

// Tolerance modes of the settings record.

// The length of one database curve; 0.0 for a null object, an object that
// is no curve, or a length query that fails.
double CurveLength(AcRxObject* object);

// {MinLen, AvrLen, MaxLen} of the curves' usable lengths; 700 (and three
// zeros) when no length is usable.
int CollectCurveLengths(const RunCurveList& curves, const SettingsRecord* settings,
                        std::vector<double>& statistics);
// The statistics of a set of lengths (every one finite and above zero);
// custom mode first drops the lengths not above m_ElementalFuzz. The lengths
// are sorted in place.
int LengthStatistics(std::deque<double>& lengths, bool customMode,
                     std::vector<double>& statistics);

// The derivation alone, from statistics ({MinLen, AvrLen, MaxLen}) or
// without them (null).
int DeriveTolerances(ToleranceInfo& info, const std::vector<double>* statistics,
                     const SettingsRecord* settings);
