/*
 * Exercises the frame's report messages, close handler, commands and log saving without any
 * window, through FakeFrame's plain-value widgets and ScriptedPrompter's scripted answers. Each
 * test builds fresh fakes, and ScriptedPrompter installs itself as the prompter for its own scope.
 * The running flag in GetApp() is global, so every case that sets it puts it back to 0. The log
 * tests check the exact bytes written: UTF-16LE, CR LF after each row, and no byte-order mark.
 */
#include "app/main_frame_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/log_file.h"
#include "tests/app/fake_frame.h"

namespace {

// A missing file gives an empty string, which the empty-log test relies on.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process id in the name keeps parallel test runs from sharing files.
std::string TempPath(const char* name) {
  return testing::TempDir() + "varazi_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace

// Each case starts from range 0..100 at position 7 and checks only the change made by its one
// message. 0x80000000 read as a signed 32-bit value is negative, so it is ignored like -5. Setting
// a range sets the position to 0 first.
TEST(ReportMessages, TableOfEffects) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM w;
    LPARAM l;
    int pos, lower, upper;
  };
  // Starting from pos 7 in range [0, 100].
  const Case cases[] = {
      {"positive position is set", WM_PROGRESS_SETPOS, 42, 0, 42, 0, 100},
      {"position 0 changes nothing", WM_PROGRESS_SETPOS, 0, 0, 7, 0, 100},
      {"negative position changes nothing", WM_PROGRESS_SETPOS, static_cast<WPARAM>(-5), 0, 7, 0, 100},
      {"position tested as a 32-bit signed value", WM_PROGRESS_SETPOS, 0x80000000u, 0, 7, 0, 100},
      {"range resets the position first", WM_PROGRESS_SETRANGE, 10, 500, 0, 10, 500},
      {"reversed range is passed on unchanged", WM_PROGRESS_SETRANGE, 50, 3, 0, 50, 3},
      {"table progress is not handled", WM_TABLEPROGRESS_SETPOS, 9, 0, 7, 0, 100},
  };
  for (const Case& c : cases) {
    FakeFrame frame;
    SendMessage(frame.GetSafeHwnd(), WM_PROGRESS_SETRANGE, 0, 100);
    SendMessage(frame.GetSafeHwnd(), WM_PROGRESS_SETPOS, 7, 0);
    LRESULT r = SendMessage(frame.GetSafeHwnd(), c.message, c.w, c.l);
    // The handled messages answer 1; the table-progress message is not handled and answers 0.
    EXPECT_EQ(r, c.message == WM_TABLEPROGRESS_SETPOS ? 0 : 1) << c.what;
    EXPECT_EQ(frame.pos, c.pos) << c.what;
    EXPECT_EQ(frame.lower, c.lower) << c.what;
    EXPECT_EQ(frame.upper, c.upper) << c.what;
  }
  // The history shows the order: the widget gets position 0 before it gets the new range.
  FakeFrame frame;
  SendMessage(frame.GetSafeHwnd(), WM_PROGRESS_SETRANGE, 1, 2);
  EXPECT_EQ(frame.progressHistory, (std::vector<std::string>{"pos 0", "range 1 2"}));
}

// The caption is read when the message is handled, so a later change to CaptionText does not reach
// it. A log line is kept verbatim, including its CR LF.
TEST(ReportMessages, TextsComeFromTheFrameMembers) {
  FakeFrame frame;
  frame.CaptionText = u"Scanning";
  EXPECT_EQ(SendMessage(frame.GetSafeHwnd(), WM_SHOW_CAPTION_TEXT, 0, 0), 1);
  frame.CaptionText = u"changed later";
  EXPECT_EQ(frame.caption, CString(u"Scanning"));
  frame.LogLine = u"first";
  SendMessage(frame.GetSafeHwnd(), WM_ADD_LOG_LINE, 0, 0);
  frame.LogLine = u"second\r\nwith a break";
  SendMessage(frame.GetSafeHwnd(), WM_ADD_LOG_LINE, 0, 0);
  ASSERT_EQ(frame.log.size(), 2u);
  EXPECT_EQ(frame.log[1], CString(u"second\r\nwith a break"));
}

