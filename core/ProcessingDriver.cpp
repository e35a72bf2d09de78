#include "ProcessingDriver.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "AppContext.h"
#include "CleanupStages.h"
#include "ElementGrouping.h"
#include "ElementPoints.h"
#include "EngineFaults.h"
#include "GapBridging.h"
#include "LoopIslands.h"
#include "LoopPasses.h"
#include "MessageBoxes.h"
#include "NodeGraph.h"
#include "Settings.h"
#include "WorkingPlane.h"

const wchar_t* const kEngineFaultCode = L"Internal Error #757";
const wchar_t* const kOutOfMemoryCode = L"Internal Error #758";
const wchar_t* const kUnexpectedFaultCode = L"Internal Error #759";

namespace {

// Regions below this net area cannot be measured reliably and are dropped.
const double kSmallLoopArea = 1e-5;
// The point and vector tolerance of the closed test of element curves.
const double kClosedTolerance = 1e-8;
// The spline mode that keeps each spline as one NURBS element.
constexpr int kAcceleratedSplineMode = 1;
// The part of m_MainFuzz within which a sampled spline point on the chord of
// its neighbours is dropped.
const double kSplineThinningFactor = 0.7;

const SettingsRecord& CurrentSettings() {
  static const SettingsRecord defaults;
  return g_pSettings ? *g_pSettings : defaults;
}

bool IsCancel(const kvl_exception& e) { return KvlErrorCode(e) == CancelledByUser; }
bool IsEngineFault(const kvl_exception& e) { return KvlErrorCode(e) == KvlInternalEngineError; }

// Elements on their way between lists of the run: what the local list still
// holds when its scope is left, however it is left, goes back to the run's
// list, so that nothing worked on is lost with the local.
class ReturnToRun {
 public:
  explicit ReturnToRun(CKvlElementList& target) : m_Target(target) {}
  ~ReturnToRun() { m_Target.splice(m_Target.end(), m_List); }
  ReturnToRun(const ReturnToRun&) = delete;
  ReturnToRun& operator=(const ReturnToRun&) = delete;
  CKvlElementList& operator*() { return m_List; }

