// Fixed rules of the check-box tree: image table, colours, hit-test bits, tip text and width.
#include "treectrl/tree_rules.h"

#include <gtest/gtest.h>

#include <string>

TEST(TreeRules, StateImageIndexForEveryCheckLookEnabledHotAndTheme) {
  const char* labels[] = {nullptr, "unchecked", "checked", "tri-state"};
  for (int look = kUnchecked; look <= kMixed; ++look) {
    for (bool enabled : {true, false}) {
      for (bool hot : {false, true}) {
        for (bool themed : {true, false}) {
          SCOPED_TRACE(testing::Message() << "look " << look << " enabled " << enabled << " hot " << hot
                                          << " themed " << themed);
          const int index = ComposeStateImageIndex(look, enabled, hot);
          EXPECT_EQ(index, look + (enabled ? 0 : 4) + (hot ? 8 : 0));
          const std::string label = kCheckboxImages[index].Label;
          EXPECT_EQ(label, std::string(labels[look]) + (enabled ? " normal" : " disabled"));
          const CheckboxLook l = CheckboxLookForImage(index, themed);
          EXPECT_TRUE(l.Drawn);
          EXPECT_EQ(l.Checked, look != kUnchecked);
          EXPECT_EQ(l.Mixed, look == kMixed);
          EXPECT_EQ(l.Disabled, !enabled);
          // Only themed, enabled images have a hot look; disabled hot images equal the plain disabled ones.
          EXPECT_EQ(l.Hot, hot && enabled && themed);
        }
      }
    }
  }
}

TEST(TreeRules, ImageTableKeepsUnusedSlotsAndEndsAtSixteen) {
  for (int index : {0, 4, 8, 12}) {
    EXPECT_STREQ(kCheckboxImages[index].Label, "unused");
    EXPECT_FALSE(CheckboxLookForImage(index, true).Drawn);
  }
  EXPECT_EQ(kCheckboxImages[16].Label, nullptr);
  EXPECT_FALSE(CheckboxLookForImage(16, false).Drawn);
  // Classic frame-control states and theme states as the table gives them.
  const UINT frame[] = {0, 0x4000, 0x4400, 0x4408, 0, 0x4100, 0x4500, 0x4508};
  const int theme[] = {0, 1, 5, 9, 0, 4, 8, 12, 0, 2, 6, 10, 0, 4, 8, 12};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kCheckboxImages[i].FrameState, frame[i % 8]) << i;
    EXPECT_EQ(kCheckboxImages[i].ThemeState, theme[i]) << i;
  }
}

TEST(TreeRules, DarkenColorLowersChannelsOfTenOrMore) {
  struct Case {
    COLORREF in, out;
  } cases[] = {
      {RGB(11, 10, 5), RGB(1, 0, 5)},
      {RGB(255, 255, 255), RGB(245, 245, 245)},
      {RGB(9, 0, 200), RGB(9, 0, 190)},
      {0xFF000000 | RGB(20, 30, 40), RGB(10, 20, 30)},  // high byte cleared
  };
  for (const Case& c : cases) EXPECT_EQ(DarkenColor(c.in), c.out) << std::hex << c.in;
}

TEST(TreeRules, WxHitFlagsLoseUpperAndLowerPartBits) {
  struct Case {
    int wx;
    UINT tv;
  } cases[] = {
      {kWxHitOnItemLabel | kWxHitOnItemUpperPart, TVHT_ONITEMLABEL},
      {kWxHitOnItemLabel | kWxHitOnItemLowerPart, TVHT_ONITEMLABEL},
      {kWxHitOnItemStateIcon | kWxHitOnItemLowerPart, TVHT_ONITEMSTATEICON},
      {kWxHitOnItemIcon | kWxHitOnItemUpperPart, TVHT_ONITEMICON},
      {kWxHitOnItemButton, TVHT_ONITEMBUTTON},
      {kWxHitOnItemIndent | kWxHitOnItemUpperPart, TVHT_ONITEMINDENT},
      {kWxHitOnItemRight | kWxHitOnItemLowerPart, TVHT_ONITEMRIGHT},
      {kWxHitNowhere, TVHT_NOWHERE},
      {kWxHitAbove | kWxHitToLeft, TVHT_ABOVE | TVHT_TOLEFT},
      {kWxHitBelow | kWxHitToRight, TVHT_BELOW | TVHT_TORIGHT},
  };
  for (const Case& c : cases) EXPECT_EQ(HitFlagsFromWx(c.wx), c.tv) << std::hex << c.wx;
}

TEST(TreeRules, ToolTipTextIsCutToSeventyEightCharacters) {
  const CString a77(u'a', 77);
  struct Case {
    CString in;
    CString out;
  } cases[] = {
      {CString(u"short"), CString(u"short")},
      {CString(u'x', 78), CString(u'x', 78)},
      {CString(u'x', 200), CString(u'x', 78)},
      // A pair split by the cut is left out whole.
      {a77 + u"\U0001F600tail", a77},
      {a77 + u"b\U0001F600", a77 + u"b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutToolTipText(c.in), c.out) << c.in.ToUtf8();
}

TEST(TreeRules, TipWidthFromControlAndParentWidths) {
  EXPECT_EQ(TipWidth(true, 240, 600), 300);
  EXPECT_EQ(TipWidth(true, 300, 600), 225);
  EXPECT_EQ(TipWidth(true, 267, 600), 200);
  EXPECT_EQ(TipWidth(true, 266, 600), 300);
  EXPECT_EQ(TipWidth(false, 300, 600), 200);
}

TEST(TreeRules, EmptyRectangles) {
  EXPECT_TRUE(IsEmptyRect(RECT{0, 0, 0, 10}));
  EXPECT_TRUE(IsEmptyRect(RECT{5, 5, 10, 5}));
  EXPECT_TRUE(IsEmptyRect(RECT{10, 0, 5, 10}));
  EXPECT_FALSE(IsEmptyRect(RECT{0, 0, 1, 1}));
}
