/*
 * Raises real signals in the test process to check that CloseSignals turns them into a close
 * request that TakeRequest hands out once. Further tests check that its destructor restores the
 * earlier signal action and that a second object leaves the first one in charge.
 */
#include "shell/CloseSignals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace tw {
namespace {

// Written inside a signal handler, hence volatile sig_atomic_t.
volatile sig_atomic_t g_marker_calls = 0;
void Marker(int) { g_marker_calls = g_marker_calls + 1; }

class CloseSignalsTest : public ::testing::TestWithParam<int> {};

// The signal becomes one request, taken once; the process lives on.
TEST_P(CloseSignalsTest, ASignalBecomesOneCloseRequest) {
  CloseSignals signals;
  ASSERT_TRUE(signals.Installed());
  EXPECT_FALSE(signals.TakeRequest()) << "nothing came yet";
  ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_TRUE(signals.TakeRequest());
  EXPECT_FALSE(signals.TakeRequest()) << "a request is taken once";
  // A burst, as a session's end may send, is still one request.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_TRUE(signals.TakeRequest());
  EXPECT_FALSE(signals.TakeRequest());
}

// Afterwards the signal has its previous action back.
TEST_P(CloseSignalsTest, ThePreviousActionComesBack) {
  struct sigaction marker {
  }, old{};
  marker.sa_handler = Marker;
  sigemptyset(&marker.sa_mask);
  ASSERT_EQ(sigaction(GetParam(), &marker, &old), 0);
  // The test runs once for each signal in kSignals, so the count must start afresh.
  g_marker_calls = 0;
  {
    CloseSignals signals;
    ASSERT_TRUE(signals.Installed());
    ASSERT_EQ(raise(GetParam()), 0);
    EXPECT_EQ(g_marker_calls, 0) << "the request replaces the previous action";
    EXPECT_TRUE(signals.TakeRequest());
  }
  // raise returns only after the handler has run, so the count can be read at once.
  ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_EQ(g_marker_calls, 1);
  // Puts back the action found at the start, so Marker does not stay installed for later tests.
  sigaction(GetParam(), &old, nullptr);
}

// sigabbrev_np gives names such as TERM, which are valid as test name suffixes.
INSTANTIATE_TEST_SUITE_P(QuitSignals, CloseSignalsTest, ::testing::ValuesIn(CloseSignals::kSignals),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(CloseSignals, OnlyOneObjectTakesTheSignals) {
  CloseSignals first;
  ASSERT_TRUE(first.Installed());
  {
    CloseSignals second;
    EXPECT_FALSE(second.Installed());
    EXPECT_FALSE(second.TakeRequest());
  }
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(first.TakeRequest()) << "the second object left the first one's routing alone";
}

}  // namespace
}  // namespace tw
