// Items, selection, expansion, deletion, colours and calls from a worker thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "tests/treectrl/fake_tree_view.h"
#include "tests/treectrl/tree_test_util.h"

namespace {
std::vector<CString> ChildTexts(CXHtmlTreeCore& tree, HTREEITEM parent) {
  std::vector<CString> out;
  for (HTREEITEM i = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent); i;
       i = tree.GetNextSiblingItem(i)) {
    out.push_back(tree.GetItemText(i));
  }
  return out;
}
}  // namespace

TEST(TreeItems, InsertPositions) {
  struct Case {
    HTREEITEM after;
    std::vector<CString> order;
  } cases[] = {
      {TVI_FIRST, {u"three", u"two", u"one"}},
      {TVI_LAST, {u"one", u"two", u"three"}},
      {TVI_SORT, {u"one", u"three", u"two"}},
  };
  for (const Case& c : cases) {
    TreeFixture f;
    HTREEITEM p = f.Add(u"P");
    for (const char16_t* t : {u"one", u"two", u"three"}) f.Add(t, p, c.after);
    EXPECT_EQ(ChildTexts(f.tree, p), c.order);
  }
  // After a given sibling; an insert-after item from elsewhere inserts nothing.
  TreeFixture f;
  HTREEITEM a = f.Add(u"a");
  f.Add(u"c");
  f.Add(u"b", TVI_ROOT, a);
  EXPECT_EQ(ChildTexts(f.tree, TVI_ROOT), (std::vector<CString>{u"a", u"b", u"c"}));
  HTREEITEM child = f.Add(u"x", a);
  EXPECT_EQ(f.Add(u"y", TVI_ROOT, child), nullptr);
  EXPECT_EQ(f.tree.GetRecordCount(), 4u);
}

TEST(TreeItems, TextsDataAndImages) {
  TreeFixture f;
  HTREEITEM a = f.Add(u"Orders");
  EXPECT_EQ(f.tree.GetItemText(nullptr), CString());
  EXPECT_EQ(f.tree.GetItemText(a, TRUE), CString(u"Orders"));
  EXPECT_TRUE(f.tree.SetItemData(a, 1234));
  EXPECT_EQ(f.tree.GetItemData(a), 1234u);
  EXPECT_EQ(f.tree.GetItemData(nullptr), 0u);
  EXPECT_LT(IntFromHandle(a), 0x7FFFFFFF);  // fits the listing's int ids
  EXPECT_EQ(f.Rec(a).TreeWnd, f.tree.GetSafeHwnd());

  f.tree.SetShowImages(FALSE);
  HTREEITEM b = f.Add(u"b");
  EXPECT_EQ(f.tree.GetItemImage(b), kNoImageIndex);
  EXPECT_EQ(f.tree.Model().Find(b)->selectedImage, kNoImageIndex);
  f.tree.SetNormalImageWidth(16);
  EXPECT_EQ(f.tree.GetImageWidth(b), -16);
  EXPECT_EQ(f.tree.GetImageWidth(a), 16);
  FakeTreeView view;
  f.tree.SetView(&view);
  f.tree.SetItemTextRight(b, 70);
  RECT r;
  ASSERT_TRUE(f.tree.GetItemRect(b, &r, TRUE));
  EXPECT_EQ(r.left, 4);  // one image width further left
  EXPECT_EQ(r.right, 70);
}

TEST(TreeItems, SelectItemNotifiesTheOwnerOnce) {
  TreeFixture f;
  HTREEITEM a = f.Add(u"a");
  HTREEITEM b = f.Add(u"b");
  HTREEITEM d = f.AddDisabled(u"d", TVI_ROOT);
  EXPECT_TRUE(f.tree.SelectItem(a));
  EXPECT_EQ(f.parent.Count(WM_NOTIFY), 1);
  EXPECT_EQ(f.tree.GetSelectedItem(), a);
  EXPECT_TRUE(f.tree.SelectItem(a));
  EXPECT_EQ(f.parent.Count(WM_NOTIFY), 1);
  f.tree.SelectItem(d);
  EXPECT_EQ(f.tree.GetSelectedItem(), a);
  f.tree.SelectItem(b);
  auto notes = f.parent.Of(WM_NOTIFY);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].item, b);
  EXPECT_EQ(f.tree.LastSelChanged, b);
}

TEST(TreeItems, ExpandKeepsTheControlsFlagAndReports) {
  TreeFixture f;
  FakeTreeView view;
  f.tree.SetView(&view);
  HTREEITEM p = f.Add(u"P");
  HTREEITEM leaf = f.Add(u"leaf", p);
  EXPECT_TRUE(f.tree.Expand(p, TVE_TOGGLE));
  f.tree.Expand(p, TVE_TOGGLE);
  auto sent = f.parent.Of(WM_XHTMLTREE_ITEM_EXPANDED);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].lParam, 1);
  EXPECT_EQ(sent[1].lParam, 0);
  EXPECT_EQ(f.Rec(p).HasBeenExpanded, 1);
  EXPECT_EQ(view.expansions.size(), 2u);
  f.parent.seen.clear();
  EXPECT_FALSE(f.tree.Expand(leaf, TVE_EXPAND));
  EXPECT_TRUE(f.parent.seen.empty());
}

