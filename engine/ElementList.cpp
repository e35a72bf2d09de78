#include "engine/ElementList.h"

#include "engine/EngineFaults.h"
#include "common/KvlException.h"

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

std::unique_ptr<CKvlElement> MakeCurveElement(std::unique_ptr<AcGeCurve2d> curve, ElementType type) {
  // The element's memory is allocated before the curve is handed over (the
  // allocation comes before the arguments of the constructor), and the
  // constructor frees the curve when it fails.
  return std::unique_ptr<CKvlElement>(new CKvlElement(curve.release(), type));
}
