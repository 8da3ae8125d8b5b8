#include "platform/cfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {
CString TempPath(const char* name) {
  return CString((std::filesystem::temp_directory_path() / name).string().c_str());
}
}  // namespace

TEST(CFile, ExclusiveReadOpenRefusesASecondHandle) {
  CString path = TempPath("varazi_cfile_lock.bin");
  {
    CFile w;
    ASSERT_TRUE(w.Open(path, CFile::modeCreate | CFile::modeWrite));
    w.Write("hello", 5);
  }
  CFile a, b;
  ASSERT_TRUE(a.Open(path, CFile::modeRead | CFile::shareExclusive));
  CFileException err;
  EXPECT_FALSE(b.Open(path, CFile::modeRead | CFile::shareDenyNone, &err));
  EXPECT_EQ(err.m_cause, CFileException::sharingViolation);
  a.Close();
  EXPECT_TRUE(b.Open(path, CFile::modeRead | CFile::shareExclusive));
  char buf[8] = {};
  EXPECT_EQ(b.ReadAt(1, buf, 8), 4u);
  EXPECT_STREQ(buf, "ello");
  std::remove(path.ToUtf8().c_str());
}

TEST(CFile, MissingFileAndClosedFileErrors) {
  CFile f;
  CFileException err;
  EXPECT_FALSE(f.Open(TempPath("varazi_no_such_dir/x.bin"), CFile::modeRead, &err));
  EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
  char c;
  EXPECT_THROW(f.Read(&c, 1), CFileException);
  EXPECT_THROW(f.Write(&c, 1), CFileException);
}
