#include "engine/LoopMerge.h"

#include <map>
#include <memory>

#include "engine/CleanupStages.h"
#include "engine/EngineFaults.h"
#include "engine/LoopIslands.h"
#include "engine/LoopPasses.h"
#include "engine/NodeGraph.h"

namespace {

// The warning of a group that could not be traced.
const wchar_t* const kGroupFaultCode = L"Internal Error #641";

// Loops below this net area are dropped from a merge's result, as the
// processing driver drops them.
constexpr double kSmallMergedLoopArea = 1e-5;

bool IsCancel(const kvl_exception& e) { return KvlErrorCode(e) == CancelledByUser; }

// The element lists of the groups, destroyed with their elements whichever
// way the merge is left.
class OwnedGroupLists {
 public:
  explicit OwnedGroupLists(std::deque<CKvlElementList>& lists) : m_Lists(&lists) {}
  ~OwnedGroupLists() {
    if (!m_Lists) return;
    for (CKvlElementList& list : *m_Lists) DeleteElements(list);
    m_Lists->clear();
  }
  OwnedGroupLists(const OwnedGroupLists&) = delete;
  OwnedGroupLists& operator=(const OwnedGroupLists&) = delete;
  // The lists are the caller's from now on.
  void Release() { m_Lists = nullptr; }

 private:
  std::deque<CKvlElementList>* m_Lists;
};

// The elements of a traced edge sequence, when it has two or more edges.
void AppendEdgeElements(const CKvlClosedLoop& loop, CKvlElementList& out) {
  if (loop.m_Edges.size() < 2) return;
  for (const auto& entry : loop.m_Edges.left)
    if (entry.second.HasElement()) out.push_back(*entry.second.m_Element);
}

// The elements of the loop's own outline: its source element, or its edges.
void AppendOutlineElements(const CKvlClosedLoop& loop, CKvlElementList& out) {
  if (loop.m_pSourceElement)
    out.push_back(loop.m_pSourceElement);
  else
    AppendEdgeElements(loop, out);
}

// The outlines of the loop's islands; an edge between two touching islands
// cancels.
void AppendIslandElements(const CKvlClosedLoop& loop, CKvlElementList& out) {
  CKvlElementList islands;
  for (const CKvlClosedLoopList::iterator& island : loop.m_Islands) AppendOutlineElements(*island, islands);
  RemoveSharedElements(islands);
  out.splice(out.end(), islands);
}

void AppendBoundaryElements(const CKvlClosedLoop& loop, CKvlElementList& out) {
  AppendOutlineElements(loop, out);
  AppendIslandElements(loop, out);
}

// Appends the copies a group is traced from: two new half arcs for a
// circle, a copy with the same id for every other element.
void AppendCopies(const CKvlElementList& originals, CKvlElementList& copies) {
  for (CKvlElement* element : originals) {
    if (element->m_Type == kCircleElement) {
      SplitIntoHalfArcs(element, copies);
    } else {
      std::unique_ptr<CKvlElement> copy(new CKvlElement(*element));
      copy->m_Id = element->m_Id;
      AppendElement(copies, std::move(copy));
    }
  }
}

void KeepMembers(LoopIteratorDeque& input, const LoopSerialSet& serials) {
  LoopIteratorDeque kept;
  for (const CKvlClosedLoopList::iterator& loop : input)
    if (serials.count(loop->m_Serial)) kept.push_back(loop);
  input.swap(kept);
}

// One group's loops: the faces of its open elements and the loops of its
// closed ones, small ones dropped, islands assigned among them.
void TraceGroup(CKvlElementList& group, CKvlClosedLoopList& loops) {
  CKvlElementList closed;
  MoveClosedElements(group, closed);
  for (CKvlElement* element : closed) loops.emplace_back(element);
  group.splice(group.end(), closed);

  CKvlNodeGraph graph;
  BuildNodeGraph(group, graph);
  TraceFaces(graph, loops);
  if (loops.empty()) return;
  RemoveSmallLoops(loops, &kSmallMergedLoopArea);
  AssignIslands(loops);
  if (SettingsInForce().m_IslandDetection > 0)
    for (CKvlClosedLoop& loop : loops) loop.BuildIslandOutlines();
}

}  // namespace

int RemoveSharedElements(CKvlElementList& list) {
  if (list.size() < 2) return kStatusOk;
  SortElementsById(list);
  auto it = list.begin();
  while (it != list.end()) {
    auto end = std::next(it);
    while (end != list.end() && (*end)->m_Id == (*it)->m_Id) ++end;
    if (std::next(it) != end)
      it = list.erase(it, end);
    else
      it = end;
  }
  return kStatusOk;
}

