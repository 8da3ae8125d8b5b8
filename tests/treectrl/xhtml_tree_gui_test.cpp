// The wx check-box tree in a real frame: worker insertion, simulated clicks, notifications, a screenshot.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "tests/treectrl/tree_test_util.h"
#include "treectrl/xhtml_tree.h"

namespace {

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

void Click(CXHtmlTree* tree, const wxPoint& client) {
  wxUIActionSimulator sim;
  sim.MouseMove(tree->ClientToScreen(client));
  Pump(150);
  sim.MouseClick();
  Pump(400);
}

// A point of the item's row that hits the given part (wx hit-test bits), scanning from the left.
wxPoint PointOn(CXHtmlTree* tree, HTREEITEM item, int wxPart) {
  wxRect row;
  tree->GetBoundingRect(tree->ToWx(item), row, false);
  const int y = row.y + row.height / 2;
  for (int x = 0; x < row.GetRight(); ++x) {
    int flags = 0;
    wxTreeItemId hit = tree->wxTreeCtrl::HitTest(wxPoint(x, y), flags);
    if (hit == tree->ToWx(item) && (flags & wxPart)) return wxPoint(x + 3, y);
  }
  ADD_FAILURE() << "no such part on the row";
  return wxPoint(0, 0);
}

size_t CountColours(const wxImage& image) {
  std::set<unsigned> colours;
  const unsigned char* p = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3) {
    colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
  }
  return colours.size();
}

}  // namespace

TEST(XHtmlTreeGui, WorkerFillsClicksNotifyAndTheTreeIsDrawn) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(20, 20), wxSize(420, 320));
  auto* tree = new CXHtmlTree(frame, 310);
  tree->Initialize(TRUE, TRUE);
  tree->SetSmartCheck(TRUE).SetShowImages(TRUE).SetReadOnly(FALSE);
  MessageRecorder mainFrame, pane;
  tree->NotifyWnd = mainFrame.hwnd;
  tree->ParentWnd = pane.hwnd;
  frame->Show();
  Pump(300);

  // The scan thread fills the tree; its calls run on this (the UI) thread.
  InstallBlockingWxUiDispatcher();
  HTREEITEM tables = nullptr, orders = nullptr, customers = nullptr, indexes = nullptr;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    tree->DeleteAllItems();
    tables = tree->InsertItem(u"Tables", 0, 0, TVI_ROOT, TVI_FIRST);
    customers = tree->InsertItem(u"Customers", 0, 0, tables, TVI_FIRST);
    tree->SetCheck(customers, TRUE);
    orders = tree->InsertItem(u"Orders", 0, 0, tables, TVI_FIRST);
    tree->SetCheck(orders, TRUE);
    tree->SetItemData(orders, 4);
    indexes = tree->InsertItem(u"INDEXES", 0, 0, orders, TVI_FIRST);
    tree->InsertItem(u"PrimaryKey", 0, 0, indexes, TVI_FIRST);
    tree->Expand(tables, TVE_EXPAND);
    done = true;
  });
  while (!done) Pump(20);
  worker.join();
  SetUiDispatcher({});
  Pump(300);
  ASSERT_TRUE(tree->ToWx(orders).IsOk());
  EXPECT_EQ(tree->wxTreeCtrl::GetItemText(tree->ToWx(orders)), "Orders");
  EXPECT_TRUE(tree->GetCheck(orders));
  EXPECT_TRUE(tree->GetCheck(tables));
  EXPECT_EQ(tree->wxTreeCtrl::GetItemState(tree->ToWx(orders)), kChecked);
  // Orders was inserted after Customers at the first place, so it shows above it.
  EXPECT_EQ(tree->GetChildItem(tables), orders);

  // A click on a label tells the frame once, with the label code and the item.
  Click(tree, PointOn(tree, orders, wxTREE_HITTEST_ONITEMLABEL));
  auto clicks = mainFrame.Of(WM_TREE_ITEM_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].wParam, TVHT_ONITEMLABEL);
  EXPECT_EQ(clicks[0].lParam, IntFromHandle(orders));
  EXPECT_EQ(tree->GetSelectedItem(), orders);
  EXPECT_EQ(tree->wxTreeCtrl::GetSelection(), tree->ToWx(orders));

  // A click on a check box unchecks that table only, shows its hot look and tells the parent.
  Click(tree, PointOn(tree, customers, wxTREE_HITTEST_ONITEMSTATEICON));
  EXPECT_FALSE(tree->GetCheck(customers));
  EXPECT_TRUE(tree->GetCheck(orders));
  EXPECT_EQ(tree->GetStateImageIndex(tables), kMixed);
  EXPECT_EQ(tree->wxTreeCtrl::GetItemState(tree->ToWx(customers)), kUnchecked + kHotImageOffset);
  EXPECT_EQ(tree->wxTreeCtrl::GetItemState(tree->ToWx(tables)), kMixed);
  auto checks = pane.Of(WM_XHTMLTREE_CHECKBOX_CLICKED);
  ASSERT_FALSE(checks.empty());
  EXPECT_EQ(checks.back().item, customers);
  EXPECT_EQ(checks.back().lParam, 0);
  EXPECT_EQ(mainFrame.Count(WM_TREE_ITEM_CLICKED), 1);
  EXPECT_EQ(tree->GetSelectedItem(), customers);

  // The drawn tree: copy the control's pixels and expect more than the background.
  tree->Refresh();
  tree->Update();
  Pump(200);
  const wxSize size = tree->GetClientSize();
  wxBitmap shot(size.x, size.y, 24);
  {
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    const wxPoint origin = tree->ClientToScreen(wxPoint(0, 0));
    mem.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
  }
  wxImage image = shot.ConvertToImage();
  image.SaveFile(wxString::FromUTF8(TREE_SCREENSHOT_PATH), wxBITMAP_TYPE_PNG);
  EXPECT_GT(CountColours(image), 1u);

  // Disabling the tree (as a save does) darkens its background.
  tree->EnableWindow(FALSE);
  EXPECT_EQ(tree->GetBackgroundColour(), wxColour(GetRValue(tree->Core().BackColor), GetGValue(tree->Core().BackColor),
                                                  GetBValue(tree->Core().BackColor)));
  EXPECT_FALSE(tree->IsEnabled());
  tree->EnableWindow(TRUE);
  frame->Destroy();
  Pump(100);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot open a display\n");
    return 1;
  }
  wxInitAllImageHandlers();
  wxTheApp->CallOnInit();
  const int rc = RUN_ALL_TESTS();
  wxEntryCleanup();
  return rc;
}
