// CSingleInstanceMutex: the machine-wide single-instance guard. A named mutex becomes an exclusive flock on
// a lock file named after it in a folder every user can reach; the lock ends with the process however the
// process ends.
#pragma once

#include <string>

#include "platform/cstring.h"
#include "platform/win_types.h"

constexpr DWORD ERROR_ALREADY_EXISTS = 183;

class CSingleInstanceMutex {
 public:
  // Takes the lock at once. folder defaults to /tmp.
  explicit CSingleInstanceMutex(const CString& name, const std::string& folder = "/tmp");
  ~CSingleInstanceMutex();
  CSingleInstanceMutex(const CSingleInstanceMutex&) = delete;
  CSingleInstanceMutex& operator=(const CSingleInstanceMutex&) = delete;

  // True when another process holds the lock. Any other failure (no folder, no access) lets the start go on.
  bool IsAnotherInstanceRunning() const { return LastError == ERROR_ALREADY_EXISTS; }

  // The lock file's name for a mutex name: every character outside [A-Za-z0-9._-] becomes '_'.
  static std::string LockFileName(const CString& name);

  DWORD LastError = 0;
  int Mutex = -1;  // descriptor holding the lock, -1 when none
};
