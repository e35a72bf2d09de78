// Walks through nested blocks: the extents of a block reference and the
// view's and selection's pictures of it look inside the block, and inside
// the blocks that block inserts, and so on.
//
// Every such walk goes through one rule. A walk enters a block definition
// only when that block is not already on the walk's own path (a block that
// inserts itself, or A inserting B inserting A, would never end) and the
// path is less than kMaxBlockNesting deep; a refused step draws and
// measures nothing of that block. The reader refuses drawings that break
// either rule, so the rule only stops what the program builds itself.
#pragma once

#include <arx/db_object.h>

namespace arxdb {

// How deep block references may nest.
constexpr int kMaxBlockNesting = 32;

// One step of the calling thread's walk into a block definition, for the
// life of the object. A null id (an entity that is no block reference)
// is always entered and adds nothing to the path.
class BlockWalkStep {
 public:
  explicit BlockWalkStep(const AcDbObjectId& block);
  ~BlockWalkStep();
  BlockWalkStep(const BlockWalkStep&) = delete;
  BlockWalkStep& operator=(const BlockWalkStep&) = delete;

  bool entered() const { return m_Entered; }

 private:
  bool m_Entered = false;
  bool m_Pushed = false;
};

}  // namespace arxdb
