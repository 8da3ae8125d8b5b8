// The check-box tree's own record of one item: check state, expansion flags, counters, drawing attributes.
#pragma once

#include "treectrl/tree_types.h"

// Drawing attributes of one item; kNoColor means "the control's default".
struct ItemDrawState {
  COLORREF TextColor = kNoColor;
  COLORREF FillColor = kNoColor;
  COLORREF TextBackColor = kNoColor;
  int Bold = 0;
  int Underline = 0;
  int Italic = 0;
  int StrikeOut = 0;
  // Right edge (client coordinates) of the item's text as last drawn.
  int TextRight = 0;
};

struct XHTMLTREEDATA {
  virtual ~XHTMLTREEDATA() = default;

  int Checked = 0;
  int Enabled = 1;
  int Separator = 0;
  HWND TreeWnd = nullptr;
  int Expanded = 0;
  int HasBeenExpanded = 0;
  // Items below this one at any depth, and how many of them are checked (smart check only; never below 0).
  int DescendantCount = 0;
  int CheckedCount = 0;
  ItemDrawState DrawState;
};
