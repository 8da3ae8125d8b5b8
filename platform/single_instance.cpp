// CSingleInstanceMutex over flock.
#include "platform/single_instance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the lock file, creating it readable and writable for every user when it is missing. Close-on-exec, so
// programs we start (a browser for the help page) never carry the lock past our end.
int OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fchmod(fd, 0666);  // the umask must not keep other users out
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

std::string CSingleInstanceMutex::LockFileName(const CString& name) {
  std::string s = name.ToUtf8();
  for (char& c : s) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                c == '-';
    if (!keep) c = '_';
  }
  return s + ".lock";
}

CSingleInstanceMutex::CSingleInstanceMutex(const CString& name, const std::string& folder) {
  Mutex = OpenLockFile(folder + "/" + LockFileName(name));
  if (Mutex < 0) {
    LastError = static_cast<DWORD>(errno);
    return;
  }
  if (flock(Mutex, LOCK_EX | LOCK_NB) != 0) {
    LastError = (errno == EWOULDBLOCK) ? ERROR_ALREADY_EXISTS : static_cast<DWORD>(errno);
    close(Mutex);
    Mutex = -1;
  }
}

CSingleInstanceMutex::~CSingleInstanceMutex() {
  if (Mutex >= 0) close(Mutex);
  Mutex = -1;
}
