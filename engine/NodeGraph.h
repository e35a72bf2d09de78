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
#pragma once

#include "BoundaryNode.h"
#include "PointGrid.h"

#include <boost/container/map.hpp>
#include <boost/container/set.hpp>

#include <set>

// Orders the records of one node by the id of their element, so that a node
// holds at most one record per element.
struct IterSetNodeComp {
  bool operator()(const CKvlBoundaryNode& a, const CKvlBoundaryNode& b) const {
    return (*a.m_Element)->m_Id < (*b.m_Element)->m_Id;
  }
};

typedef boost::container::set<CKvlBoundaryNode, IterSetNodeComp> CKvlNodeRecords;
typedef boost::container::map<int, CKvlNodeRecords> CKvlNodeGraph;

// The ids of the nodes that a pruning walk emptied; the caller erases them.
typedef std::set<int> NodeDeleteSet;

// The graph of the elements (the list is not changed and must outlive the
// graph). Elements whose end points cannot be had, or are not finite, and
// elements whose two ends fall into one node take no part. Throws
// kvl_exception 755 on cancel and KvlInternalEngineError when an element end
// has no partner; either way the graph is left empty.
CKvlNodeGraph BuildNodeGraph(const CKvlElementList& elements);
int BuildNodeGraph(const CKvlElementList& elements, CKvlNodeGraph& graph);

// A deep copy whose payloads name the copy's own nodes. 700 when a record
// could not be placed in the copy (its payload names no node of the graph;
// the warning "Critical Node Error!"): the copy then lacks it.
CKvlNodeGraph CopyNodeGraph(const CKvlNodeGraph& source);
int CopyNodeGraph(const CKvlNodeGraph& source, CKvlNodeGraph& copy);

// Erases every record that leads back to its own node; 755 on cancel (the
// graph is then emptied).
int RemoveSelfLoopEdges(CKvlNodeGraph& graph);
// Removes every dangling chain and every empty node; 755 on cancel (the graph
// is then emptied). 700 when a chain ran into a broken record (see
// PruneDeadEndChain) or memory ran out ("Internal Error #122", nothing
// erased).
int PruneDeadEnds(CKvlNodeGraph& graph);
// Eats the dangling chain that starts at `start` up to the first node that
// still holds two records or more; the emptied nodes go into `deleteSet`.
// 700 when the chain's far node or mirror is missing (a warning each; the
// walk stops there).
int PruneDeadEndChain(CKvlNodeGraph& graph, CKvlNodeGraph::iterator start, NodeDeleteSet& deleteSet);
// Erases the nodes of the delete set that are still empty.
void EraseEmptiedNodes(CKvlNodeGraph& graph, const NodeDeleteSet& deleteSet);

// x first, then y, compared exactly.
bool PointLess(const GridPoint& a, const GridPoint& b);

// The node a record's payload names, or null when the payload holds none.
const CKvlNodeGraph::iterator* PayloadNode(const boost::any& payload);
