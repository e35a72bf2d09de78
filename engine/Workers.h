// Work of independent parts on several threads: the calling thread and up to
// a few workers take the parts one by one until none is left. What a part
// does must not depend on which thread does it or on what the other parts
// do at the same time; the parts' results are then those of one thread.
#pragma once

#include <cstddef>
#include <functional>

// The threads RunParts works on, the calling thread included: the machine's
// hardware threads, at most 8, at least 1; while a ScopedWorkerThreads
// stands, the number it was given (the tests compare 1 with several).
unsigned WorkerThreads();

class ScopedWorkerThreads {
 public:
  explicit ScopedWorkerThreads(unsigned threads);
  ~ScopedWorkerThreads();
  ScopedWorkerThreads(const ScopedWorkerThreads&) = delete;
  ScopedWorkerThreads& operator=(const ScopedWorkerThreads&) = delete;

 private:
  unsigned m_Outer;
};

// Calls part(k) once for every k of order (0 .. count - 1 when order is
// null), taken in that order by whichever thread is free. part must not
// throw; it returns false to have the threads stop taking parts (a part that
// failed: the rest would be thrown away). Returns once every part taken has
// ended. A worker that cannot be started leaves its share to the others.
void RunParts(std::size_t count, const std::size_t* order, const std::function<bool(std::size_t)>& part);
