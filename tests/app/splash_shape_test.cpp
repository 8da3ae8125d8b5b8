#include "app/splash_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr uint32_t kMagenta = 0xFF00FF;

// A picture from rows of '#' (opaque) and '.' (magenta), top row first.
std::vector<ShapeRect> RunsOf(const std::vector<std::string>& rows) {
  int h = static_cast<int>(rows.size());
  int w = h ? static_cast<int>(rows[0].size()) : 0;
  return SplashShapeRuns(w, h, [&](int x, int y) { return rows[y][x] == '#' ? 0x102030u : kMagenta; }, kMagenta);
}
}  // namespace

TEST(SplashShape, Runs) {
  EXPECT_TRUE(RunsOf({"...", "..."}).empty());  // all transparent: an empty, invisible shape
  EXPECT_EQ(RunsOf({"..#"}), (std::vector<ShapeRect>{{2, 0, 3, 1}}));  // one pixel in the last column
  // Bottom row first; each maximal run one rectangle; a run reaching the edge ends there.
  EXPECT_EQ(RunsOf({"##.#", ".##."}), (std::vector<ShapeRect>{{1, 1, 3, 2}, {0, 0, 2, 1}, {3, 0, 4, 1}}));
  EXPECT_EQ(RunsOf({"####"}), (std::vector<ShapeRect>{{0, 0, 4, 1}}));
}

TEST(SplashShape, Position) {
  int x = -1, y = -1;
  ShapeRect parent{100, 50, 901, 651};
  ASSERT_TRUE(SplashPosition(SplashCenterScreen | SplashCenterParent, 550, 330, 1025, 769, parent, &x, &y));
  EXPECT_EQ(x, 237);
  EXPECT_EQ(y, 219);
  ASSERT_TRUE(SplashPosition(SplashCenterParent, 550, 330, 1025, 769, parent, &x, &y));
  EXPECT_EQ(x, 100 + (801 - 550) / 2);
  EXPECT_EQ(y, 50 + (601 - 330) / 2);
  x = y = 7;
  EXPECT_FALSE(SplashPosition(SplashFadeIn, 550, 330, 1025, 769, parent, &x, &y));
  EXPECT_EQ(x, 7);
}
