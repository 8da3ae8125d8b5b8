// Little-endian fields and UTF-16 text read from page bytes the caller has already bounds-checked.
#pragma once

#include <cstring>

#include "platform/cstring.h"
#include "platform/win_types.h"

inline WORD ReadU16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}

inline DWORD ReadU32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

// UTF-16LE text of n bytes up to the first zero character; an odd last byte pairs with a zero high byte.
CString Utf16LeText(const BYTE* bytes, int n);
