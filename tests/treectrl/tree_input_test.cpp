// Mouse, keyboard and tooltip decisions of the check-box tree.
#include <gtest/gtest.h>

#include "tests/treectrl/fake_tree_view.h"
#include "tests/treectrl/tree_test_util.h"

TEST(TreeInput, WhichPartOfAnItemAPressHits) {
  struct Case {
    UINT flags;
    bool clicked;  // WM_TREE_ITEM_CLICKED to the frame
    bool toggles;  // the check box changes
  } cases[] = {
      {TVHT_ONITEMLABEL, true, false},
      {TVHT_ONITEMSTATEICON, false, true},
      {TVHT_ONITEMICON, false, false},
      {TVHT_ONITEMBUTTON, false, false},
      {TVHT_ONITEMINDENT, false, false},
      {TVHT_ONITEMRIGHT, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TreeFixture f;
    HTREEITEM p = f.Add(u"P");
    HTREEITEM a = f.Add(u"A", p);
    f.tree.OnLButtonDown(a, c.flags);
    auto clicks = f.frame.Of(WM_TREE_ITEM_CLICKED);
    ASSERT_EQ(clicks.size(), c.clicked ? 1u : 0u);
    if (c.clicked) {
      EXPECT_EQ(clicks[0].wParam, TVHT_ONITEMLABEL);
      EXPECT_EQ(clicks[0].lParam, IntFromHandle(a));
    }
    EXPECT_EQ(f.tree.GetCheck(a), c.toggles ? TRUE : FALSE);
    EXPECT_EQ(f.tree.GetDropHilightItem(), a);
    EXPECT_TRUE(f.tree.GetItemState(a, TVIS_SELECTED));
  }
  // A press on no item selects nothing new, clears the drop highlight and tells nobody.
  TreeFixture f;
  HTREEITEM a = f.Add(u"A");
  f.tree.OnLButtonDown(a, TVHT_ONITEMLABEL);
  f.tree.OnLButtonDown(nullptr, TVHT_NOWHERE);
  EXPECT_EQ(f.frame.Count(WM_TREE_ITEM_CLICKED), 1);
  EXPECT_EQ(f.tree.GetSelectedItem(), a);
  EXPECT_EQ(f.tree.GetDropHilightItem(), nullptr);
}

TEST(TreeInput, CheckBoxClickTogglesSubtreeSelectsAndShowsTheHotLook) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  f.tree.OnLButtonDown(p, TVHT_ONITEMSTATEICON);
  EXPECT_TRUE(f.tree.GetCheck(a));
  EXPECT_EQ(f.tree.GetSelectedItem(), p);
  EXPECT_EQ(f.Image(p), kChecked + kHotImageOffset);
  f.tree.OnLButtonDown(p, TVHT_ONITEMSTATEICON);
  EXPECT_FALSE(f.tree.GetCheck(a));
  EXPECT_EQ(f.Image(p), kUnchecked + kHotImageOffset);
  EXPECT_EQ(f.parent.Count(WM_XHTMLTREE_CHECKBOX_CLICKED), 2);
}

TEST(TreeInput, ReadOnlyAndDisabledItemsKeepTheirChecks) {
  TreeFixture f;
  HTREEITEM a = f.Add(u"A");
  HTREEITEM d = f.AddDisabled(u"D", TVI_ROOT);
  f.tree.OnLButtonDown(d, TVHT_ONITEMSTATEICON);
  EXPECT_EQ(f.Rec(d).Checked, 0);
  f.tree.SetReadOnly(TRUE);
  f.tree.OnLButtonDown(a, TVHT_ONITEMSTATEICON);
  EXPECT_FALSE(f.tree.GetCheck(a));
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_CHAR, VK_SPACE) == FALSE);
  EXPECT_FALSE(f.tree.GetCheck(a));
  f.tree.SetCheck(a, TRUE);
  EXPECT_TRUE(f.tree.GetCheck(a));
}

TEST(TreeInput, SpaceTogglesTheSelectionAndIsAlwaysConsumed) {
  TreeFixture f;
  HTREEITEM a = f.Add(u"A");
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_CHAR, VK_SPACE));  // no selection
  EXPECT_FALSE(f.tree.GetCheck(a));
  f.tree.SelectItem(a);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_CHAR, VK_SPACE));
  EXPECT_TRUE(f.tree.GetCheck(a));
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_CHAR, VK_SPACE));
  EXPECT_FALSE(f.tree.GetCheck(a));
}

TEST(TreeInput, ArrowKeys) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  f.AddDisabled(u"D", p);
  HTREEITEM b = f.Add(u"B", p);
  f.tree.SelectItem(p);
  // Right on a parent whose flag is 0 expands it through the control.
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_RIGHT));
  auto sent = f.parent.Of(WM_XHTMLTREE_ITEM_EXPANDED);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].lParam, 1);
  EXPECT_FALSE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_RIGHT));  // already expanded: the tree-view's turn
  // Down skips the disabled item; Down on the last visible item is left to the tree-view.
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(f.tree.GetSelectedItem(), a);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(f.tree.GetSelectedItem(), b);
  EXPECT_FALSE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_DOWN));
  EXPECT_FALSE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_RIGHT));  // a leaf
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_UP));
  EXPECT_EQ(f.tree.GetSelectedItem(), a);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_UP));
  EXPECT_EQ(f.tree.GetSelectedItem(), p);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_LEFT));
  EXPECT_EQ(f.Rec(p).Expanded, 0);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_ADD));
  EXPECT_EQ(f.Rec(p).Expanded, 1);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_SUBTRACT));
  EXPECT_EQ(f.Rec(p).Expanded, 0);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_MULTIPLY));
  EXPECT_EQ(f.Rec(p).Expanded, 1);
}

