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
  // Copies of the run's settings taken when a run starts: the source format (3 or 4) and whether rows marked
  // deleted are shown, written and exported.
  BYTE FileVersion = 0;
  int ShowDeletedRecords = 0;
};
