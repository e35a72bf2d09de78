// What the COM basics ask of the stand-in's one COM class.
#pragma once

#include <win32/ole2.h>

namespace w32sim {
namespace detail {

// The drag-image service's object for `iid`, when a test has turned the
// service on; false (and `object` untouched) otherwise.
bool CreateDragImageHelper(REFIID iid, void** object);

}  // namespace detail
}  // namespace w32sim
