// The check-box image table and the small fixed rules of the check-box tree.
#include "treectrl/tree_rules.h"

#include <string_view>

// Slots are state-image numbers: 1–3 enabled, 5–7 disabled, 9–11 hot, 13–15 hot and disabled
// (these reuse the disabled theme states, so they show no hot look); 0, 4, 8 and 12 are "unused"
// gaps and the null label at 16 ends the table.
const CheckboxImageEntry kCheckboxImages[kCheckboxImageCount] = {
    {"unused", 0, 0},
    {"unchecked normal", 1, DFCS_BUTTONCHECK | DFCS_FLAT},
    {"checked normal", 5, DFCS_FLAT | DFCS_CHECKED},
    {"tri-state normal", 9, DFCS_FLAT | DFCS_CHECKED | DFCS_BUTTON3STATE},
    {"unused", 0, 0},
    {"unchecked disabled", 4, DFCS_FLAT | DFCS_INACTIVE},
    {"checked disabled", 8, DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE},
    {"tri-state disabled", 12, DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE | DFCS_BUTTON3STATE},
    {"unused", 0, 0},
    {"unchecked normal", 2, DFCS_BUTTONCHECK | DFCS_FLAT},
    {"checked normal", 6, DFCS_FLAT | DFCS_CHECKED},
    {"tri-state normal", 10, DFCS_FLAT | DFCS_CHECKED | DFCS_BUTTON3STATE},
    {"unused", 0, 0},
    {"unchecked disabled", 4, DFCS_FLAT | DFCS_INACTIVE},
    {"checked disabled", 8, DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE},
    {"tri-state disabled", 12, DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE | DFCS_BUTTON3STATE},
    {nullptr, 0, 0},
};

// Example: checked (2), disabled and hot gives 2 + 4 + 8 = 14, the "checked disabled" slot; mixed,
// disabled and hot gives 15, the largest index the 4-bit state-image field holds.
int ComposeStateImageIndex(int checkLook, bool enabled, bool hot) {
  return checkLook + (enabled ? 0 : kDisabledImageOffset) + (hot ? kHotImageOffset : 0);
}

// Out-of-range, labelless and "unused" slots return Drawn false, so their images keep only the
// background fill.
CheckboxLook CheckboxLookForImage(int index, bool themed) {
  CheckboxLook look;
  if (index < 0 || index >= kCheckboxImageCount) return look;
  const CheckboxImageEntry& e = kCheckboxImages[index];
  if (!e.Label || std::string_view(e.Label) == "unused") return look;
  look.Drawn = true;
  if (themed) {
    // Theme states run in fours per check look: normal, hot, pressed, disabled.
    const int look4 = (e.ThemeState - 1) / 4;
    const int variant = (e.ThemeState - 1) % 4;
    look.Checked = look4 >= 1;
    look.Mixed = look4 == 2;
    look.Hot = variant == 1;
    look.Disabled = variant == 3;
  } else {
    // Classic tri-state entries carry DFCS_CHECKED too, so Checked and Mixed are both set here;
    // the painter lets Mixed win.
    look.Checked = (e.FrameState & DFCS_CHECKED) != 0;
    look.Mixed = (e.FrameState & DFCS_BUTTON3STATE) != 0;
    look.Disabled = (e.FrameState & DFCS_INACTIVE) != 0;
  }
  return look;
}

COLORREF DarkenColor(COLORREF color) {
  // Example: RGB(255, 5, 128) becomes RGB(245, 5, 118); a value under 10 is left as it is rather
  // than clamped to 0.
  auto down = [](BYTE v) { return static_cast<BYTE>(v >= 10 ? v - 10 : v); };
  return RGB(down(GetRValue(color)), down(GetGValue(color)), down(GetBValue(color)));
}

UINT HitFlagsFromWx(int wx) {
  struct Pair {
    int wx;
    UINT tv;
  };
  static constexpr Pair kMap[] = {
      {kWxHitAbove, TVHT_ABOVE},           {kWxHitBelow, TVHT_BELOW},
      {kWxHitNowhere, TVHT_NOWHERE},       {kWxHitOnItemButton, TVHT_ONITEMBUTTON},
      {kWxHitOnItemIcon, TVHT_ONITEMICON}, {kWxHitOnItemIndent, TVHT_ONITEMINDENT},
      {kWxHitOnItemLabel, TVHT_ONITEMLABEL}, {kWxHitOnItemRight, TVHT_ONITEMRIGHT},
      {kWxHitOnItemStateIcon, TVHT_ONITEMSTATEICON}, {kWxHitToLeft, TVHT_TOLEFT},
      {kWxHitToRight, TVHT_TORIGHT},
  };
  // Each wx bit that is present adds its TVHT_ counterpart; bits missing from the map add nothing.
  UINT flags = 0;
  for (const Pair& p : kMap) {
    if (wx & p.wx) flags |= p.tv;
  }
  return flags;
}

CString CutToolTipText(const CString& text) {
  if (text.GetLength() <= kMaxTipChars) return text;
  int n = kMaxTipChars;
  // The text is longer than 78 here, so index 77 exists; a high surrogate there is dropped and 77
  // characters remain.
  const char16_t last = text[n - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --n;
  return text.Left(n);
}

int TipWidth(bool parentIsWindow, int controlWidth, int parentWidth) {
  if (!parentIsWindow) return 200;
  // Integer arithmetic: a 300-wide control gives 225; a 240-wide one gives 180, below 200, so a
  // 500-wide parent yields 250.
  const int w = controlWidth * 3 / 4;
  return w >= 200 ? w : parentWidth / 2;
}

// Inverted rectangles, with right left of left or bottom above top, also count as empty.
BOOL IsEmptyRect(const RECT& r) { return (r.right - r.left < 1 || r.bottom - r.top < 1) ? TRUE : FALSE; }
