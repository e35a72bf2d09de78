// The steps of a run, in the order of engine/Engine.h.
#include "engine/Engine.h"

#include <arx/db.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/CleanupStages.h"
#include "engine/ElementPoints.h"
#include "engine/EngineFaults.h"
#include "engine/GapBridging.h"
#include "engine/LoopIslands.h"
#include "engine/LoopPasses.h"
#include "engine/NodeGraph.h"
#include "engine/Workers.h"

namespace {

// Regions below this net area cannot be measured reliably and are dropped.
const double kSmallLoopArea = 1e-5;
// The part of m_MainFuzz within which a sampled spline point on the chord of
// its neighbours is dropped.
const double kSplineThinningFactor = 0.7;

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
void TraceOutlines(CKvlNodeGraph& graph, CKvlClosedLoopList& found) {
  OutlineIndex outlines;
  LoopBimap bimap;
  while (!graph.empty()) {
    if (TraceNextOutline(graph, bimap)) {
      found.emplace_back(bimap);
      if (found.back().m_RawArea < 0.0)
        found.pop_back();
      else
        outlines.Insert(found.back());
    }
    bimap.clear();
    PruneComponentsInsideLoops(graph, outlines);
    PollCancel();
  }
}

// The outlines that no other loop covers, among the outlines and copies of
// the loops made from closed elements.
void SelectOutlines(const CKvlClosedLoopList& loops, CKvlClosedLoopList& outlines) {
  if (loops.empty()) return;
  CKvlClosedLoopList candidates;
  for (const CKvlClosedLoop& loop : loops) candidates.emplace_back(loop);
  candidates.splice(candidates.end(), outlines);
  LoopIteratorDeque kept;
  SelectOuterLoops(candidates, kept);
  for (const CKvlClosedLoopList::iterator& loop : kept)
    outlines.splice(outlines.end(), candidates, loop);
}

// One group's share of the group stages: its elements, the closed ones the
// stages find, the ids its new elements were given (from the run's last id
// up, moved to their place once every group is done), what it warned of and
// how it failed.
struct GroupWork {
  CKvlElementList work;
  CKvlElementList closed;
  std::int32_t idsGiven = 0;
  EngineMessageLog messages;
  std::exception_ptr fault;
};

// The groups' lists go back to the run's lists in the order of the groups,
// when the group stages end however they end.
class ReturnGroupsToRun {
 public:
  ReturnGroupsToRun(std::vector<GroupWork>& work, CKvlElementList& open, CKvlElementList& closed)
      : m_Work(work), m_Open(open), m_Closed(closed) {}
  ~ReturnGroupsToRun() {
    for (GroupWork& group : m_Work) {
      m_Closed.splice(m_Closed.end(), group.closed);
      m_Open.splice(m_Open.end(), group.work);
    }
  }
  ReturnGroupsToRun(const ReturnGroupsToRun&) = delete;
  ReturnGroupsToRun& operator=(const ReturnGroupsToRun&) = delete;

 private:
  std::vector<GroupWork>& m_Work;
  CKvlElementList& m_Open;
  CKvlElementList& m_Closed;
};

// Runs one group through the stages on the calling thread; false when it
// failed (a cancel among them), its fault kept for the caller.
bool WorkGroup(GroupWork& group, std::int32_t last) {
  ScopedElementIds ids(last);
  CaptureEngineMessages messages(group.messages);
  try {
    RunCleanupStages(group.work);
    MoveClosedElements(group.work, group.closed);
    RemoveDuplicateClosedElements(group.closed);
    SplitNearlyClosedElements(group.work);
    BridgeGaps(group.work);
  } catch (...) {
    group.fault = std::current_exception();
  }
  group.idsGiven = ids.Given();
  return !group.fault;
}

// The groups' new elements were numbered from last + 1 each; one thread
// working the groups in order would have numbered each group's on from the
// ids the groups before it gave. The counter goes on from the last of them.
void MoveGivenIds(std::vector<GroupWork>& work, std::int32_t last) {
  std::int32_t given = 0;
  for (GroupWork& group : work) {
    if (given != 0)
      for (CKvlElementList* list : {&group.work, &group.closed})
        for (CKvlElement* element : *list)
          if (element->m_Id > last) element->m_Id += given;
    given += group.idsGiven;
  }
  boost::lock_guard<boost::mutex> lock(g_ElementIdMutex);
  g_ElementIdCounter = std::max(g_ElementIdCounter, last + given);
}

}  // namespace

