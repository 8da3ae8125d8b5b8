// Smart check: propagation down the subtree, counters up the ancestors, and the listing's tree.
#include <gtest/gtest.h>

#include "tests/treectrl/tree_test_util.h"

TEST(SmartCheck, ParentFollowsItsChildren) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  HTREEITEM b = f.Add(u"B", p);
  EXPECT_EQ(f.Image(p), kUnchecked);

  f.tree.SetCheck(a, TRUE);
  EXPECT_EQ(f.Image(a), kChecked);
  EXPECT_EQ(f.Image(p), kMixed);
  EXPECT_FALSE(f.tree.GetCheck(p));

  f.tree.SetCheck(b, TRUE);
  EXPECT_EQ(f.Image(p), kChecked);
  EXPECT_EQ(f.Rec(p).Checked, 1);
  EXPECT_TRUE(f.tree.GetCheck(p));
  EXPECT_EQ(f.Rec(p).DescendantCount, 2);
  EXPECT_EQ(f.Rec(p).CheckedCount, 2);
}

TEST(SmartCheck, UncheckingLowersEveryAncestorByTheSubtreeAndTheAncestorsThatTurned) {
  TreeFixture f;
  HTREEITEM g = f.Add(u"G");
  HTREEITEM q = f.Add(u"Q", g);
  f.Add(u"T", g);
  HTREEITEM p = f.Add(u"P", q);
  HTREEITEM s = f.Add(u"S", q);
  HTREEITEM a = f.Add(u"A", p);
  HTREEITEM b = f.Add(u"B", p);
  f.tree.SetCheck(p, TRUE);
  f.tree.SetCheck(s, TRUE);
  ASSERT_TRUE(f.tree.GetCheck(q));
  EXPECT_EQ(f.Rec(g).DescendantCount, 6);
  EXPECT_EQ(f.Rec(g).CheckedCount, 5);  // all but T
  EXPECT_EQ(f.Image(g), kMixed);

  f.tree.SetCheck(p, FALSE);
  EXPECT_FALSE(f.tree.GetCheck(a));
  EXPECT_FALSE(f.tree.GetCheck(b));
  EXPECT_EQ(f.Rec(p).CheckedCount, 0);
  EXPECT_EQ(f.Rec(q).CheckedCount, 1);  // 4 - 3
  EXPECT_EQ(f.Rec(q).Checked, 0);
  EXPECT_EQ(f.Rec(g).CheckedCount, 1);  // 5 - 3 - 1 (Q turned unchecked)
  EXPECT_EQ(f.Image(q), kMixed);
  EXPECT_EQ(f.Image(a), kUnchecked);
}

TEST(SmartCheck, CheckingAnItemChecksItsWholeSubtreeAndRaisesAncestors) {
  TreeFixture f;
  HTREEITEM r = f.Add(u"R");
  HTREEITEM g = f.Add(u"G", r);
  f.Add(u"W", r);
  HTREEITEM x = f.Add(u"X", g);
  HTREEITEM y = f.Add(u"Y", x);
  HTREEITEM z = f.Add(u"Z", g);
  f.tree.SetCheck(z, TRUE);
  EXPECT_EQ(f.Rec(r).CheckedCount, 1);

  f.tree.SetCheck(g, TRUE);
  for (HTREEITEM i : {g, x, y, z}) {
    EXPECT_TRUE(f.tree.GetCheck(i));
    EXPECT_EQ(f.Image(i), kChecked);
  }
  EXPECT_EQ(f.Rec(x).CheckedCount, 1);
  EXPECT_EQ(f.Rec(r).CheckedCount, 4);  // 1 + G's two unchecked descendants + G
  EXPECT_EQ(f.Rec(r).DescendantCount, 5);
  EXPECT_EQ(f.Image(r), kMixed);
}

TEST(SmartCheck, SetCheckSendsCheckboxClickedEvenWithoutChange) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  f.tree.SetCheck(a, TRUE);
  f.parent.seen.clear();
  f.tree.SetCheck(a, TRUE);
  EXPECT_EQ(f.Rec(p).CheckedCount, 1);
  auto sent = f.parent.Of(WM_XHTMLTREE_CHECKBOX_CLICKED);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].item, a);
  EXPECT_EQ(sent[0].lParam, 1);
  EXPECT_EQ(f.frame.seen.size(), 0u);  // the frame only hears of label clicks
}

