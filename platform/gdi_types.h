// Drawing types shared by the controls' plain-C++ cores: colours, points and rectangles as Win32 has them.
#pragma once

#include "platform/win_types.h"

// 0x00BBGGRR; the controls use -1 (as COLORREF) for "not set".
using COLORREF = DWORD;
constexpr COLORREF kNoColor = static_cast<COLORREF>(-1);

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

// Right and bottom edges are excluded.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
};