int ConvertCurvesToElements(RunCurveList& curves, CKvlElementList& elements) {
  const bool sampleSplines = SettingsInForce().m_SplineMode != kAcceleratedSplineMode;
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

void RunGroupStages(CKvlElementList& open, CKvlElementList& closedElements, std::list<ElementGroup>& groups) {
  {
    std::list<LoopPolygon> groupBoxes;
    GroupElements(open, groups, groupBoxes);
  }
  // Each group is worked in lists of its own, apart from the others and on
  // whichever thread is free; whatever the lists hold when the work ends,
  // however it ends, goes back to the run's lists in the order of the groups.
  std::vector<GroupWork> work(groups.size());
  ReturnGroupsToRun returned(work, open, closedElements);
  std::size_t g = 0;
  for (const ElementGroup& group : groups) {
    for (const CKvlElementList::iterator& position : group)
      work[g].work.splice(work[g].work.end(), open, position);
    ++g;
  }
  groups.clear();

  std::int32_t last;
  {
    boost::lock_guard<boost::mutex> lock(g_ElementIdMutex);
    last = g_ElementIdCounter;
  }
  // The largest groups are taken first, so that no thread is left with a
  // large one at the end while the others wait.
  std::vector<std::size_t> order(work.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&work](std::size_t a, std::size_t b) { return work[a].work.size() > work[b].work.size(); });
  RunParts(work.size(), order.data(), [&work, last](std::size_t k) { return WorkGroup(work[k], last); });

  MoveGivenIds(work, last);
  for (GroupWork& group : work) group.messages.Replay();
  for (GroupWork& group : work)
    if (group.fault) std::rethrow_exception(group.fault);
}

void SplitCircles(CKvlElementList& open, CKvlElementList& closed) {
  for (auto it = open.begin(); it != open.end();) {
    auto next = std::next(it);
    if ((*it)->m_Type == kArcElement && (*it)->IsClosed()) {
      ArcToCircleElement(*it);
      closed.splice(closed.end(), open, it);
    }
    it = next;
  }
  for (CKvlElement* element : closed)
    if (element->m_Type == kArcElement && element->IsClosed()) ArcToCircleElement(element);
  OwnedElementList circles;
  MoveElementsOfType(closed, kCircleElement, *circles);
  for (CKvlElement* circle : *circles) SplitIntoHalfArcs(circle, open);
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

void AddClosedElementLoops(const CKvlElementList& closed, CKvlClosedLoopList& loops) {
  for (CKvlElement* element : closed) loops.emplace_back(element);
}

void ReleaseElementSources(CKvlElementList& open, CKvlElementList& closed) {
  for (CKvlElement* element : open) element->ReleaseSource();
  for (CKvlElement* element : closed) element->ReleaseSource();
}

void TraceRegions(CKvlElementList& open, CKvlClosedLoopList& loops, CKvlClosedLoopList& outlines) {
  CKvlNodeGraph faces;
  {
    CKvlNodeGraph built;
    BuildNodeGraph(open, built);
    faces = CompactGraph(built);
  }
  {
    // The outline pass takes its copy apart; what the copy still holds
    // goes before the face pass fills its loops.
    CKvlNodeGraph copy;
    CopyNodeGraph(faces, copy);
    TraceOutlines(copy, outlines);
  }
  SelectOutlines(loops, outlines);
  TraceFaces(faces, loops);
}

void FilterRegions(CKvlClosedLoopList& loops, bool islandDetection) {
  if (loops.empty()) return;
  RemoveSmallLoops(loops, &kSmallLoopArea);
  AssignIslands(loops);
  if (islandDetection) {
    for (CKvlClosedLoop& loop : loops) loop.BuildIslandOutlines();
    RemoveUnmeasurableLoops(loops, &kSmallLoopArea);
  } else {
    ClearIslands(loops);
    loops.remove_if([](const CKvlClosedLoop& loop) { return loop.m_IsIsland; });
    RemoveUnmeasurableLoops(loops, &kSmallLoopArea);
  }
}

// The elements that no region and no outline is made of are read by nothing
// once the loops are final: they go, so that the interactive stage holds
// only what its regions need.
void DropUnusedElements(CKvlElementList& open, CKvlElementList& closed, const CKvlClosedLoopList& loops,
                        const CKvlClosedLoopList& outlines) {
  // The run's elements are marked by id, in one array over the ids' range.
  const std::initializer_list<CKvlElementList*> lists = {&open, &closed};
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
  for (const CKvlClosedLoopList* loops : {&loops, &outlines})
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