TEST(SmartCheck, ReadOnlyStillLetsSetCheckButCheckBoxesOffDoNothing) {
  TreeFixture f;
  f.tree.SetReadOnly(TRUE);
  HTREEITEM a = f.Add(u"A");
  f.tree.SetCheck(a, TRUE);
  EXPECT_TRUE(f.tree.GetCheck(a));

  CXHtmlTreeCore plain;
  MessageRecorder parent;
  plain.ParentWnd = parent.hwnd;
  plain.Initialize(FALSE, FALSE);
  HTREEITEM b = plain.InsertItem(u"B");
  plain.SetCheck(b, TRUE);
  EXPECT_FALSE(plain.GetCheck(b));
  EXPECT_EQ(plain.GetItemDataStruct(b)->Checked, 0);
  EXPECT_TRUE(parent.seen.empty());
}

TEST(SmartCheck, WithoutSmartCheckAnItemShowsItsOwnStateOnly) {
  TreeFixture f;
  f.tree.SetSmartCheck(FALSE);
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  f.tree.SetCheck(p, TRUE);
  EXPECT_EQ(f.Image(p), kChecked);
  EXPECT_FALSE(f.tree.GetCheck(a));
  EXPECT_EQ(f.Rec(p).DescendantCount, 0);
}

TEST(SmartCheck, DisabledAndSeparatorItemsIgnoreSetCheck) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM d = f.AddDisabled(u"D", p);
  EXPECT_EQ(f.Image(d), kUnchecked + kDisabledImageOffset);
  f.parent.seen.clear();
  f.tree.SetCheck(d, TRUE);
  EXPECT_EQ(f.Rec(d).Checked, 0);
  EXPECT_TRUE(f.parent.seen.empty());
}

// The scan lists a table, checks it, then inserts its "INDEXES" node and the index nodes below it unchecked.
// The table must stay checked: a save that follows the check boxes would otherwise drop every table with an
// index although the user unchecked nothing.
TEST(SmartCheck, ListedTablesStayCheckedWhenTheirIndexNodesArrive) {
  TreeFixture f;
  HTREEITEM tables = f.Add(u"Tables", TVI_ROOT, TVI_FIRST);
  HTREEITEM plain = f.Add(u"Plain", tables, TVI_FIRST);
  f.tree.SetCheck(plain, TRUE);
  HTREEITEM orders = f.Add(u"Orders", tables, TVI_FIRST);
  f.tree.SetCheck(orders, TRUE);
  HTREEITEM indexes = f.Add(u"INDEXES", orders, TVI_FIRST);
  HTREEITEM index = f.Add(u"PrimaryKey", indexes, TVI_FIRST);
  HTREEITEM column = f.Add(u"Column Names : Id", index, TVI_FIRST);
  f.Add(u"IsPrimary : True", index, TVI_FIRST);
  HTREEITEM queries = f.Add(u"QUERIES", TVI_ROOT, TVI_FIRST);
  HTREEITEM q1 = f.Add(u"Q1", queries, TVI_FIRST);
  f.tree.SetCheck(q1, TRUE);
  HTREEITEM q2 = f.Add(u"Q2", queries, TVI_FIRST);
  f.tree.SetCheck(q2, TRUE);

  for (HTREEITEM i : {tables, plain, orders, indexes, index, queries, q1, q2}) {
    EXPECT_TRUE(f.tree.GetCheck(i)) << f.tree.GetItemText(i).ToUtf8();
    EXPECT_EQ(f.Image(i), kChecked) << f.tree.GetItemText(i).ToUtf8();
  }
  EXPECT_EQ(f.Rec(tables).DescendantCount, 6);
  EXPECT_EQ(f.Rec(tables).CheckedCount, 6);

  // The user's own unchecking still shows up the hierarchy.
  f.tree.SetCheck(column, FALSE);
  for (HTREEITEM i : {index, indexes, orders, tables}) EXPECT_EQ(f.Image(i), kMixed);
  EXPECT_FALSE(f.tree.GetCheck(orders));
  // Unchecking a mixed node clears everything below it.
  f.tree.SetCheck(indexes, FALSE);
  EXPECT_EQ(f.Image(indexes), kUnchecked);
  EXPECT_EQ(f.Rec(tables).CheckedCount, 1);  // Plain only
  EXPECT_EQ(f.Image(orders), kUnchecked);
  EXPECT_EQ(f.Image(tables), kMixed);
  f.tree.SetCheck(orders, TRUE);
  EXPECT_TRUE(f.tree.GetCheck(column));
  EXPECT_TRUE(f.tree.GetCheck(tables));
}

TEST(SmartCheck, UncheckedParentKeepsNewItemsUnchecked) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  HTREEITEM a = f.Add(u"A", p);
  EXPECT_FALSE(f.tree.GetCheck(a));
  EXPECT_FALSE(f.tree.GetCheck(p));
  EXPECT_EQ(f.Rec(p).DescendantCount, 1);
  EXPECT_EQ(f.Rec(p).CheckedCount, 0);
}
