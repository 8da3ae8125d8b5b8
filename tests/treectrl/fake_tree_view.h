// A widget stand-in for the tree tests: records what the core asks of it and reports fixed sizes.
#pragma once

#include <thread>
#include <vector>

#include "treectrl/xhtml_tree_core.h"

class FakeTreeView : public ITreeView {
 public:
  void ItemInserted(HTREEITEM item) override {
    inserted.push_back(item);
    insertThreads.push_back(std::this_thread::get_id());
  }
  void AllItemsDeleted() override { ++deletions; }
  void ItemChanged(HTREEITEM) override {}
  void ItemExpanded(HTREEITEM item, bool expanded) override { expansions.emplace_back(item, expanded); }
  void SelectionChanged(HTREEITEM) override {}
  void ControlChanged() override { ++controlChanges; }
  void ScrollLeft() override {}
  void EnsureVisible(HTREEITEM) override {}
  bool BuildCheckboxImages(int, COLORREF) override { return true; }
  void DropCheckboxImages() override {}
  bool GetViewItemRect(HTREEITEM, RECT* rect, bool) override {
    *rect = RECT{20, 0, 80, 16};
    return true;
  }
  TreeViewMetrics Metrics() override { return metrics; }

  TreeViewMetrics metrics;
  std::vector<HTREEITEM> inserted;
  std::vector<std::thread::id> insertThreads;
  std::vector<std::pair<HTREEITEM, bool>> expansions;
  int deletions = 0;
  int controlChanges = 0;
};
