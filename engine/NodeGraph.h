// The planar node graph of a list of elements that meet only at their ends.
//
// Every cluster of element ends within m_ElementalFuzz of each other is one
// node; every element is one edge, stored twice, as a record at each of its
// two nodes that leads to the other. Dangling chains are pruned away, so that
// in a finished graph:
//   - every record R at node X has exactly one mirror at node R.m_FarNodeId:
//     the record with the same element, leading back to X, with the other
//     arrival end;
//   - no record leads back to its own node;
//   - every node holds at least two records;
//   - every record's payload names its own node.
//
// Directions. Each record carries the direction in which its edge leaves the
// node (m_Bearing) and its rank in the node's counter-clockwise order of
// those directions, worked out once when the graph is built; the loop tracer
// turns by them. The direction is the edge's tangent at its end, measured
// from the node's point (the seed end of its cluster) rather than from the
// element's own end, so that two edges whose ends lie a little apart in one
// node are seen in the order in which they really leave it; where tangents
// agree, the curvature tells which edge bends to which side. In numbers: the
// tangent angle, plus the angle under which the end's offset from the node's
// point appears a quarter of the element's length out, plus half the signed
// curvature times m_ElementalFuzz (the chord angle of the curve over that
// arc length). Edges in exactly the same direction are ordered by their
// chord from the node's point to a quarter along them, then by element id:
// ascending for records that run with their element and descending for
// those against it, so that two coinciding edges lie side by side the same
// way at both of their nodes.
#pragma once

#include "engine/BoundaryNode.h"
#include "engine/PointGrid.h"

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// Orders the records of one node by the id of their element, so that a node
// holds at most one record per element.
struct IterSetNodeComp {
  bool operator()(const CKvlBoundaryNode& a, const CKvlBoundaryNode& b) const {
    return a.m_ElementId < b.m_ElementId;
  }
};

// The records of one node, by element id, in one array that holds a few
// records without allocating.
typedef boost::container::flat_set<CKvlBoundaryNode, IterSetNodeComp,
                                   boost::container::small_vector<CKvlBoundaryNode, 4>>
    CKvlNodeRecords;

// The graph: node ids are dense (0 upward in the order clusters are found),
// so the nodes live in an array by id. It reads like an ordered map from id to
// records: iteration runs over the nodes that exist, in ascending id; erased
// nodes leave gaps.
class CKvlNodeGraph {
  template <bool Const>
  class Iterator;

 public:
  typedef std::pair<const int, CKvlNodeRecords> value_type;
  typedef Iterator<false> iterator;
  typedef Iterator<true> const_iterator;

  CKvlNodeGraph() = default;
  CKvlNodeGraph(const CKvlNodeGraph&) = default;
  CKvlNodeGraph(CKvlNodeGraph&&) noexcept = default;
  CKvlNodeGraph& operator=(const CKvlNodeGraph& other);
  CKvlNodeGraph& operator=(CKvlNodeGraph&& other) noexcept;
  void swap(CKvlNodeGraph& other) noexcept;

  bool empty() const { return m_Live == 0; }
  std::size_t size() const { return m_Live; }
  void clear();

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

  iterator find(int id);
  const_iterator find(int id) const;
  std::size_t count(int id) const { return Exists(id) ? 1 : 0; }
  // Throws std::out_of_range for an id without node.
  CKvlNodeRecords& at(int id);
  const CKvlNodeRecords& at(int id) const;

  // Erases the node (with its records); returns the next node.
  iterator erase(iterator node);
  std::size_t erase(int id);

  // Replaces the graph by the nodes 0 .. count - 1, each without records.
  void Reset(int count);

 private:
  struct Slot {
    explicit Slot(int id) : node(id, CKvlNodeRecords()) {}
    value_type node;
    bool live = true;
  };
  bool Exists(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < m_Slots.size() && m_Slots[id].live;
  }
  std::size_t FirstLive() const {
    while (m_First < m_Slots.size() && !m_Slots[m_First].live) ++m_First;
    return m_First;
  }
  [[noreturn]] static void ThrowNoNode();

  std::vector<Slot> m_Slots;
  std::size_t m_Live = 0;
  // No node exists below this index: the search for the first node resumes
  // here, so that a tracer that keeps erasing the first node pays once.
  mutable std::size_t m_First = 0;
};

template <bool Const>
class CKvlNodeGraph::Iterator {
  typedef typename std::conditional<Const, const std::vector<Slot>, std::vector<Slot>>::type Slots;

