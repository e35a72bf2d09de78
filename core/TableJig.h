// The drag that places a table prepared by the results dialog.
//
// The jig moves the table to every new cursor point and, when the user
// clicks, appends it to the current space at that point. A sample at the
// point of the jig's own previous sample (within the global tolerance) is
// no change, so the table is not moved or redrawn for it; the first sample
// of every jig moves the table, wherever the previous drag ended.
#pragma once

#include <arx/db.h>
#include <arx/ed.h>
#include <arx/ge.h>

class CKvlTableJig : public AcEdJig {
 public:
  // The table is not owned by the jig.
  explicit CKvlTableJig(AcDbTable* table);
  ~CKvlTableJig() override = default;

  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

  AcGePoint3d m_Point;  // the last acquired point, world coordinates
  AcDbTable* m_pTable = nullptr;
  // The id the table's append gave; null until a placement appended it.
  AcDbObjectId m_AppendedId;

 private:
  AcGePoint3d m_PreviousPoint;
  bool m_HavePrevious = false;
};

// Shows "Specify insertion point of the table:" and drags the table; on a
// normal end appends it to the current space (m_AppendedId gets its id, or
// stays null when the append failed). Returns the drag status (0 normal).
int RunTableJig(CKvlTableJig* jig);
