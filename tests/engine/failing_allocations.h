// Memory that runs out on purpose: the test executable's operator new can be
// told to throw std::bad_alloc at the n-th allocation from now, so that a
// test can make every allocation of an operation fail in turn and let the
// sanitizers report what such a failure leaks or breaks.
#pragma once

namespace enginetest {

// The n-th allocation (n >= 1) from now throws std::bad_alloc, once; 0
// disarms. The count covers every allocation of the calling process, those
// of the libraries included, so arm it only around the operation under test.
void FailAllocationAt(long n);
// The allocations since the last FailAllocationAt.
long AllocationsSeen();

}  // namespace enginetest