 public:
  typedef std::forward_iterator_tag iterator_category;
  typedef CKvlNodeGraph::value_type value_type;
  typedef std::ptrdiff_t difference_type;
  typedef typename std::conditional<Const, const value_type, value_type>::type& reference;
  typedef typename std::conditional<Const, const value_type, value_type>::type* pointer;

  Iterator() = default;
  Iterator(Slots* slots, std::size_t index) : m_Slots(slots), m_Index(index) { Skip(); }
  // A non-const position converts to a const one.
  template <bool Other, class = typename std::enable_if<Const && !Other>::type>
  Iterator(const Iterator<Other>& other) : m_Slots(other.m_Slots), m_Index(other.m_Index) {}

  reference operator*() const { return (*m_Slots)[m_Index].node; }
  pointer operator->() const { return &(*m_Slots)[m_Index].node; }
  Iterator& operator++() {
    ++m_Index;
    Skip();
    return *this;
  }
  Iterator operator++(int) {
    Iterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Iterator& other) const { return m_Index == other.m_Index; }
  bool operator!=(const Iterator& other) const { return m_Index != other.m_Index; }

 private:
  friend class CKvlNodeGraph;
  template <bool>
  friend class Iterator;
  void Skip() {
    while (m_Slots && m_Index < m_Slots->size() && !(*m_Slots)[m_Index].live) ++m_Index;
  }

  Slots* m_Slots = nullptr;
  std::size_t m_Index = 0;
};

inline CKvlNodeGraph::iterator CKvlNodeGraph::begin() { return iterator(&m_Slots, FirstLive()); }
inline CKvlNodeGraph::iterator CKvlNodeGraph::end() { return iterator(&m_Slots, m_Slots.size()); }
inline CKvlNodeGraph::const_iterator CKvlNodeGraph::begin() const { return const_iterator(&m_Slots, FirstLive()); }
inline CKvlNodeGraph::const_iterator CKvlNodeGraph::end() const { return const_iterator(&m_Slots, m_Slots.size()); }
inline CKvlNodeGraph::iterator CKvlNodeGraph::find(int id) { return Exists(id) ? iterator(&m_Slots, id) : end(); }
inline CKvlNodeGraph::const_iterator CKvlNodeGraph::find(int id) const {
  return Exists(id) ? const_iterator(&m_Slots, id) : end();
}
inline CKvlNodeRecords& CKvlNodeGraph::at(int id) {
  if (!Exists(id)) ThrowNoNode();
  return m_Slots[id].node.second;
}
inline const CKvlNodeRecords& CKvlNodeGraph::at(int id) const {
  if (!Exists(id)) ThrowNoNode();
  return m_Slots[id].node.second;
}

// The ids of the nodes that a pruning walk emptied; the caller erases them.
typedef std::vector<int> NodeDeleteSet;

// The graph of the elements (the list is not changed and must outlive the
// graph). Elements whose end points cannot be had, or are not finite, and
// elements whose two ends fall into one node take no part. Throws
// kvl_exception 755 on cancel and KvlInternalEngineError when memory runs
// out; either way the graph is left empty.
CKvlNodeGraph BuildNodeGraph(const CKvlElementList& elements);
int BuildNodeGraph(const CKvlElementList& elements, CKvlNodeGraph& graph);

// A deep copy whose payloads name the copy's own nodes. 700 when a record
// could not be placed in the copy (its payload is empty or names no node of
// the graph, the latter with the warning "Critical Node Error!"): the copy
// then lacks it.
CKvlNodeGraph CopyNodeGraph(const CKvlNodeGraph& source);
int CopyNodeGraph(const CKvlNodeGraph& source, CKvlNodeGraph& copy);

// Eats the dangling chain that starts at `start` up to the first node that
// still holds two records or more; the emptied nodes go into `deleteSet`.
// 700 when the chain's far node or mirror is missing (a warning each; the
// walk stops there).
int PruneDeadEndChain(CKvlNodeGraph& graph, CKvlNodeGraph::iterator start, NodeDeleteSet& deleteSet);
// Erases the nodes of the delete set that are still empty.
void EraseEmptiedNodes(CKvlNodeGraph& graph, const NodeDeleteSet& deleteSet);

// The direction in which the record's edge leaves a node at that point, as
// the build works it out for m_Bearing.
double RecordBearing(const CKvlBoundaryNode& record, const AcGePoint2d& nodePoint);

// x first, then y, compared exactly.
bool PointLess(const GridPoint& a, const GridPoint& b);