// While a worker runs, closing only shows information. When idle, a Yes/No question decides. Yes
// sets StopRequested, clears the tree, leaves DefinitionPages null, logs the closed text and ends
// with -1.
TEST(CloseHandler, Decisions) {
  struct Case {
    const char* what;
    int running;
    int answer;
    const char16_t* box;
    UINT type;
    bool ends;
  };
  const Case cases[] = {
      {"refused while running", 1, IDYES, kTextStopToClose, MB_OK | MB_ICONINFORMATION, false},
      {"No keeps everything", 0, IDNO, kTextCloseQuestion, MB_YESNO | MB_ICONQUESTION, false},
      {"Yes ends the process", 0, IDYES, kTextCloseQuestion, MB_YESNO | MB_ICONQUESTION, true},
  };
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    prompter.answers.push_back(c.answer);
    FakeFrame frame;
    // Allocated with calloc; when the handler keeps the pointer, the test frees it itself.
    frame.DefinitionPages = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
    GetApp().SetRunning(c.running);
    frame.OnClose();
    ASSERT_EQ(prompter.boxes.size(), 1u) << c.what;
    EXPECT_EQ(prompter.boxes[0].text, CString(c.box)) << c.what;
    EXPECT_EQ(prompter.boxes[0].caption, CString(kAppTitle)) << c.what;
    EXPECT_EQ(prompter.boxes[0].type, c.type) << c.what;
    EXPECT_EQ(frame.ended, c.ends) << c.what;
    if (c.ends) {
      EXPECT_EQ(frame.endedWith, -1);
      EXPECT_EQ(frame.StopRequested.load(), 1);
      EXPECT_EQ(frame.treeCleared, 1);
      EXPECT_EQ(frame.DefinitionPages, nullptr);
      ASSERT_FALSE(frame.log.empty());
      EXPECT_EQ(frame.log.back(), CString(kTextClosed));
    } else {
      EXPECT_EQ(frame.StopRequested.load(), 0) << c.what;
      EXPECT_TRUE(frame.log.empty()) << c.what;
      EXPECT_NE(frame.DefinitionPages, nullptr) << c.what;
      std::free(frame.DefinitionPages);
      frame.DefinitionPages = nullptr;
    }
    GetApp().SetRunning(0);
  }
}

// Help, About and the caption bar run even while a worker runs. Help opens kHelpAddress through
// the prompter, and none of the three shows a message box.
TEST(CloseHandler, OtherCommands) {
  ScriptedPrompter prompter;
  FakeFrame frame;
  GetApp().SetRunning(1);  // Help, About and Caption Bar work while a worker runs
  frame.OnOpenHelp();
  frame.OnShowAbout();
  frame.OnViewCaptionBar();
  GetApp().SetRunning(0);
  EXPECT_EQ(prompter.opened, std::vector<CString>{CString(kHelpAddress)});
  EXPECT_EQ(frame.aboutShown, 1);
  EXPECT_EQ(frame.captionShown, 1);
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST(LogSave, FileBytes) {
  ScriptedPrompter prompter;
  FakeFrame frame;
  // The third row holds a CR LF of its own, which is written unchanged, so in the file it reads
  // like two lines.
  frame.log = {u"one", u"Z\u00e9\u4e2d", u"line\r\nbreak"};
  std::string path = TempPath("log");
  // ScriptedPrompter, with addExtension on, appends the request's default extension, so the file
  // is read back from path + ".txt".
  prompter.savePath = CString::FromUtf8(path);  // no extension: the dialog adds ".txt"
  frame.OnSaveLog();
  std::string bytes = ReadBytes(path + ".txt");
  std::string want = Utf16LeBytes(CString(kLogFileHeader) + u"\r\n\r\none\r\nZ\u00e9\u4e2d\r\nline\r\nbreak\r\n");
  EXPECT_EQ(bytes, want);
  EXPECT_EQ(bytes.substr(0, 4), std::string("F\0i\0", 4));  // no byte-order mark
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, CString(kTextLogSaved));
  EXPECT_EQ(frame.log.back(), CString(kTextLogSaved));
  EXPECT_EQ(GetApp().IsRunning(), 0);

  // A second save writes the confirmation as a row of its own.
  frame.OnSaveLog();
  bytes = ReadBytes(path + ".txt");
  EXPECT_EQ(bytes, want + Utf16LeBytes(CString(kTextLogSaved) + u"\r\n"));
  unlink((path + ".txt").c_str());
}