 private:
  CKvlElementList& m_Target;
  CKvlElementList m_List;
};

// Replaces every spline that crosses itself by its pieces, which keep the
// spline's source entity. The entries are replaced after the walk, so the
// walk meets neither a removed entry nor a piece.
void SplitSelfIntersectingSplines(CDivData& run) {
  auto& bySource = run.m_Curves.get<BySourceId>();
  std::vector<decltype(bySource.begin())> marked;
  std::vector<std::pair<AcDbObjectId, std::unique_ptr<AcDbEntity>>> noted;
  for (auto it = bySource.begin(); it != bySource.end(); ++it) {
    if (!it->m_Curve || !it->m_Curve->isKindOf(AcDbSpline::desc())) continue;
    std::list<AcRxObject*> pieces;
    SplitSelfIntersectingSpline(it->m_Curve, pieces);
    std::vector<std::unique_ptr<AcRxObject>> owned;
    owned.reserve(pieces.size());
    for (AcRxObject* piece : pieces) owned.emplace_back(piece);
    if (owned.empty()) continue;
    marked.push_back(it);
    for (std::unique_ptr<AcRxObject>& piece : owned) {
      if (AcDbCurve* curve = AcDbCurve::cast(piece.get())) {
        noted.emplace_back(it->m_SourceId, std::unique_ptr<AcDbEntity>(curve));
        piece.release();
      }
    }
  }
  for (auto it : marked) {
    delete it->m_Curve;
    bySource.erase(it);
  }
  for (auto& entry : noted) {
    if (run.m_Curves.insert(CollectedCurve{entry.first, entry.second.get()}).second) entry.second.release();
  }
}

// The conversion and the stages of every group. The elements of a group are
// worked in local lists; whatever those hold when the work ends early goes
// back to the run's lists.
void RunGroupStages(CDivData& run) {
  ConvertCurvesToElements(run.m_RunCurveList, run.m_OpenElements);
  {
    std::list<LoopPolygon> groupBoxes;
    GroupElements(run.m_OpenElements, run.m_ElementGroups, groupBoxes);
  }
  ReturnToRun collected(run.m_OpenElements);
  for (const ElementGroup& group : run.m_ElementGroups) {
    ReturnToRun work(run.m_OpenElements);
    ReturnToRun closed(run.m_ClosedElements);
    for (const CKvlElementList::iterator& position : group)
      (*work).splice((*work).end(), run.m_OpenElements, position);
    RunCleanupStages(*work);
    MoveClosedElements(*work, *closed);
    RemoveDuplicateClosedElements(*closed);
    SplitNearlyClosedElements(*work);
    BridgeGaps(*work);
    run.m_ClosedElements.splice(run.m_ClosedElements.end(), *closed);
    (*collected).splice((*collected).end(), *work);
  }
  run.m_ElementGroups.clear();
}

// Closed arcs become circles, and every circle becomes two half arcs of the
// open elements, so that circles reach the node graph like any other curve.
void SplitCircles(CDivData& run) {
  for (auto it = run.m_OpenElements.begin(); it != run.m_OpenElements.end();) {
    auto next = std::next(it);
    if ((*it)->m_Type == kArcElement && (*it)->IsClosed()) {
      ArcToCircleElement(*it);
      run.m_ClosedElements.splice(run.m_ClosedElements.end(), run.m_OpenElements, it);
    }
    it = next;
  }
  for (CKvlElement* element : run.m_ClosedElements)
    if (element->m_Type == kArcElement && element->IsClosed()) ArcToCircleElement(element);
  OwnedElementList circles;
  MoveElementsOfType(run.m_ClosedElements, kCircleElement, *circles);
  for (CKvlElement* circle : *circles) SplitIntoHalfArcs(circle, run.m_OpenElements);
}

// The elements stop asking the database curves, so the run's copies of the
// curves are freed here rather than at the end of the run.
void ReleaseSources(CDivData& run) {
  for (CKvlElement* element : run.m_OpenElements) element->ReleaseSource();
  for (CKvlElement* element : run.m_ClosedElements) element->ReleaseSource();
  run.m_RunCurveList.clear();
  run.ClearCollectedCurves();
}

// The graph's live nodes under new ids 0, 1, 2 ... in the same order, so
// that none of the slots of the nodes the build pruned away is kept (or
// copied for the outline pass). The tracer goes by the order of the ids and
// by the records, never by an id's value, so it traces the same loops here.
CKvlNodeGraph CompactGraph(const CKvlNodeGraph& graph) {
  std::vector<int> ids;
  ids.reserve(graph.size());
  for (const auto& node : graph) ids.push_back(node.first);
  std::vector<int> newIds(ids.empty() ? 0 : static_cast<std::size_t>(ids.back()) + 1, -1);
  for (std::size_t k = 0; k < ids.size(); ++k) newIds[static_cast<std::size_t>(ids[k])] = static_cast<int>(k);
  auto renamed = [&newIds](int id) {
    return id >= 0 && static_cast<std::size_t>(id) < newIds.size() ? newIds[static_cast<std::size_t>(id)] : -1;
  };
  CKvlNodeGraph compact;
  compact.Reset(static_cast<int>(ids.size()));
  std::vector<CKvlBoundaryNode> records;
  int k = 0;
  for (const auto& node : graph) {
    records.assign(node.second.begin(), node.second.end());
    for (CKvlBoundaryNode& record : records) {
      record.m_Payload = NodePosition(k);
      record.m_FarNodeId = renamed(record.m_FarNodeId);
    }
    compact.at(k).insert(boost::container::ordered_unique_range, records.begin(), records.end());
    ++k;
  }
  return compact;
}

// Pass 1 on its graph: the outer outlines, each part inside an outline
// already found dropped as a whole.
void TraceOutlines(CDivData& run, CKvlNodeGraph& graph) {
  OutlineIndex outlines;
  LoopBimap bimap;
  while (!graph.empty()) {
    if (TraceNextOutline(graph, bimap)) {
      run.m_OutlineLoops.emplace_back(bimap);
      if (run.m_OutlineLoops.back().m_RawArea < 0.0)
        run.m_OutlineLoops.pop_back();
      else
        outlines.Insert(run.m_OutlineLoops.back());
    }
    bimap.clear();
    PruneComponentsInsideLoops(graph, outlines);
    PollCancel();
  }
}

// The outlines that no other loop covers, among the outlines and copies of
// the loops made from closed elements.
void SelectOutlines(CDivData& run) {
  if (run.m_Loops.empty()) return;
  CKvlClosedLoopList candidates;
  for (const CKvlClosedLoop& loop : run.m_Loops) candidates.emplace_back(loop);
  candidates.splice(candidates.end(), run.m_OutlineLoops);
  LoopIteratorDeque kept;
  SelectOuterLoops(candidates, kept);
  for (const CKvlClosedLoopList::iterator& loop : kept)
    run.m_OutlineLoops.splice(run.m_OutlineLoops.end(), candidates, loop);
}

// Tiny loops go, islands are settled (or, with island detection off, every
// loop that lies inside another goes), and no region stays whose measures
// are impossible.
void FilterLoops(CDivData& run) {
  if (run.m_Loops.empty()) return;
  RemoveSmallLoops(run.m_Loops, &kSmallLoopArea);
  AssignIslands(run.m_Loops);
  if (CurrentSettings().m_IslandDetection > 0) {
    for (CKvlClosedLoop& loop : run.m_Loops) loop.BuildIslandOutlines();
    RemoveUnmeasurableLoops(run.m_Loops, &kSmallLoopArea);
  } else {
    ClearIslands(run.m_Loops);
    run.m_Loops.remove_if([](const CKvlClosedLoop& loop) { return loop.m_IsIsland; });
    RemoveUnmeasurableLoops(run.m_Loops, &kSmallLoopArea);
  }
}

// The elements that no region and no outline is made of are read by nothing
// once the loops are final: they go, so that the interactive stage holds
// only what its regions need.
void DropUnusedElements(CDivData& run) {
  // The run's elements are marked by id, in one array over the ids' range.
  const std::initializer_list<CKvlElementList*> lists = {&run.m_OpenElements, &run.m_ClosedElements};
  std::int32_t low = 0, high = -1;
  for (CKvlElementList* elements : lists)
    for (const CKvlElement* element : *elements) {
      if (high < low) low = high = element->m_Id;
      low = std::min(low, element->m_Id);
      high = std::max(high, element->m_Id);
    }
  if (high < low) return;
  std::vector<char> used(static_cast<std::size_t>(static_cast<std::int64_t>(high) - low) + 1, 0);
  auto mark = [&used, low, high](const CKvlElement* element) {
    if (element->m_Id >= low && element->m_Id <= high) used[static_cast<std::size_t>(element->m_Id - low)] = 1;
  };
  for (const CKvlClosedLoopList* loops : {&run.m_Loops, &run.m_OutlineLoops})
    for (const CKvlClosedLoop& loop : *loops) {
      if (loop.m_pSourceElement) mark(loop.m_pSourceElement);
      for (const auto& edge : loop.m_Edges.left)
        if (edge.second.HasElement()) mark(*edge.second.m_Element);
    }
  for (CKvlElementList* elements : lists)
    for (auto it = elements->begin(); it != elements->end();) {
      if (used[static_cast<std::size_t>((*it)->m_Id - low)]) {
        ++it;
        continue;
      }
      delete *it;
      it = elements->erase(it);
    }
}

// What a run that ends early leaves: no regions, no elements, no curves.
void DiscardResults(CDivData& run) {
  run.m_Loops.clear();
  run.m_OutlineLoops.clear();
  run.m_ElementGroups.clear();
  DeleteElements(run.m_OpenElements);
  DeleteElements(run.m_ClosedElements);
  run.m_RunCurveList.clear();
  run.ClearCollectedCurves();
}

int RunSteps(CDivData& run) {
  SplitSelfIntersectingSplines(run);
  FilterCollectedCurves(run);
  AcGePlane plane;
  CurvePositionList work;
  if (!ChooseWorkingPlane(run, plane, work)) {
    run.ClearCollectedCurves();
    ShowAreaNotFound();
    return kStatusFailed;
  }
  run.m_RunCurveList.clear();
  ProjectCurvesToWorkingPlane(run, plane, work, run.m_RunCurveList);

  g_ClosedTol.setEqualPoint(kClosedTolerance);
  g_ClosedTol.setEqualVector(kClosedTolerance);
  if (SetupTolerances(run.m_ToleranceInfo, run.m_RunCurveList, &CurrentSettings()) != kStatusOk)
    ShowWarningBox(L"Critical FUZZ error.");

  try {
    RunGroupStages(run);
  } catch (const kvl_exception& e) {
    if (IsCancel(e) || IsEngineFault(e)) throw;
    // Any other code: the groups worked so far are back in the run's lists
    // and the run goes on with them.
    run.m_ElementGroups.clear();
  }
  SplitCircles(run);

  run.m_Loops.clear();
  for (CKvlElement* element : run.m_ClosedElements) run.m_Loops.emplace_back(element);
  ReleaseSources(run);

  try {
    CKvlNodeGraph faces;
    {
      CKvlNodeGraph built;
      BuildNodeGraph(run.m_OpenElements, built);
      faces = CompactGraph(built);
    }
    {
      // The outline pass takes its copy apart; what the copy still holds
      // goes before the face pass fills its loops.
      CKvlNodeGraph outlines;
      CopyNodeGraph(faces, outlines);
      TraceOutlines(run, outlines);
    }
    SelectOutlines(run);
    TraceFaces(faces, run.m_Loops);
    FilterLoops(run);
    DropUnusedElements(run);
    if (run.m_Loops.empty()) ShowAreaNotFound();
  } catch (const kvl_exception& e) {
    if (IsCancel(e) || IsEngineFault(e)) throw;
  }

  if (!run.m_Loops.empty()) g_ProcessState = 2;
  run.ClearCollectedCurves();
  return kStatusOk;
}

void EndWithFault(CDivData& run, const wchar_t* code) {
  DiscardResults(run);
  try {
    ShowWarningBox(code);
  } catch (...) {
    // Memory may be short still: the run has ended without regions either
    // way, and nothing may leave the processing thread.
  }
}

}  // namespace

