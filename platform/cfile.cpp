// CFile over POSIX file descriptors.
#include "platform/cfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int CauseOf(int err) {
  switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case EACCES:
    case EPERM: return CFileException::accessDenied;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EWOULDBLOCK: return CFileException::sharingViolation;
    case ENOSPC: return CFileException::diskFull;
    case ENAMETOOLONG:
    case ENOTDIR: return CFileException::badPath;
    case ESPIPE:
    case EINVAL: return CFileException::badSeek;
    default: return CFileException::genericException;
  }
}

}  // namespace

CString CFileException::GetErrorMessage() const {
  CString msg;
  msg.Format("file error %d (%s)", m_cause, std::strerror(static_cast<int>(m_lOsError)));
  if (!m_strFileName.IsEmpty()) msg += CString(u": ") + m_strFileName;
  return msg;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(const CString& path, UINT flags, CFileException* error) {
  Abort();
  int oflags = O_CLOEXEC;
  switch (flags & 3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
  }
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  std::string p = path.ToUtf8();
  int fd;
  do {
    fd = ::open(p.c_str(), oflags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (error) *error = CFileException(CauseOf(err), err, path);
    return FALSE;
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::accessDenied, EISDIR, path);
    return FALSE;
  }
  // Every open takes a lock: exclusive opens an exclusive one, the others a shared one, so an
  // exclusive holder refuses all other opens and an exclusive open fails while any other is held.
  int lockKind = ((flags & 0x70) == shareExclusive) ? LOCK_EX : LOCK_SH;
  if (::flock(fd, lockKind | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (error) *error = CFileException(CFileException::sharingViolation, err, path);
    return FALSE;
  }
  m_hFile = fd;
  m_strFileName = path;
  return TRUE;
}

void CFile::ThrowErrno(int err) const { throw CFileException(CauseOf(err), err, m_strFileName); }

UINT CFile::Read(void* buffer, UINT count) {
  if (!IsOpen()) ThrowErrno(EBADF);
  UINT done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(m_hFile, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

UINT CFile::ReadAt(ULONGLONG position, void* buffer, UINT count) {
  if (!IsOpen()) ThrowErrno(EBADF);
  UINT done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(m_hFile, out + done, count - done, static_cast<off_t>(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (!IsOpen()) ThrowErrno(EBADF);
  UINT done = 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(m_hFile, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) ThrowErrno(EBADF);
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (r < 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const {
  if (!IsOpen()) ThrowErrno(EBADF);
  struct stat st{};
  if (::fstat(m_hFile, &st) != 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const {
  if (!IsOpen()) ThrowErrno(EBADF);
  off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
  if (r < 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(r);
}

void CFile::Close() {
  if (!IsOpen()) return;
  int fd = m_hFile;
  m_hFile = hFileNull;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
  if (!IsOpen()) return;
  ::close(m_hFile);
  m_hFile = hFileNull;
}

bool CreateDirectoryW(const CString& path) { return ::mkdir(path.ToUtf8().c_str(), 0777) == 0; }

bool PathExists(const CString& path) {
  struct stat st{};
  return ::stat(path.ToUtf8().c_str(), &st) == 0;
}
