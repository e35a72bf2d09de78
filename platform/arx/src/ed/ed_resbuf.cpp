// Result buffers, and a fresh editor for tests.
#include <arx/standin.h>

#include <cstring>

#include "editor.h"

// Creates and releases linked result buffers and resets the editor's state for tests. A new buffer
// is zeroed, so its chain ends at null.
resbuf* acutNewRb(int type) {
  resbuf* rb = new resbuf;
  std::memset(rb, 0, sizeof *rb);
  rb->restype = static_cast<short>(type);
  return rb;
}

int acutRelRb(resbuf* rb) {
  while (rb) {
    resbuf* next = rb->rbnext;
    // Strings must come from new[], since the chain owns and deletes them.
    if (rb->restype == RTSTR) delete[] rb->resval.rstring;
    delete rb;
    rb = next;
  }
  return RTNORM;
}

namespace arxsim {

void ResetEditor() {
  arxed::ClearQueuedInput();
  arxed::ResetMonitors();
  arxed::ResetSelection();
  arxed::ResetTransients();
  arxed::ResetViewAndVariables();
}

}  // namespace arxsim
