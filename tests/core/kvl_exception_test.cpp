// The program's exception and the cancel poll.
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>

#include "KvlException.h"

namespace {

// A level that owns something, releases it, and throws a copy on.
int ReleasingLevel(int* released) {
  try {
    ThrowIfCancelRequested();
    return kStatusOk;
  } catch (const kvl_exception& e) {
    ++*released;
    throw e;
  }
}

class CancelTest : public ::testing::Test {
 protected:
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
  for (int pass = 0; pass < 2; ++pass) {
    try {
      ReleasingLevel(&released);
      FAIL() << "no exception";
    } catch (const kvl_exception& e) {
      EXPECT_EQ(KvlErrorCode(e), CancelledByUser);
      const int* code = boost::get_error_info<kvl_info>(e);
      ASSERT_NE(code, nullptr);
      EXPECT_EQ(*code, 755);
    }
  }
  EXPECT_EQ(released, 2);
}

TEST_F(CancelTest, AThreadsTopLevelHandlerEndsTheThreadNormally) {
  g_CancelRequested = true;
  std::atomic<int> seenCode{0};
  int released = 0;
  boost::thread worker([&] {
    try {
      ReleasingLevel(&released);
    } catch (const kvl_exception& e) {
      seenCode = KvlErrorCode(e);
    }
  });
  worker.join();
  EXPECT_EQ(seenCode.load(), 755);
  EXPECT_EQ(released, 1);
}

TEST(KvlException, IsAStdExceptionAndCarriesOtherCodes) {
  try {
    throw MakeKvlException(4108);
  } catch (const std::exception& e) {
    const auto* k = dynamic_cast<const kvl_exception*>(&e);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(KvlErrorCode(*k), 4108);
  }
  EXPECT_EQ(KvlErrorCode(kvl_exception()), 0);
}

}  // namespace
