// The UI dispatcher for wx: worker sends go through one UiCallQueue, drained on the UI thread through
// wxTheApp->CallAfter.
#pragma once

class UiCallQueue;

// The process's queue (one per process).
UiCallQueue& WxUiQueue();
// Installs the queue as the UI dispatcher with the calling thread (the wx main thread) as the UI thread.
void InstallAppUiDispatcher();
// Removes it and releases any sender still waiting (shutdown).
void UninstallAppUiDispatcher();
