// Shape runs and placement of the splash window.
#include "app/splash_shape.h"

std::vector<ShapeRect> SplashShapeRuns(int width, int height, const std::function<uint32_t(int x, int y)>& pixel,
                                       uint32_t transparent) {
  std::vector<ShapeRect> runs;
  for (int y = height - 1; y >= 0; --y) {
    int start = -1;
    for (int x = 0; x < width; ++x) {
      bool opaque = (pixel(x, y) & 0xFFFFFFu) != (transparent & 0xFFFFFFu);
      if (opaque && start < 0) start = x;
      if (!opaque && start >= 0) {
        runs.push_back({start, y, x, y + 1});
        start = -1;
      }
    }
    if (start >= 0) runs.push_back({start, y, width, y + 1});
  }
  return runs;
}

bool SplashPosition(int style, int width, int height, int screenWidth, int screenHeight, const ShapeRect& parent,
                    int* x, int* y) {
  if (style & SplashCenterScreen) {
    *x = (screenWidth - width) / 2;
    *y = (screenHeight - height) / 2;
    return true;
  }
  if (style & SplashCenterParent) {
    *x = parent.left + (parent.right - parent.left - width) / 2;
    *y = parent.top + (parent.bottom - parent.top - height) / 2;
    return true;
  }
  return false;
}
