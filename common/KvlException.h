// The program's exception, its codes, the cancel flag and the status codes.
//
// Long work stops one way: the user's cancel sets g_CancelRequested, every long
// loop polls it once per pass with ThrowIfCancelRequested, and each level that
// owns resources catches `const kvl_exception&`, releases what it owns and
// throws a copy on. The top level of each thread catches it and ends normally.
#pragma once

#include <boost/exception/all.hpp>

#include <atomic>
#include <exception>

struct tag_kvl_info {};
typedef boost::error_info<tag_kvl_info, int> kvl_info;

// Thrown by value, caught by const reference; the code travels as Boost error
// information, which copies share.
struct kvl_exception : virtual boost::exception, virtual std::exception {};

enum KvlExceptions {
  CancelledByUser = 755,
};

// Status codes of operations and stages.
constexpr int kStatusOk = 100;
constexpr int kStatusFailed = 700;

// The cancel request of the running operation: written by the processing
// dialog on the main thread, read by the worker threads without a lock.
extern std::atomic<bool> g_CancelRequested;

// The code a kvl_exception carries (every one the program throws has one).
inline int KvlErrorCode(const kvl_exception& e) {
  const int* code = boost::get_error_info<kvl_info>(e);
  return code ? *code : 0;
}

inline kvl_exception MakeKvlException(int code) {
  kvl_exception e;
  e << kvl_info(code);
  return e;
}

// The poll point of every long loop.
inline void ThrowIfCancelRequested() {
  if (g_CancelRequested.load(std::memory_order_relaxed)) throw MakeKvlException(CancelledByUser);
}
