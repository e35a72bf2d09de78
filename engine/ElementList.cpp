#include "ElementList.h"

#include "EngineFaults.h"
#include "KvlException.h"

int MoveElementsOfType(CKvlElementList& source, ElementType type, CKvlElementList& destination) {
  if (source.empty()) return kStatusFailed;
  try {
    for (auto it = source.begin(); it != source.end();) {
      auto next = std::next(it);
      if ((*it)->m_Type == type) destination.splice(destination.end(), source, it);
      it = next;
      PollCancel();
    }
  } catch (const kvl_exception&) {
    DeleteElements(destination);
    throw;
  }
  return kStatusOk;
}

int RemoveInvalidElements(CKvlElementList& list) {
  if (list.empty()) return kStatusFailed;
  for (auto it = list.begin(); it != list.end();) {
    if ((*it)->m_IsInvalid) {
      delete *it;
      it = list.erase(it);
    } else {
      ++it;
    }
    PollCancel();
  }
  return kStatusOk;
}

int DeleteElements(CKvlElementList& list) {
  for (CKvlElement* element : list) delete element;
  list.clear();
  return kStatusOk;
}
