// Test doubles for the main frame's widgets and the prompter.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/main_frame_base.h"
#include "platform/prompter.h"

// A main frame whose widgets are plain values, recording what the report messages did to them.
class FakeFrame : public CMainFrameBase {
 public:
  int pos = -100, lower = -100, upper = -100;
  std::vector<std::string> progressHistory;  // "pos N" / "range L H", in order
  CString caption;
  int captionShown = 0;
  std::vector<CString> log;
  int treeItems = 1;
  int aboutShown = 0;
  int endedWith = 0;
  bool ended = false;
  int treeCleared = 0;

 protected:
  void ProgressSetPos(int p) override {
    pos = p;
    progressHistory.push_back("pos " + std::to_string(p));
  }
  void ProgressSetRange(int lo, int hi) override {
    lower = lo;
    upper = hi;
    progressHistory.push_back("range " + std::to_string(lo) + " " + std::to_string(hi));
  }
  void CaptionBarSetText(const CString& text) override { caption = text; }
  void CaptionBarShow() override { ++captionShown; }
  void LogListAppend(const CString& text) override { log.push_back(text); }
  int LogListCount() const override { return static_cast<int>(log.size()); }
  CString LogListText(int row) const override { return log[static_cast<size_t>(row)]; }
  int ObjectTreeCount() const override { return treeItems; }
  void ShowAboutBox() override { ++aboutShown; }
  void ClearObjectTree() override { ++treeCleared; }
  void EndProcess(int code) override {
    ended = true;
    endedWith = code;
  }
};

// Answers questions from a script and records every message box.
class ScriptedPrompter : public CPrompter {
 public:
  struct Box {
    CString text, caption;
    UINT type;
  };
  std::vector<Box> boxes;
  std::deque<int> answers;  // for MessageBox; IDOK when empty
  CString savePath;         // empty: the save dialog is cancelled
  bool addExtension = true; // as the dialog does for a name without one
  std::vector<CString> opened;

  ScriptedPrompter() { previous_ = SetPrompter(this); }
  ~ScriptedPrompter() override { SetPrompter(previous_); }

  int MessageBox(const CString& text, const CString& caption, UINT type) override {
    boxes.push_back({text, caption, type});
    if (answers.empty()) return IDOK;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool ChooseSaveFile(const SaveFileRequest& request, CString* path) override {
    *path = addExtension ? WithDefaultExtension(savePath, request.DefaultExt) : savePath;
    return !savePath.IsEmpty();
  }
  bool OpenAddress(const CString& address) override {
    opened.push_back(address);
    return true;
  }

 private:
  CPrompter* previous_ = nullptr;
};