TEST(LogSave, Refusals) {
  struct Case {
    const char* what;
    int running;
    int treeItems;
    const char* path;  // nullptr: dialog cancelled
    const char16_t* box;
    int logRowsAdded;
  };
  // Every refusal shows one information box, adds no log row, and leaves the running flag as it
  // was.
  const Case cases[] = {
      {"while running", 1, 1, "/tmp/x.txt", kTextStopToContinue, 0},
      {"nothing scanned", 0, 0, "/tmp/x.txt", kTextSelectFile, 0},
      {"dialog cancelled", 0, 1, nullptr, kTextInvalidLogPath, 0},
      {"file cannot be created", 0, 1, "/nonexistent-dir/log.txt", kTextInvalidLogPath, 0},
  };
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    FakeFrame frame;
    frame.log = {u"row"};
    frame.treeItems = c.treeItems;
    // A null path leaves savePath empty, which ScriptedPrompter answers as a cancelled dialog.
    if (c.path) prompter.savePath = CString(c.path);
    GetApp().SetRunning(c.running);
    frame.OnSaveLog();
    ASSERT_EQ(prompter.boxes.size(), 1u) << c.what;
    EXPECT_EQ(prompter.boxes[0].text, CString(c.box)) << c.what;
    EXPECT_EQ(prompter.boxes[0].type, MB_OK | MB_ICONINFORMATION) << c.what;
    EXPECT_EQ(frame.log.size(), 1u) << c.what;
    EXPECT_EQ(GetApp().IsRunning(), c.running) << c.what;
    GetApp().SetRunning(0);
  }
}

TEST(LogSave, WriteFailureLeavesTheProgramIdleAndSaysSo) {
  // /dev/full opens, but writes to it fail, which reaches the failure that comes after the file is
  // created.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ScriptedPrompter prompter;
  FakeFrame frame;
  frame.log = {u"row"};
  prompter.savePath = u"/dev/full";
  // With the extension off, the path stays exactly /dev/full.
  prompter.addExtension = false;
  frame.OnSaveLog();
  ASSERT_EQ(prompter.boxes.size(), 1u);
  // Only the start of the text is compared, since the box may carry more after it.
  EXPECT_EQ(prompter.boxes[0].text.Left(CString(kTextLogWriteFailed).GetLength()), CString(kTextLogWriteFailed));
  EXPECT_EQ(GetApp().IsRunning(), 0);
  EXPECT_EQ(frame.log.size(), 1u);  // no "saved" line
}

TEST(LogSave, EmptyLogWritesNothingAndSaysNothing) {
  ScriptedPrompter prompter;
  FakeFrame frame;
  std::string path = TempPath("empty.txt");
  prompter.savePath = CString::FromUtf8(path);
  frame.OnSaveLog();
  EXPECT_TRUE(prompter.boxes.empty());
  // Passes whether the file was never created or was created empty.
  EXPECT_EQ(ReadBytes(path), std::string());
  EXPECT_EQ(GetApp().IsRunning(), 0);
  unlink(path.c_str());
}
