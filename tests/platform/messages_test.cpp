#include "platform/messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
struct Recorder : CMessageTarget {
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> seen;
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
    seen.emplace_back(m, w, l);
    return 42;
  }
};
}  // namespace

TEST(Messages, SendReachesRegisteredTargetOnly) {
  Recorder r;
  HWND h = RegisterMessageTarget(&r);
  EXPECT_EQ(SendMessage(h, WM_PROGRESS_SETPOS, 3, 0), 42);
  EXPECT_EQ(SendMessage(nullptr, WM_PROGRESS_SETPOS, 4, 0), 0);
  UnregisterMessageTarget(h);
  EXPECT_EQ(SendMessage(h, WM_PROGRESS_SETPOS, 5, 0), 0);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(std::get<1>(r.seen[0]), 3u);
}

TEST(Messages, RegisteredMessageNumbersAreStablePerName) {
  UINT a = RegisterWindowMessage(u"A_TEST_MESSAGE");
  UINT b = RegisterWindowMessage(u"B_TEST_MESSAGE");
  EXPECT_GE(a, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, RegisterWindowMessage(u"A_TEST_MESSAGE"));
}
