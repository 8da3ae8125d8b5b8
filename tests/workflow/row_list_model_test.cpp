// The row list's compact storage: batches, cells, item data, removal and single-cell edits.
#include <gtest/gtest.h>

#include "app/row_list_model.h"

TEST(RowListModel, KeepsBatchesCellsAndItemData) {
  CRowListModel model;
  int changes = 0;
  model.OnChanged = [&](CRowListModel::Change) { ++changes; };
  model.SetColumns({{u"A", 200}, {u"B", 200}, {u"Deleted", 200}});
  CRowBatch batch;
  for (int i = 0; i < 5000; ++i) {
    batch.BeginRow(i);
    batch.AddCell(CString(std::u16string(static_cast<size_t>(i % 7), u'x')));
    batch.AddCell(u"b");
    batch.AddCell(u"");
    if (i % 2) batch.DropRow();  // odd rows removed again: their ordinals stay used
  }
  model.AppendRows(batch);
  ASSERT_EQ(model.GetItemCount(), 2500);
  EXPECT_EQ(model.GetItemData(3), 6);
  EXPECT_EQ(model.GetItemText(3, 0).GetLength(), 6);
  EXPECT_EQ(model.GetItemText(3, 1).ToUtf8(), "b");
  EXPECT_EQ(model.GetItemText(3, 2).ToUtf8(), "");
  EXPECT_EQ(model.GetItemText(3, 9).ToUtf8(), "");  // a cell the row does not have
  EXPECT_TRUE(model.SetItemText(3, 4, u"far"));
  EXPECT_EQ(model.GetItemText(3, 4).ToUtf8(), "far");
  EXPECT_EQ(model.GetItemText(3, 1).ToUtf8(), "b");
  EXPECT_EQ(model.InsertItem(99999, u"z"), 2500);
  EXPECT_TRUE(model.DeleteItem(2500));
  EXPECT_EQ(model.GetItemCount(), 2500);
  model.DeleteAllItems();
  EXPECT_EQ(model.GetItemCount(), 0);
  EXPECT_EQ(model.TextUnitsHeld(), 0u);
  EXPECT_GE(changes, 5);
}
