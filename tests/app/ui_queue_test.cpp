// The UI call queue and the worker handle, driven the way the GUI drives them, without a display.
#include "platform/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "platform/worker_thread.h"
#include "tests/app/fake_frame.h"

namespace {

// Installs a queue with the test thread as the UI thread; a waker counts the wakes.
struct InstalledQueue {
  UiCallQueue queue;
  std::atomic<int> wakes{0};
  InstalledQueue() {
    queue.SetWaker([this] { ++wakes; });
    CMainFrameBase::RegisterCoalescedReports(queue);
    queue.Install();
  }
  ~InstalledQueue() { queue.Uninstall(); }
};

}  // namespace

TEST(UiQueue, WorkerSendsRunOnTheUiThreadInOrder) {
  InstalledQueue q;
  FakeFrame frame;
  std::thread::id handlerThread;
  WorkerThread worker;
  worker.Start([&] {
    for (int i = 0; i < 50; ++i) {
      frame.LogLine.Format("line %d", i);
      SendMessage(frame.GetSafeHwnd(), WM_ADD_LOG_LINE, 0, 0);
    }
    frame.CaptionText = u"done";
    SendMessage(frame.GetSafeHwnd(), WM_SHOW_CAPTION_TEXT, 0, 0);
  });
  worker.Join();  // drains while it waits
  ASSERT_EQ(frame.log.size(), 50u);
  EXPECT_EQ(frame.log[49], CString(u"line 49"));
  EXPECT_EQ(frame.caption, CString(u"done"));
  EXPECT_FALSE(worker.IsAlive());
  EXPECT_EQ(q.queue.PendingCount(), 0u);
}

TEST(UiQueue, ProgressPositionsCoalesceButKeepTheirOrderAndEnd) {
  InstalledQueue q;
  FakeFrame frame;
  HWND h = frame.GetSafeHwnd();
  std::atomic<bool> stage1{false};
  WorkerThread worker;
  worker.Start([&] {
    for (int i = 1; i <= 100000; ++i) EXPECT_EQ(SendMessage(h, WM_PROGRESS_SETPOS, static_cast<WPARAM>(i), 0), 1);
    EXPECT_EQ(SendMessage(h, WM_PROGRESS_SETPOS, 0, 0), 1);  // no effect: never reaches the bar
    stage1 = true;
    SendMessage(h, WM_PROGRESS_SETRANGE, 0, 10);  // waits: everything before it runs first
    SendMessage(h, WM_PROGRESS_SETPOS, 3, 0);
    SendMessage(h, WM_PROGRESS_SETPOS, static_cast<WPARAM>(-1), 0);
  });
  while (!stage1) std::this_thread::yield();
  // Nothing drained yet: the whole burst waits as one pending send, with one wake.
  EXPECT_EQ(frame.pos, -100);
  EXPECT_EQ(q.wakes.load(), 1);
  worker.Join();
  q.queue.Drain();
  EXPECT_EQ(frame.progressHistory, (std::vector<std::string>{"pos 100000", "pos 0", "range 0 10", "pos 3"}));
}

TEST(UiQueue, CloseWaitsForAStoppedWorkerThatStillSends) {
  InstalledQueue q;
  ScriptedPrompter prompter;
  prompter.answers.push_back(IDYES);
  FakeFrame frame;
  std::atomic<bool> started{false};
  std::atomic<int> sentAfterStop{0};
  GetApp().SetRunning(1);
  frame.Worker.Start([&] {
    started = true;
    while (!frame.StopRequested.load()) std::this_thread::yield();
    // Told to stop, it still reports a few lines before it lets go of the engine.
    for (int i = 0; i < 20; ++i) {
      frame.LogLine = u"worker";
      SendMessage(frame.GetSafeHwnd(), WM_ADD_LOG_LINE, 0, 0);
      ++sentAfterStop;
    }
  });
  while (!started) std::this_thread::yield();
  GetApp().SetRunning(0);  // Stop: cleared at once, the worker still runs
  frame.OnClose();
  EXPECT_TRUE(frame.ended);
  EXPECT_FALSE(frame.Worker.IsAlive());
  EXPECT_EQ(sentAfterStop.load(), 20);
  ASSERT_EQ(frame.log.size(), 21u);
  EXPECT_EQ(frame.log.back(), CString(kTextClosed));
}

TEST(UiQueue, AbandonReleasesAWaitingSender) {
  UiCallQueue queue;
  std::atomic<bool> returned{false};
  std::thread t([&] {
    queue.RunAndWait([] { FAIL() << "must not run"; });
    returned = true;
  });
  while (queue.PendingCount() == 0) std::this_thread::yield();
  queue.Abandon();
  t.join();
  EXPECT_TRUE(returned);
}

TEST(UiQueue, HandlerExceptionReachesTheSender) {
  UiCallQueue queue;
  std::atomic<bool> caught{false};
  std::thread t([&] {
    try {
      queue.RunAndWait([] { throw 7; });
    } catch (int) {
      caught = true;
    }
  });
  while (queue.PendingCount() == 0) std::this_thread::yield();
  queue.Drain();
  t.join();
  EXPECT_TRUE(caught);
}

TEST(WorkerThread, OneAtATime) {
  WorkerThread worker;
  std::atomic<bool> release{false};
  EXPECT_TRUE(worker.Start([&] {
    while (!release) std::this_thread::yield();
  }));
  EXPECT_TRUE(worker.IsAlive());
  EXPECT_FALSE(worker.Start([] {}));
  release = true;
  worker.Join();
  EXPECT_FALSE(worker.IsAlive());
  EXPECT_TRUE(worker.Start([] {}));
  worker.Join();
}
