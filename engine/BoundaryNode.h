// One directed edge record of the node graph: element E leads from the
// record's own node to the far node.
#pragma once

#include "engine/Element.h"

#include <arx/ge_point3d.h>

#include <boost/tuple/tuple.hpp>

#include <cstdint>

// One element end while the node graph is built: (node id, element, end), end
// 0 = start point, 1 = end point, node id -1 = not assigned yet. Read as (far
// node id, element, arrival end) it is what a record is made from.
typedef boost::tuple<int, CKvlElementList::const_iterator, short> EdgeTuple;

// The position of a record's own node in its graph. A graph keeps its nodes in
// an array by id, so the id is the position, and a copy of a graph names its
// own nodes with the same positions.
struct NodePosition {
  NodePosition() = default;
  explicit NodePosition(int id) : m_Id(id) {}
  // True while the record is in no graph.
  bool empty() const { return m_Id < 0; }
  bool operator==(const NodePosition& other) const { return m_Id == other.m_Id; }

  int m_Id = -1;
};

class CKvlBoundaryNode {
 public:
  // The empty record that stands for "no record": no payload, far node -1, no
  // element, arrival end 0.
  CKvlBoundaryNode();
  CKvlBoundaryNode(const EdgeTuple& tuple, const NodePosition& payload);

  // Copies every field.
  CKvlBoundaryNode& Assign(const CKvlBoundaryNode& other);

  // True when the record names an element (the empty record does not).
  bool HasElement() const { return m_Element != CKvlElementList::const_iterator(); }

  // The element's start point (end 0) or end point (end 1) with z = 0; the
  // origin for any other value.
  AcGePoint3d GetEndPoint(short end) const;
  AcGePoint3d GetOppositeEndPoint(short end) const;
  // Where the edge starts: the end at the record's own node.
  AcGePoint3d GetFromPoint() const;
  // The bulge with which the edge is run from its arrival point back to its
  // from point (0 for a line).
  double GetBulge() const;
  // The chord of the element seen from one of its ends: to the other end for
  // a line, to the point a quarter of the parameter range in from that end
  // for a curve; the zero vector for other types or ends.
  AcGeVector3d GetEndVector(short end) const;
  // The chord from the end at the record's own node.
  AcGeVector3d GetLeavingVector() const;

  // The position of the node that holds this record in its graph; empty
  // while the record is in no graph.
  NodePosition m_Payload;
  int m_FarNodeId;
  CKvlElementList::const_iterator m_Element;
  // Which end of the element lies at the far node: 1 its end point (the
  // record runs with the element), 0 its start point (against it).
  short m_ArrivalEnd;
  // The element's id, kept beside its position: a node's records and a
  // walk's entries are ordered by it, and reading it here spares a visit to
  // the element for every comparison.
  std::int32_t m_ElementId = 0;
  // Set when the graph is built: the direction in which the edge leaves its
  // node (radians counter-clockwise from +x, in [0, 2 pi); see the node
  // graph), and the record's rank in its node's counter-clockwise order of
  // those directions, ties broken.
  double m_Bearing = 0.0;
  int m_Rank = 0;
};