namespace {

// Forms the groups: one element list per group (the copies to trace), in
// group order, and, when `members` is given, each group's serials. Reduces
// `input` to the members of the groups, keeping their order; with no group
// the input stays as it is and `groups` empty. Returns 100. Throws 755 on
// cancel with `groups` emptied and its elements destroyed.
int GroupLoopsForMerge(LoopIteratorDeque& input, std::deque<CKvlElementList>& groups,
                       std::deque<LoopSerialSet>* members) {
  groups.clear();
  if (members) members->clear();
  std::multimap<int, int> owners;
  boost::container::map<int, LoopSerialSet> links;
  std::map<int, CKvlClosedLoopList::iterator> loopOfSerial;

  // Owners: which loop has which element on its boundary.
  try {
    for (const CKvlClosedLoopList::iterator& loop : input) {
      loopOfSerial.emplace(loop->m_Serial, loop);
      CKvlElementList boundary;
      AppendBoundaryElements(*loop, boundary);
      for (CKvlElement* element : boundary) owners.emplace(element->m_Id, loop->m_Serial);
      PollCancel();
    }
  } catch (const kvl_exception& e) {
    if (IsCancel(e)) throw;
  }

  // Links: loops that own the same element.
  try {
    auto run = owners.begin();
    while (run != owners.end()) {
      const int b = run->second;
      auto later = std::next(run);
      while (later != owners.end() && later->first == run->first) {
        const int a = later->second;
        if (a != b) {
          links[b].insert(a);
          links[a].insert(b);
        }
        later = owners.erase(later);
      }
      run = later;
      PollCancel();
    }
  } catch (const kvl_exception& e) {
    if (IsCancel(e)) throw;
  }

  // Groups: the connected sets of linked loops, the one with the smallest
  // serial first.
  std::deque<LoopSerialSet> found;
  while (!links.empty()) {
    auto first = links.begin();
    std::deque<int> queue(first->second.begin(), first->second.end());
    links.erase(first);
    found.emplace_back();
    while (!queue.empty()) {
      const int x = queue.front();
      auto entry = links.find(x);
      if (entry != links.end()) {
        queue.insert(queue.end(), entry->second.begin(), entry->second.end());
        links.erase(entry);
      }
      found.back().insert(x);
      queue.pop_front();
    }
  }
  if (found.empty()) return kStatusOk;

  // The copies of each group's remaining elements. A fault ends the grouping
  // with the groups made so far; the loops of the others are not merged.
  OwnedGroupLists owned(groups);
  LoopSerialSet merged;
  try {
    for (const LoopSerialSet& group : found) {
      CKvlElementList originals;  // the run's elements, not owned here
      for (int serial : group) AppendBoundaryElements(*loopOfSerial.at(serial), originals);
      RemoveSharedElements(originals);
      groups.emplace_back();
      AppendCopies(originals, groups.back());
      merged.insert(group.begin(), group.end());
      if (members) members->push_back(group);
    }
  } catch (const kvl_exception& e) {
    if (IsCancel(e)) {
      if (members) members->clear();
      throw;
    }
  }
  owned.Release();
  KeepMembers(input, merged);
  return kStatusOk;
}

}  // namespace

int MergeLoops(LoopIteratorDeque& input, CKvlElementList& outElements, CKvlClosedLoopList& outLoops) {
  std::deque<CKvlElementList> groups;
  std::deque<LoopSerialSet> members;
  GroupLoopsForMerge(input, groups, &members);
  if (groups.empty()) return kStatusFailed;
  OwnedGroupLists owned(groups);

  // What the merge made, handed over only at the end, so that a cancel
  // leaves the outputs as they were. The loops go before their elements.
  OwnedElementList elements;
  CKvlClosedLoopList loops;
  struct LoopsFirst {
    CKvlClosedLoopList& loops;
    ~LoopsFirst() { loops.clear(); }
  } loopsFirst{loops};

  LoopSerialSet merged;
  for (size_t i = 0; i < groups.size(); ++i) {
    CKvlClosedLoopList groupLoops;
    try {
      TraceGroup(groups[i], groupLoops);
      PollCancel();
    } catch (const kvl_exception& e) {
      groupLoops.clear();
      if (IsCancel(e)) throw;
      // The group is left out: its loops stay as they are.
      TraceDebug("\nA group of the merge could not be traced (code %d)", KvlErrorCode(e));
      EngineWarning(kGroupFaultCode);
      DeleteElements(groups[i]);
      continue;
    }
    if (groupLoops.empty()) {
      DeleteElements(groups[i]);
    } else {
      merged.insert(members[i].begin(), members[i].end());
      loops.splice(loops.end(), groupLoops);
      elements->splice(elements->end(), groups[i]);
    }
  }

  KeepMembers(input, merged);
  if (loops.empty()) return kStatusFailed;
  outLoops.splice(outLoops.end(), loops);
  outElements.splice(outElements.end(), *elements);
  return kStatusOk;
}
