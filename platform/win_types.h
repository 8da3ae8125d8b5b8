// Plain Windows-style scalar types and the window-message numbers the program exchanges.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A window handle: an opaque token for a registered message target (see messages.h).
struct HWND__;
using HWND = HWND__*;

constexpr UINT WM_USER = 0x0400;

// Report messages from the engine and the worker threads to the main frame.
constexpr UINT WM_PROGRESS_SETPOS = WM_USER + 1;
constexpr UINT WM_PROGRESS_SETRANGE = WM_USER + 2;
constexpr UINT WM_TABLEPROGRESS_SETPOS = WM_USER + 3;
constexpr UINT WM_TABLEPROGRESS_SETRANGE = WM_USER + 4;
constexpr UINT WM_TREE_ITEM_CLICKED = WM_USER + 150;
constexpr UINT WM_TREE_ITEM_RCLICKED = WM_USER + 152;
constexpr UINT WM_SHOW_CAPTION_TEXT = WM_USER + 181;
constexpr UINT WM_ADD_LOG_LINE = WM_USER + 183;
