// CFile: a binary file with the framework's open flags, over POSIX descriptors.
// Share modes become advisory flock locks, so a file opened exclusively refuses every other open.
#pragma once

#include "platform/cstring.h"
#include "platform/exceptions.h"
#include "platform/win_types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile() = default;
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens path; false (and *error filled when given) on failure. Never throws.
  BOOL Open(const CString& path, UINT flags, CFileException* error = nullptr);
  // Reads up to count bytes from the current position; fewer only at the end of the file. Throws CFileException.
  UINT Read(void* buffer, UINT count);
  // Reads up to count bytes at an absolute position without moving the file position. Throws CFileException.
  UINT ReadAt(ULONGLONG position, void* buffer, UINT count);
  // Writes all count bytes. Throws CFileException.
  void Write(const void* buffer, UINT count);
  ULONGLONG Seek(LONGLONG offset, UINT from);
  ULONGLONG GetLength() const;
  ULONGLONG GetPosition() const;
  void Close();
  // Closes without reporting errors.
  void Abort();
  bool IsOpen() const { return m_hFile != hFileNull; }
  const CString& GetFilePath() const { return m_strFileName; }

  int m_hFile = hFileNull;

 private:
  [[noreturn]] void ThrowErrno(int err) const;
  CString m_strFileName;
};

// Creates one folder (not its parents); false when it cannot be created or already exists.
bool CreateDirectoryW(const CString& path);
// True when path names an existing file or folder.
bool PathExists(const CString& path);
