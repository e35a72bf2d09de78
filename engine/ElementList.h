// Operations on element lists that every stage shares.
#pragma once

#include <boost/container/set.hpp>

#include <memory>

#include "engine/Element.h"

// A group of neighbouring elements: list positions ordered by element id.
typedef boost::container::set<CKvlElementList::iterator, CKvlElement::ElementComparator2> ElementGroup;

// Moves every element of the type, in list order, to the end of the
// destination. 700 for an empty source, else 100. Polls the cancel flag
// after each element; on a cancel the elements already in the destination
// are destroyed before the exception goes on.
int MoveElementsOfType(CKvlElementList& source, ElementType type, CKvlElementList& destination);
// Removes and destroys the invalid elements. 700 for an empty list, else
// 100. Polls the cancel flag after each element.
int RemoveInvalidElements(CKvlElementList& list);
// Destroys every element and empties the list. Returns 100.
int DeleteElements(CKvlElementList& list);

// A local element list that destroys what it still holds when it goes out of
// scope, so that elements on their way between two lists are never lost,
// whichever way the scope is left.
class OwnedElementList {
 public:
  OwnedElementList() = default;
  ~OwnedElementList() { DeleteElements(m_List); }
  OwnedElementList(const OwnedElementList&) = delete;
  OwnedElementList& operator=(const OwnedElementList&) = delete;
  CKvlElementList& operator*() { return m_List; }
  CKvlElementList* operator->() { return &m_List; }

 private:
  CKvlElementList m_List;
};

// Appends a new element; the list owns it from then on. When the append
// itself fails, the element is destroyed with the holder.
inline void AppendElement(CKvlElementList& list, std::unique_ptr<CKvlElement> element) {
  list.push_back(element.get());
  element.release();
}
// A new element of the type that takes over the curve; the curve is freed
// when the element cannot be made.
std::unique_ptr<CKvlElement> MakeCurveElement(std::unique_ptr<AcGeCurve2d> curve, ElementType type);
