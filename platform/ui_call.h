// Runs a call on the UI thread through the installed dispatcher and hands back its result.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "platform/messages.h"

// On the UI thread, or with no dispatcher installed (tests, start-up), the call runs at once on the calling
// thread. From any other thread it runs on the UI thread while the caller waits. When the dispatcher drops
// the call (the GUI is gone), the result is a value-initialised R.
template <class F>
auto CallOnUiThread(F&& call) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  UiDispatcher dispatcher;
  if (!IsUiThread()) dispatcher = GetUiDispatcher();
  if (!dispatcher) return call();
  if constexpr (std::is_void_v<R>) {
    dispatcher([&] { call(); });
  } else {
    std::optional<R> result;
    dispatcher([&] { result.emplace(call()); });
    if (!result) return R{};
    return std::move(*result);
  }
}
