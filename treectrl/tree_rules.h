// Fixed rules of the check-box tree: the state-image table, colour arithmetic, hit-test translation, tip text.
#pragma once

#include "treectrl/tree_types.h"

// One entry of the check-box image table; the table ends at the first entry without a label.
struct CheckboxImageEntry {
  const char* Label;  // "unused" entries are not drawn
  int ThemeState;     // state of the button class's check-box part (BP_CHECKBOX) with themes
  UINT FrameState;    // DFC_BUTTON frame-control state without themes
};
constexpr int kCheckboxImageCount = 17;
extern const CheckboxImageEntry kCheckboxImages[kCheckboxImageCount];

constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_FLAT = 0x4000;

// Check look of an item: 1 unchecked, 2 checked, 3 mixed.
constexpr int kUnchecked = 1;
constexpr int kChecked = 2;
constexpr int kMixed = 3;
constexpr int kDisabledImageOffset = 4;
constexpr int kHotImageOffset = 8;

// The state-image index for a check look (1..3), enabled or not, hot or not.
int ComposeStateImageIndex(int checkLook, bool enabled, bool hot);

// What to paint for one image of the table: themed images follow the theme state (hot included),
// classic ones the frame-control state (which has no hot look).
struct CheckboxLook {
  bool Drawn = false;
  bool Checked = false;
  bool Mixed = false;
  bool Disabled = false;
  bool Hot = false;
};
CheckboxLook CheckboxLookForImage(int index, bool themed);

// Lowers each of red, green and blue by 10 where it is 10 or more; the high byte becomes 0.
COLORREF DarkenColor(COLORREF color);

// Hit-test bits as wxTreeCtrl::HitTest reports them.
constexpr int kWxHitAbove = 0x0001;
constexpr int kWxHitBelow = 0x0002;
constexpr int kWxHitNowhere = 0x0004;
constexpr int kWxHitOnItemButton = 0x0008;
constexpr int kWxHitOnItemIcon = 0x0010;
constexpr int kWxHitOnItemIndent = 0x0020;
constexpr int kWxHitOnItemLabel = 0x0040;
constexpr int kWxHitOnItemRight = 0x0080;
constexpr int kWxHitOnItemStateIcon = 0x0100;
constexpr int kWxHitToLeft = 0x0200;
constexpr int kWxHitToRight = 0x0400;
constexpr int kWxHitOnItemUpperPart = 0x0800;
constexpr int kWxHitOnItemLowerPart = 0x1000;

// Translates wx hit-test bits to TVHT_* flags. The upper/lower-part bits have no counterpart and are
// dropped, so a press on a label gives exactly TVHT_ONITEMLABEL.
UINT HitFlagsFromWx(int wxFlags);

// Tip text: the first 78 characters, never ending in the first half of a surrogate pair.
constexpr int kMaxTipChars = 78;
CString CutToolTipText(const CString& text);

// Maximum tip width: 200 without a parent window; else three quarters of the control's width when that is
// 200 or more, otherwise half the parent's width.
int TipWidth(bool parentIsWindow, int controlWidth, int parentWidth);

// TRUE for an empty rectangle or one less than a pixel high or wide.
BOOL IsEmptyRect(const RECT& rect);
