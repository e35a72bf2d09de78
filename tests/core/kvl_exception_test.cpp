// The program's exception and the cancel poll.
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/ElementList.h"
#include "common/KvlException.h"

namespace {

// A level that owns something, releases it, and throws a copy on.
int ReleasingLevel(int* released) {
  try {
    // The poll throws only while g_CancelRequested is set; otherwise control goes on to return
    // kStatusOk and the counter stays as it was.
    ThrowIfCancelRequested();
    return kStatusOk;
  } catch (const kvl_exception& e) {
    ++*released;
    // Throwing e by name makes a new exception copied from the caught one, where a bare throw
    // would pass on the same object. The tests need the copy, to show that the code attached to it
    // survives.
    throw e;
  }
}

class CancelTest : public ::testing::Test {
 protected:
  // The flag is global and polling does not clear it, so without this reset a cancel would leak
  // into the tests that run next.
  void TearDown() override { g_CancelRequested = false; }
};

TEST_F(CancelTest, NoCancelNoThrow) {
  int released = 0;
  EXPECT_EQ(ReleasingLevel(&released), kStatusOk);
  EXPECT_EQ(released, 0);
}

TEST_F(CancelTest, TheCodeTravelsThroughCopiesAndEveryLaterPollThrowsAgain) {
  g_CancelRequested = true;
  int released = 0;
  // Nothing resets the flag between the passes, so the second poll throws as well and the counter
  // ends at 2.
  for (int pass = 0; pass < 2; ++pass) {
    try {
      ReleasingLevel(&released);
      FAIL() << "no exception";
    } catch (const kvl_exception& e) {
      EXPECT_EQ(KvlErrorCode(e), CancelledByUser);
      // The lookup gives null when no code is attached, so the pointer is checked before it is
      // read.
      const int* code = boost::get_error_info<kvl_info>(e);
      ASSERT_NE(code, nullptr);
      EXPECT_EQ(*code, 755);
    }
  }
  EXPECT_EQ(released, 2);
}

// Every way a thread's body can end, on a real thread: an exception that
// left the thread function would end the test process.
TEST_F(CancelTest, AThreadsTopLevelHandlerEndsTheThreadNormally) {
  struct Case {
    const char* what;
    std::function<int()> body;
    int status;
    std::string fault;
  } cases[] = {
      {"no exception", [] { return kStatusOk; }, kStatusOk, ""},
      {"a cancel", [] { ThrowIfCancelRequested(); return kStatusOk; }, kStatusFailed, ""},
      {"another program exception", []() -> int { throw MakeKvlException(4108); }, kStatusFailed,
       "program exception 4108"},
      {"a standard exception", []() -> int { throw std::length_error("too long"); }, kStatusFailed, "too long"},
      {"anything else", []() -> int { throw 7; }, kStatusFailed, "an exception of unknown type"},
  };
  // Set for every case, but only the body that polls reacts: the first still ends with kStatusOk.
  g_CancelRequested = true;
  for (const Case& c : cases) {
    int status = 0;
    std::string fault;
    boost::thread worker([&] {
      status = EndAtThreadTop(c.body, kStatusFailed, [&](const std::string& f) { fault = f; });
    });
    // The thread writes status and fault through references, so they may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(fault, c.fault) << c.what;
  }
}

// A cancel from an engine loop ends at the top after the loop's level has
// released what it owned.
TEST_F(CancelTest, ACancelInTheEngineReachesTheTopReleased) {
  CKvlElementList source, destination;
  source.push_back(new CKvlElement(AcGePoint2d(0, 0)));
  source.push_back(new CKvlElement(AcGePoint2d(1, 0)));
  const ElementType type = source.front()->m_Type;
  g_CancelRequested = true;
  int status = 0;
  bool faulted = false;
  boost::thread worker([&] {
    status = EndAtThreadTop([&] { return MoveElementsOfType(source, type, destination); }, kStatusFailed,
                            [&](const std::string&) { faulted = true; });
  });
  worker.join();
  EXPECT_EQ(status, kStatusFailed);
  EXPECT_FALSE(faulted);
  EXPECT_TRUE(destination.empty());
  // Of two elements one is left and none arrived: the one in transit had already been taken out of
  // the source when the cancel struck.
  EXPECT_EQ(source.size(), 1u);
  DeleteElements(source);
}

TEST(KvlException, IsAStdExceptionAndCarriesOtherCodes) {
  try {
    throw MakeKvlException(4108);
  } catch (const std::exception& e) {
    const auto* k = dynamic_cast<const kvl_exception*>(&e);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(KvlErrorCode(*k), 4108);
  }
  // An exception with no code attached reads as 0.
  EXPECT_EQ(KvlErrorCode(kvl_exception()), 0);
}

}  // namespace
