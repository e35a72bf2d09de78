// What the benchmark programs share: the thread's processor clock, the wall
// clock and the common command line of rounds and sizes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// Processor seconds of the calling thread.
inline double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

// Seconds of the wall clock: the time of work that runs on several threads.
inline double WallSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

// Reads "--rounds R" (at least 1) and positive sizes N from the command
// line; false at any other word, for the program to print its usage.
inline bool ReadRoundsAndSizes(int argc, char** argv, int& rounds, std::vector<std::size_t>& sizes) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::atol(argv[i]) > 0) {
      sizes.push_back(static_cast<std::size_t>(std::atol(argv[i])));
    } else {
      return false;
    }
  }
  return true;
}