int ConvertCurvesToElements(RunCurveList& curves, CKvlElementList& elements) {
  const bool sampleSplines = CurrentSettings().m_SplineMode != kAcceleratedSplineMode;
  for (auto it = curves.begin(); it != curves.end(); ++it) {
    AcRxObject* curve = *it;
    if (sampleSplines && curve && curve->isA() == AcDbSpline::desc()) {
      SplineToElements(curve, m_MainFuzz * kSplineThinningFactor, elements);
    } else {
      AppendElement(elements, std::unique_ptr<CKvlElement>(new CKvlElement(it)));
    }
  }
  return kStatusOk;
}

void ArcToCircleElement(CKvlElement* element) {
  if (!element || element->m_Type != kArcElement || !element->m_pCurve ||
      !element->m_pCurve->isKindOf(AcGe::kCircArc2d))
    return;
  const auto* arc = static_cast<const AcGeCircArc2d*>(element->m_pCurve);
  std::unique_ptr<AcGeCircArc2d> circle(new AcGeCircArc2d(arc->center(), arc->radius()));
  delete element->m_pCurve;
  element->m_pCurve = circle.release();
  element->m_Type = kCircleElement;
  element->ReleaseSource();
  element->RefreshEndPoints();
}

int RunProcessing(CDivData& run) {
  try {
    return RunSteps(run);
  } catch (const kvl_exception& e) {
    if (IsCancel(e)) {
      DiscardResults(run);
      EngineTrace("\nTHROW 2\n");
    } else {
      EndWithFault(run, kEngineFaultCode);
    }
  } catch (const std::bad_alloc&) {
    EndWithFault(run, kOutOfMemoryCode);
  } catch (...) {
    EndWithFault(run, kUnexpectedFaultCode);
  }
  return kStatusOk;
}