TEST(TreeItems, CollapseBranchStopsWhenTheFirstChildIsALeaf) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  f.Add(u"leaf", p);
  HTREEITEM c = f.Add(u"C", p);
  f.Add(u"grandchild", c);
  f.tree.ExpandBranch(p);
  EXPECT_EQ(f.Rec(c).Expanded, 1);
  f.tree.CollapseBranch(p);
  EXPECT_EQ(f.Rec(p).Expanded, 0);
  EXPECT_EQ(f.Rec(c).Expanded, 1);
}

TEST(TreeItems, DeleteAllItemsFreesEveryRecordAndRestoresBusy) {
  TreeFixture f;
  HTREEITEM p = f.Add(u"P");
  f.Add(u"a", p);
  f.tree.SelectItem(p);
  f.tree.DeleteAllItems();
  EXPECT_EQ(f.tree.GetRecordCount(), 0u);
  EXPECT_EQ(f.tree.GetCount(), 0u);
  EXPECT_EQ(f.tree.Busy, 0);
  EXPECT_EQ(f.tree.GetItemDataStruct(p), nullptr);
  EXPECT_EQ(f.tree.GetSelectedItem(), nullptr);
  HTREEITEM q = f.Add(u"Q");
  EXPECT_NE(q, p);  // handles are not reused
}

TEST(TreeItems, DisablingDarkensTheBackgroundAndGraysTheText) {
  TreeFixture f;
  HTREEITEM a = f.Add(u"a");
  HTREEITEM b = f.Add(u"b");
  f.tree.SelectItem(b);
  const TreeSystemColors sys;
  EXPECT_FALSE(f.tree.EnableWindow(FALSE));
  EXPECT_EQ(f.tree.BackColor, RGB(245, 245, 245));
  EXPECT_EQ(f.tree.GetItemColors(a).Text, sys.GrayText);
  EXPECT_EQ(f.tree.GetItemColors(a).TextBack, RGB(245, 245, 245));
  EXPECT_EQ(f.tree.GetItemColors(b).Text, sys.HighlightText);
  EXPECT_EQ(f.tree.GetItemColors(b).TextBack, sys.Highlight);
  EXPECT_TRUE(f.tree.EnableWindow(TRUE));
  EXPECT_EQ(f.tree.BackColor, sys.Window);
  EXPECT_EQ(f.tree.GetItemColors(a).Text, sys.WindowText);

  f.tree.OwnBackColor = RGB(1, 2, 3);
  f.tree.EnableWindow(TRUE);
  EXPECT_EQ(f.tree.BackColor, RGB(1, 2, 3));
  // An item without a record (never the case for inserted items) uses the control's colours, even selected.
  HTREEITEM bare = f.tree.Model().Insert(TVI_ROOT, TVI_LAST, u"bare", 0, 0, 0);
  f.tree.Model().SetSelection(bare);
  EXPECT_EQ(f.tree.GetItemColors(bare).Text, f.tree.TextColor);
  EXPECT_EQ(f.tree.GetItemColors(bare).TextBack, RGB(1, 2, 3));
  // A disabled item is drawn gray whatever its state.
  HTREEITEM d = f.AddDisabled(u"d", TVI_ROOT);
  EXPECT_EQ(f.tree.GetItemColors(d).Text, f.tree.DisabledTextColor);
}

// A UI thread of its own for the test: runs posted calls in order.
class TestUiThread {
 public:
  TestUiThread() {
    std::future<void> ready = m_readyPromise.get_future();
    m_thread = std::thread([this] { Run(); });
    ready.wait();
  }
  ~TestUiThread() {
    {
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  void RunAndWait(const std::function<void()>& call) {
    std::promise<void> done;
    {
      std::lock_guard lock(m_lock);
      m_calls.push_back([&] {
        call();
        done.set_value();
      });
    }
    m_cv.notify_all();
    done.get_future().wait();
  }
  std::thread::id Id() const { return m_thread.get_id(); }

 private:
  void Run() {
    SetUiThread();
    m_readyPromise.set_value();
    std::unique_lock lock(m_lock);
    for (;;) {
      m_cv.wait(lock, [this] { return m_stop || !m_calls.empty(); });
      if (m_calls.empty()) return;
      auto call = std::move(m_calls.front());
      m_calls.pop_front();
      lock.unlock();
      call();
      lock.lock();
    }
  }
  std::promise<void> m_readyPromise;
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_calls;
  bool m_stop = false;
  std::thread m_thread;
};

TEST(TreeItems, WorkerCallsRunOnTheUiThread) {
  TreeFixture f;
  FakeTreeView view;
  f.tree.SetView(&view);
  {
    TestUiThread ui;
    SetUiDispatcher([&ui](const std::function<void()>& call) { ui.RunAndWait(call); });
    // This thread is now a worker: it lists a table as the scan does.
    HTREEITEM tables = f.Add(u"Tables", TVI_ROOT, TVI_FIRST);
    HTREEITEM t = f.Add(u"T", tables, TVI_FIRST);
    f.tree.SetCheck(t, TRUE);
    f.tree.SetItemData(t, 7);
    f.tree.Expand(tables, TVE_EXPAND);
    EXPECT_TRUE(f.tree.GetCheck(tables));
    EXPECT_EQ(f.tree.GetItemData(t), 7u);
    EXPECT_EQ(f.tree.GetItemText(t), CString(u"T"));
    ASSERT_EQ(view.insertThreads.size(), 2u);
    for (auto id : view.insertThreads) EXPECT_EQ(id, ui.Id());
    SetUiDispatcher({});
  }
  SetUiThread();  // give the role back to the test's thread
  EXPECT_EQ(f.parent.Count(WM_XHTMLTREE_CHECKBOX_CLICKED), 1);
}