TEST(TreeInput, ParentExpandedByItsButtonStillExpandsOnRight) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  f.Add(u"A", p);
  f.tree.SelectItem(p);
  f.tree.OnLButtonDown(p, TVHT_ONITEMBUTTON);  // the tree-view expands; the control's flag stays 0
  EXPECT_TRUE(f.tree.GetItemState(p, TVIS_EXPANDED));
  EXPECT_EQ(f.Rec(p).Expanded, 0);
  EXPECT_TRUE(f.tree.PreTranslateMessage(WM_KEYDOWN, VK_RIGHT));
  EXPECT_EQ(f.parent.Count(WM_XHTMLTREE_ITEM_EXPANDED), 1);
}

TEST(TreeInput, DoubleClicks) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  HTREEITEM d = f.AddDisabled(u"D", TVI_ROOT);
  f.Add(u"under D", d);
  EXPECT_EQ(f.tree.OnDblclk(p, TVHT_ONITEMLABEL), 0);
  EXPECT_EQ(f.tree.OnDblclk(p, TVHT_ONITEMBUTTON), 0);
  auto sent = f.parent.Of(WM_XHTMLTREE_ITEM_EXPANDED);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].lParam, 1);
  EXPECT_EQ(sent[1].lParam, 0);
  EXPECT_EQ(f.Rec(p).HasBeenExpanded, 1);
  EXPECT_EQ(f.tree.OnDblclk(a, TVHT_ONITEMLABEL), 0);
  EXPECT_EQ(f.tree.OnDblclk(p, TVHT_ONITEMRIGHT), 0);
  EXPECT_EQ(f.tree.OnDblclk(d, TVHT_ONITEMLABEL), 1);
  EXPECT_EQ(f.parent.Count(WM_XHTMLTREE_ITEM_EXPANDED), 2);
}

TEST(TreeInput, RightClicks) {
  TreeFixture f;
  MessageRecorder mainWnd;
  f.tree.MainWnd = mainWnd.hwnd;
  bool defaultRan = false;
  f.tree.OnRButtonDown(nullptr, TVHT_NOWHERE, [&] { defaultRan = true; });
  EXPECT_FALSE(defaultRan);
  EXPECT_TRUE(mainWnd.seen.empty());
  HTREEITEM a = f.Add(u"A");
  f.tree.OnRButtonDown(a, TVHT_ONITEMLABEL, [&] { defaultRan = true; });
  f.tree.OnRButtonDown(nullptr, TVHT_NOWHERE);
  EXPECT_TRUE(defaultRan);
  auto sent = mainWnd.Of(WM_TREE_ITEM_RCLICKED);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].lParam, IntFromHandle(a));
  EXPECT_EQ(sent[1].lParam, 0);
  EXPECT_EQ(f.tree.GetSelectedItem(), a);
  EXPECT_TRUE(f.frame.seen.empty());
}

TEST(TreeInput, ToolTipsOnlyForTextsCutAtTheRightEdge) {
  TreeFixture f;
  FakeTreeView view;
  view.metrics = TreeViewMetrics{236, 100, 240, 600, 18, 5};
  f.tree.SetView(&view);
  HTREEITEM a = f.tree.InsertItem(CString(CString(u'n', 100)).GetString());
  struct Case {
    int textRight;
    UINT flags;
    bool tip;
  } cases[] = {
      {233, TVHT_ONITEMLABEL, false},  // ends 3 pixels left of the edge
      {234, TVHT_ONITEMLABEL, true},
      {400, TVHT_ONITEMSTATEICON, true},
      {400, TVHT_ONITEMRIGHT, false},
  };
  for (const Case& c : cases) {
    f.tree.SetItemTextRight(a, c.textRight);
    CString tip;
    EXPECT_FALSE(f.tree.OnToolTipText(10000, a, c.flags, 236, &tip));
    EXPECT_EQ(tip.GetLength(), c.tip ? 78 : 0) << c.textRight;
  }
  EXPECT_EQ(f.tree.ToolTipCtrl->MaxTipWidth, 300);
  CString tip;
  EXPECT_TRUE(f.tree.OnToolTipText(0, a, TVHT_ONITEMLABEL, 236, &tip));
  EXPECT_TRUE(tip.IsEmpty());
  // The owner may show its own tip.
  f.parent.answer = 1;
  EXPECT_FALSE(f.tree.PrepareToolTip(a, TVHT_ONITEMLABEL, 236, &tip));
  EXPECT_EQ(f.parent.Count(WM_XHTMLTREE_DISPLAY_TOOLTIP), 3);
}

TEST(TreeInput, ToolsCoverEveryVisibleRow) {
  TreeFixture f;
  FakeTreeView view;
  view.metrics = TreeViewMetrics{236, 100, 300, 600, 18, 5};
  f.tree.SetView(&view);
  f.tree.OnFirstDraw(false);
  EXPECT_EQ(f.tree.FirstDraw, 0);
  EXPECT_EQ(f.tree.ShowImages, 0);  // no normal image list
  ASSERT_EQ(f.tree.ToolCount, 5);
  const auto& tools = f.tree.ToolTipCtrl->Tools;
  EXPECT_EQ(tools[4].Id, 10004u);
  EXPECT_EQ(tools[4].Rect.top, 72);
  EXPECT_EQ(tools[4].Rect.bottom, 89);
  EXPECT_EQ(tools[4].Rect.right, 236);
  EXPECT_EQ(f.tree.ToolTipCtrl->MaxTipWidth, 225);
  auto init = f.parent.Of(WM_XHTMLTREE_INIT_TOOLTIP);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].item, nullptr);
}
