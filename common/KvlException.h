// The program's exception, its codes, the cancel flag and the status codes.
//
// Long work stops one way: the user's cancel sets g_CancelRequested, every long
// loop polls it once per pass with ThrowIfCancelRequested, and each level that
// owns resources catches `const kvl_exception&`, releases what it owns and
// throws a copy on. The top level of each thread (EndAtThreadTop) catches it
// and ends normally.
#pragma once

#include <boost/exception/all.hpp>

#include <atomic>
#include <exception>
#include <string>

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

// The top level of a worker thread. Runs body() and ends there whatever it
// throws, so that nothing leaves the thread function (the thread library
// ends the process on an exception that does). A cancel ends the body
// quietly; anything else is a fault, which onFault is told about. Returns
// the body's status, or `ended` when an exception ended the body.
template <class Body, class OnFault>
int EndAtThreadTop(Body&& body, int ended, OnFault&& onFault) {
  try {
    return body();
  } catch (const kvl_exception& e) {
    if (KvlErrorCode(e) != CancelledByUser) onFault("program exception " + std::to_string(KvlErrorCode(e)));
  } catch (const std::exception& e) {
    onFault(std::string(e.what()));
  } catch (...) {
    onFault(std::string("an exception of unknown type"));
  }
  return ended;
}
