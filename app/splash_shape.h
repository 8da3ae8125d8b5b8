// The splash window's rules without a window: its style bits, its shape as one-pixel-high runs of opaque
// pixels, and its position.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

enum SplashStyle : int {
  SplashFadeIn = 0x01,        // fade in over 500 ms
  SplashFadeOut = 0x02,       // fade out over 200 ms
  SplashShadow = 0x04,        // drop shadow
  SplashCenterScreen = 0x08,  // centred on the screen
  SplashCenterParent = 0x10,  // centred on the parent (only without SplashCenterScreen)
  SplashHideOnInput = 0x20,   // a key or mouse-button press hides it
};

inline constexpr int kSplashFadeInMs = 500;
inline constexpr int kSplashFadeOutMs = 200;
inline constexpr int kSplashDefaultTimeoutMs = 2000;

struct ShapeRect {
  int left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const ShapeRect&) const = default;
};

// The window shape of a picture: rows from the bottom one to the top one, each maximal run of pixels whose
// colour (0xRRGGBB from pixel) differs from transparent becomes a rectangle one pixel high.
std::vector<ShapeRect> SplashShapeRuns(int width, int height, const std::function<uint32_t(int x, int y)>& pixel,
                                       uint32_t transparent);

// Where the splash goes for its style: centred on the screen, else on the parent's window rectangle
// (l, t, r, b), else false (position left as it was). Integer division, as the screen metrics give.
bool SplashPosition(int style, int width, int height, int screenWidth, int screenHeight, const ShapeRect& parent,
                    int* x, int* y);
