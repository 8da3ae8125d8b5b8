// The Open command's header probe as a table: version byte, the byte at 1024, short files, forced choices.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/open_probe.h"

namespace {

struct Case {
  int size;         // file length
  int version;      // byte 20 (-1: leave 0)
  int byte1024;     // (-1: leave 0)
  int choice;       // 0 auto, 1 Jet 3, 2 Jet 4
  EngineChoice expected;
};

const Case kCases[] = {
    {4096, 0, 0, 0, EngineChoice::Jet3},   {4096, 1, 0, 0, EngineChoice::Jet4},
    {4096, 2, 0, 0, EngineChoice::Jet4},   {4096, 3, 0, 0, EngineChoice::Jet4},
    {4096, 5, 0, 0, EngineChoice::Jet4},   {4096, 6, 0, 0, EngineChoice::Jet4},
    {4096, 4, 0, 0, EngineChoice::Refused}, {4096, 7, 0, 0, EngineChoice::Refused},
    {4096, 0xFF, 0, 0, EngineChoice::Refused},
    {4096, 1, 9, 0, EngineChoice::Refused},  // byte 1024 not 0
    {1024, 1, -1, 0, EngineChoice::Refused},  // no byte 1024: reads 0xFF
    {10, -1, -1, 0, EngineChoice::Refused},   // no version byte either
    {0, -1, -1, 0, EngineChoice::Refused},
    {4096, 9, 9, 1, EngineChoice::Jet3},     // a forced choice ignores both bytes
    {4096, 0, 0, 2, EngineChoice::Jet4},     {10, -1, -1, 2, EngineChoice::Jet4},
};

TEST(OpenProbe, ChoosesTheEngineFromTheHeader) {
  const std::string path = (std::filesystem::temp_directory_path() / "varazi_open_probe.mdb").string();
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " version " << c.version << " byte1024 " << c.byte1024
                                    << " choice " << c.choice);
    std::vector<unsigned char> bytes(static_cast<size_t>(c.size), 0);
    if (c.version >= 0 && c.size > 20) bytes[20] = static_cast<unsigned char>(c.version);
    if (c.byte1024 >= 0 && c.size > 1024) bytes[1024] = static_cast<unsigned char>(c.byte1024);
    if (c.size >= 66) {
      const unsigned char key[4] = {0x11, 0x22, 0x33, 0x44};
      std::copy(key, key + 4, bytes.begin() + 62);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    CFile file;
    ASSERT_TRUE(file.Open(CString(path.c_str()), CFile::modeRead | CFile::shareExclusive));
    const OpenProbe probe = ReadOpenProbe(file);
    EXPECT_EQ(ChooseEngine(probe, c.choice), c.expected);
    if (c.size >= 66) EXPECT_EQ(probe.PageKey, 0x44332211u);
    if (c.size <= 20) EXPECT_EQ(probe.VersionByte, 0xFF);
  }
  std::filesystem::remove(path);
}

}  // namespace
