// Framework-style exceptions: thrown by value, caught by reference.
#pragma once

#include "platform/cstring.h"

class CException {
 public:
  virtual ~CException() = default;
  // Kept for callers written in the framework's style; the exception object owns nothing.
  void Delete() {}
  virtual CString GetErrorMessage() const { return CString(u"unknown error"); }
};

class CMemoryException : public CException {
 public:
  CString GetErrorMessage() const override { return CString(u"out of memory"); }
};

class CFileException : public CException {
 public:
  enum Cause { none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
               invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
               lockViolation, diskFull, endOfFile };

  CFileException() = default;
  CFileException(int cause, long osError, const CString& fileName = CString())
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

  CString GetErrorMessage() const override;

  int m_cause = none;
  long m_lOsError = 0;
  CString m_strFileName;
};
