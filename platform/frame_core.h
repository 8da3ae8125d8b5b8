// The main frame's state that the engine and the workers read without knowing the GUI.
#pragma once

#include <atomic>

#include "platform/win_types.h"

// CMainFrame derives from this; the engine polls StopRequested through MdbParent::Frame.
class CMainFrameCore {
 public:
  virtual ~CMainFrameCore() = default;
  // Set by Stop and close on the UI thread, polled by the scan, the walks and the writer.
  std::atomic<BYTE> StopRequested{0};
};
