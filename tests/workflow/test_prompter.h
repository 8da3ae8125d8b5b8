// A prompter for the workflow tests: records every message box and answers from a script (IDOK when empty);
// the save dialog answers savePath (cancelled when empty) and keeps the last request.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/prompter.h"

class RecordingPrompter : public CPrompter {
 public:
  struct Box {
    CString text, caption;
    UINT type;
  };
  RecordingPrompter() { previous_ = SetPrompter(this); }
  ~RecordingPrompter() override { SetPrompter(previous_); }

  int MessageBox(const CString& text, const CString& caption, UINT type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    boxes.push_back({text, caption, type});
    if (answers.empty()) return IDOK;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool ChooseSaveFile(const SaveFileRequest& request, CString* path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    saveRequests.push_back(request);
    *path = WithDefaultExtension(savePath, request.DefaultExt);
    return !savePath.IsEmpty();
  }
  bool OpenAddress(const CString&) override { return false; }

  std::vector<CString> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<CString> out;
    for (const Box& b : boxes) out.push_back(b.text);
    return out;
  }

  std::vector<Box> boxes;
  std::deque<int> answers;
  CString savePath;
  std::vector<SaveFileRequest> saveRequests;

 private:
  std::mutex mutex_;
  CPrompter* previous_ = nullptr;
};
