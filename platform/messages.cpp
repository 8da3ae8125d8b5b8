// Message target registry and synchronous sends.
#include "platform/messages.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

struct Registry {
  std::shared_mutex lock;
  std::unordered_map<HWND, CMessageTarget*> targets;
  std::uintptr_t next = 0x100;
  UiDispatcher dispatcher;
  UiPoster poster;
  std::thread::id uiThread;
  bool uiThreadSet = false;
  std::map<std::u16string, UINT> names;
};

Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

HWND RegisterMessageTarget(CMessageTarget* target) {
  Registry& r = Reg();
  std::unique_lock guard(r.lock);
  HWND h = reinterpret_cast<HWND>(r.next);
  r.next += 0x10;
  r.targets[h] = target;
  return h;
}

void UnregisterMessageTarget(HWND hwnd) {
  Registry& r = Reg();
  std::unique_lock guard(r.lock);
  r.targets.erase(hwnd);
}

bool IsWindow(HWND hwnd) {
  Registry& r = Reg();
  std::shared_lock guard(r.lock);
  return hwnd && r.targets.count(hwnd) != 0;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return 0;
  Registry& r = Reg();
  UiDispatcher dispatcher;
  {
    std::shared_lock guard(r.lock);
    if (r.targets.find(hwnd) == r.targets.end()) return 0;
    if (r.uiThreadSet && std::this_thread::get_id() != r.uiThread) {
      LRESULT posted = 0;
      if (r.poster && r.poster(hwnd, message, wParam, lParam, &posted)) return posted;
      dispatcher = r.dispatcher;
    }
  }
  LRESULT result = 0;
  auto deliver = [&] {
    CMessageTarget* target = nullptr;
    {
      std::shared_lock guard(r.lock);
      auto it = r.targets.find(hwnd);
      if (it != r.targets.end()) target = it->second;
    }
    if (target) result = target->HandleMessage(message, wParam, lParam);
  };
  if (dispatcher) {
    dispatcher(deliver);
  } else {
    deliver();
  }
  return result;
}

void SetUiDispatcher(UiDispatcher dispatcher) {
  Registry& r = Reg();
  std::unique_lock guard(r.lock);
  r.dispatcher = std::move(dispatcher);
}

void SetUiPoster(UiPoster poster) {
  Registry& r = Reg();
  std::unique_lock guard(r.lock);
  r.poster = std::move(poster);
}

UiDispatcher GetUiDispatcher() {
  Registry& r = Reg();
  std::shared_lock guard(r.lock);
  return r.dispatcher;
}

void SetUiThread() {
  Registry& r = Reg();
  std::unique_lock guard(r.lock);
  r.uiThread = std::this_thread::get_id();
  r.uiThreadSet = true;
}

bool IsUiThread() {
  Registry& r = Reg();
  std::shared_lock guard(r.lock);
  return !r.uiThreadSet || std::this_thread::get_id() == r.uiThread;
}

UINT RegisterWindowMessage(const char16_t* name) {
  Registry& r = Reg();
  std::unique_lock guard(r.lock);
  auto [it, inserted] = r.names.emplace(name ? name : u"", 0);
  if (inserted) it->second = 0xC000 + static_cast<UINT>(r.names.size() - 1);
  return it->second;
}
