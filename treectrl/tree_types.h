// Tree-view handles, codes and notification records the check-box tree speaks (Win32 values).
#pragma once

#include <cstdint>

#include "platform/cstring.h"
#include "platform/gdi_types.h"
#include "platform/win_types.h"

using DWORD_PTR = std::uintptr_t;

// An item of the tree. Handles are small numbers given out in insertion order and never reused, so a
// handle fits in an int (the listing keeps relationship node handles in TreeItemData::Id).
struct TreeItemHandle_;
using HTREEITEM = TreeItemHandle_*;

inline HTREEITEM HandleFromInt(std::intptr_t v) { return reinterpret_cast<HTREEITEM>(v); }
inline std::intptr_t IntFromHandle(HTREEITEM h) { return reinterpret_cast<std::intptr_t>(h); }

// Pseudo handles for the parent and the insert position.
inline const HTREEITEM TVI_ROOT = HandleFromInt(-0x10000);
inline const HTREEITEM TVI_FIRST = HandleFromInt(-0x0FFFF);
inline const HTREEITEM TVI_LAST = HandleFromInt(-0x0FFFE);
inline const HTREEITEM TVI_SORT = HandleFromInt(-0x0FFFD);

// Expand codes.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

// Hit-test flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// Item state bits.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

// Insert-structure mask bits.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;

// Image index meaning "no image".
constexpr int kNoImageIndex = 0xFFFE;

// Keys the control reacts to.
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;

// Messages the control reacts to or sends.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);

struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT idFrom = 0;
  UINT code = 0;
};

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  const char16_t* pszText = nullptr;
  int iImage = 0;
  int iSelectedImage = 0;
  LPARAM lParam = 0;
};

// Sent as WM_NOTIFY (lParam points to it) when the selection changed.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM item;
};

// What the control's registered messages point to in wParam; valid only during the send.
struct TreeNotifyRecord {
  HWND hwndFrom = nullptr;
  UINT idFrom = 0;
  HTREEITEM hItem = nullptr;
};

// The control's registered messages (numbers from RegisterWindowMessage, fixed at program start).
extern const UINT WM_XHTMLTREE_CHECKBOX_CLICKED;
extern const UINT WM_XHTMLTREE_ITEM_EXPANDED;
extern const UINT WM_XHTMLTREE_DISPLAY_TOOLTIP;
extern const UINT WM_XHTMLTREE_INIT_TOOLTIP;
