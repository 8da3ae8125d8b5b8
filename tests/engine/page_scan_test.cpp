// Tests of page access (bounds, displacement of page 0, trailing partial page, RC4 page decoding), the page
// scan (owners, definition pages, progress, stop) and the data-page walk.
#include <gtest/gtest.h>

#include <memory>

#include "engine/catalog.h"
#include "engine/format_probe.h"
#include "tests/engine/corpus_util.h"
#include "tests/engine/engine_fixture.h"

using namespace fixture;

namespace {

// RC4 of a page under a 4-byte key value, least significant byte first.
void Rc4(DWORD key, BYTE* page, int size) {
  BYTE state[258];
  const BYTE k[4] = {static_cast<BYTE>(key), static_cast<BYTE>(key >> 8), static_cast<BYTE>(key >> 16),
                     static_cast<BYTE>(key >> 24)};
  MdbParent::Rc4KeySchedule(state, 4, k);
  MdbParent::Rc4Crypt(state, size, page);
}

class PageAccess : public ::testing::TestWithParam<bool> {};

TEST_P(PageAccess, BoundsAndTrailingPartialPage) {
  const bool jet3 = GetParam();
  TempDir dir;
  Image img(jet3, 10);
  const int S = img.PageSize();
  for (int p = 1; p < 10; ++p) img.Page(p)[0] = 7, img.Page(p)[1] = static_cast<BYTE>(p);
  Bytes bytes = img.bytes();
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<BYTE>(i + 1));
  WriteFile(dir.File("db"), bytes);

  auto e = NewEngine(jet3);
  ASSERT_TRUE(OpenScanned(*e, dir.File("db")));
  EXPECT_EQ(e->PageBase, 0);  // the header page is recognised, so the 100 bytes are a partial last page
  EXPECT_EQ(e->PageCount, 10u);
  EXPECT_EQ(e->FileLength, static_cast<ULONGLONG>(10 * S + 100));

  ASSERT_TRUE(e->ReadPage(4));
  EXPECT_EQ(e->PageBuffer[1], 4);
  EXPECT_FALSE(e->ReadPage(0));
  EXPECT_EQ(e->PageBuffer[1], 4) << "a refused read leaves the buffer alone";
  EXPECT_FALSE(e->ReadPage(-1));
  EXPECT_FALSE(e->ReadPage(11));
  ASSERT_TRUE(e->ReadPage(10));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(e->PageBuffer[i], i + 1);
  for (int i = 100; i < S; ++i) ASSERT_EQ(e->PageBuffer[i], 0) << i;
  CloseEngine(e.release());
}

TEST_P(PageAccess, LeadingBytesDisplacePageZeroAndAreNeverDecoded) {
  const bool jet3 = GetParam();
  TempDir dir;
  Image img(jet3, 6);
  const int S = img.PageSize();
  for (int p = 1; p < 6; ++p) img.Page(p)[0] = 9, img.Page(p)[1] = static_cast<BYTE>(0x40 + p);
  img.Page(0)[0] = 0x11;  // not a header: no signature, non-zero bytes 0 and 20
  img.Page(0)[17] = 0;
  img.Page(0)[20] = 0x22;
  Bytes bytes(100, 0x5A);
  bytes.insert(bytes.end(), img.bytes().begin(), img.bytes().end());
  bytes[0] = 0x5A;
  WriteFile(dir.File("db"), bytes);

  auto e = NewEngine(jet3);
  e->PageKey = 0x12345678;  // a key is present, but a displaced file is read as stored
  ASSERT_TRUE(OpenScanned(*e, dir.File("db")));
  EXPECT_EQ(e->PageBase, 100);
  ASSERT_TRUE(e->ReadPage(1));
  EXPECT_EQ(e->PageBuffer[0], 9);
  EXPECT_EQ(e->PageBuffer[1], 0x41) << "page 1 starts at file offset S + 100";
  ASSERT_TRUE(e->ReadPage(3));
  EXPECT_EQ(e->PageBuffer[1], 0x43);
  (void)S;
  CloseEngine(e.release());
}

TEST_P(PageAccess, EncodedPagesDecodeUnderTheDatabaseKey) {
  const bool jet3 = GetParam();
  TempDir dir;
  Image img(jet3, 8);
  const int S = img.PageSize();
  img.PutDefinition({2}, Definition{{Fixed(4, 0, 0, 4, jet3 ? Ascii("ID") : Utf16(u"ID"))}, 1, {}, {}, {}});
  const Bytes row = jet3 ? Jet3Row(1, Le32(77), {}, {0}) : Jet4Row(1, Le32(77), {}, {0});
  img.PutDataPage(3, 2, {{row}});
  img.PutDataPage(5, 2, {{row}});
  const Bytes plain = img.bytes();

  // Find a database key under which the stored first byte of page 5 is 1 (it looks plain but is not).
  DWORD dbKey = 0x1000;
  for (;; ++dbKey) {
    Bytes page(plain.begin() + 5 * S, plain.begin() + 6 * S);
    Rc4(dbKey ^ 5u, page.data(), S);
    if (page[0] == 1) break;
  }
  Bytes& bytes = img.bytes();
  for (int p = 1; p < 8; ++p) {
    if (p == 6) continue;  // a blank page stays blank
    Rc4(dbKey ^ static_cast<DWORD>(p), bytes.data() + static_cast<size_t>(p) * S, S);
  }
  ASSERT_EQ(bytes[5 * S], 1);
  WriteFile(dir.File("db"), bytes);

  auto e = NewEngine(jet3);
  e->PageKey = dbKey ^ PageKeyMaskA;  // as stored in the header
  ASSERT_TRUE(OpenScanned(*e, dir.File("db")));
  for (int p : {2, 3, 5, 6, 7}) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(e->ReadPage(p));
    EXPECT_EQ(0, std::memcmp(e->PageBuffer, plain.data() + static_cast<size_t>(p) * S, static_cast<size_t>(S)));
  }
  ASSERT_EQ(e->TdefPageCount, 1);
  EXPECT_EQ(e->TdefPages[0], 2);
  EXPECT_EQ(e->PageOwners[3], 2);
  EXPECT_EQ(e->PageOwners[5], 2);
  const auto rows = WalkTable(*e, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].values[0], "77");

  CloseEngine(e.release());
  // The same file read without the key: pages come back as stored.
  auto plainEngine = NewEngine(jet3);
  ASSERT_TRUE(OpenScanned(*plainEngine, dir.File("db")));
  ASSERT_TRUE(plainEngine->ReadPage(3));
  EXPECT_EQ(0, std::memcmp(plainEngine->PageBuffer, bytes.data() + 3 * S, static_cast<size_t>(S)));
  CloseEngine(plainEngine.release());
}

INSTANTIATE_TEST_SUITE_P(Engines, PageAccess, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Jet3" : "Jet4"; });

// The two encoded files of the corpus: every page decodes to a page type, and their table reads.
TEST(EncodedCorpusFiles, EveryPageDecodesAndTheTableReads) {
#ifndef VARAZI_CORPUS_DIR
  GTEST_SKIP() << "no corpus";
#else
  const std::filesystem::path corpus(VARAZI_CORPUS_DIR);
  if (!std::filesystem::exists(corpus / "db" / "jackcessencrypt" / "db97-enc.mdb")) GTEST_SKIP() << "no corpus";
  for (const char* name : {"db97-enc.mdb", "db-enc.mdb"}) {
    SCOPED_TRACE(name);
    // A private copy: the engine opens its file for itself alone, and tests run side by side.
    TempDir dir;
    const std::string path = dir.File("copy");
    corpus::CopyWritable(corpus / "db" / "jackcessencrypt" / name, path);
    CString error;
    std::unique_ptr<CHeadlessRecovery> run = corpus::Recover(path, 1, &error);
    ASSERT_TRUE(run && run->Engine) << error.ToUtf8();
    MdbParent* e = run->Engine;
    EXPECT_NE(e->PageKey, 0u);
    int data = 0, defs = 0;
    for (int p = 1; p < static_cast<int>(e->PageCount); ++p) {
      ASSERT_TRUE(e->ReadPage(p));
      const BYTE type = e->PageBuffer[0];
      EXPECT_LE(type, 8) << "page " << p << " did not decode";
      if (type == 1 || type == 2) {
        EXPECT_EQ(e->PageBuffer[1], 1) << "page " << p;
      }
      data += type == 1;
      defs += type == 2;
    }
    EXPECT_GT(data, 0);
    EXPECT_GT(defs, 1);
    ASSERT_EQ(run->TableList.size(), 1u);
    const auto rows = WalkTable(*e, run->TableList[0].TdefPage);
    int live = 0;
    for (const auto& r : rows) live += !r.deleted;
    EXPECT_EQ(live, 2);
  }
#endif
}

// A 10-page file: definitions on pages 3 and 7, data pages 4 to 6 owned by page 3.
class ScanAndWalk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    jet3 = GetParam();
    Image img(jet3, 10);
    const Bytes id = jet3 ? Ascii("ID") : Utf16(u"ID");
    img.PutDefinition({3}, Definition{{Fixed(4, 0, 0, 4, id)}, 6, {}, {}, {}});
    img.PutDefinition({7}, Definition{{Fixed(4, 0, 0, 4, id)}, 0, {}, {}, {}});
    auto row = [&](int v) { return Slot{jet3 ? Jet3Row(1, Le32(v), {}, {0}) : Jet4Row(1, Le32(v), {}, {0})}; };
    img.PutDataPage(4, 3, {row(1)});
    img.PutDataPage(5, 3, {row(2), row(3)});
    img.PutDataPage(6, 3, {row(4), row(5), row(6)});
    img.Save(dir.File("db"));
    engine = NewEngine(jet3);
  }
  void TearDown() override {
    if (engine) {
      engine->FreeBuffer(engine->TdefPages);
      engine->TdefPages = nullptr;
    }
  }
  bool jet3 = true;
  TempDir dir;
  std::unique_ptr<MdbParent> engine;
};

TEST_P(ScanAndWalk, OwnersDefinitionsAndProgress) {
  Recorder rec;
  engine->NotifyWnd = rec.hwnd;
  ASSERT_TRUE(engine->OpenSourceFile(CString(dir.File("db").c_str())));
  engine->TdefPages = engine->ScanPages();
  ASSERT_NE(engine->TdefPages, nullptr);
  ASSERT_EQ(engine->TdefPageCount, 2);
  EXPECT_EQ(engine->TdefPages[0], 3);
  EXPECT_EQ(engine->TdefPages[1], 7);
  EXPECT_EQ(engine->PageOwners, (std::vector<int32_t>{0, 0, 0, 0, 3, 3, 3, 0, 0, 0}));

  std::vector<WPARAM> positions;
  ASSERT_FALSE(rec.messages.empty());
  EXPECT_EQ(rec.messages[0].message, WM_PROGRESS_SETRANGE);
  EXPECT_EQ(rec.messages[0].lParam, 10);
  for (size_t i = 1; i < rec.messages.size(); ++i) {
    EXPECT_EQ(rec.messages[i].message, WM_PROGRESS_SETPOS);
    positions.push_back(rec.messages[i].wParam);
  }
  const std::vector<WPARAM> expected = jet3 ? std::vector<WPARAM>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}
                                            : std::vector<WPARAM>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(positions, expected);
}

TEST_P(ScanAndWalk, WalkVisitsTheTablesPagesInOrder) {
  ASSERT_TRUE(OpenScanned(*engine, dir.File("db")));
  EXPECT_EQ(engine->FindDataPage(3, 1, 6), 4) << "ordinal 1 ignores the from page";
  EXPECT_EQ(engine->FindDataPage(3, 2, 4), 5);
  EXPECT_EQ(engine->FindDataPage(3, 2, 6), -1);

  ASSERT_TRUE(engine->NextDataPage(3, 1));
  EXPECT_EQ(engine->CurrentPage, 4);
  EXPECT_EQ(engine->RowsOnPage, 1);
  ASSERT_TRUE(engine->NextDataPage(99, 2)) << "later ordinals continue the walk of table 3";
  EXPECT_EQ(engine->CurrentPage, 5);
  EXPECT_EQ(engine->RowsOnPage, 2);
  ASSERT_TRUE(engine->NextDataPage(3, 3));
  EXPECT_EQ(engine->RowsOnPage, 3);
  EXPECT_FALSE(engine->NextDataPage(3, 4));
  EXPECT_EQ(engine->CurrentPage, -1);

  EXPECT_EQ(engine->CountRows(3), 6u);
  EXPECT_EQ(engine->CountRows(7), 0u) << "a table without data pages";
  const auto rows = WalkTable(*engine, 3);
  ASSERT_EQ(rows.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].values[0], std::to_string(i + 1));
}

TEST_P(ScanAndWalk, StopEndsTheScanAndTheWalks) {
  CMainFrameCore frame;
  Recorder rec;
  rec.onMessage = [&](UINT message, WPARAM pos) {
    if (message == WM_PROGRESS_SETPOS && pos == 5) frame.StopRequested = 1;
  };
  engine->NotifyWnd = rec.hwnd;
  engine->Frame = &frame;
  ASSERT_TRUE(engine->OpenSourceFile(CString(dir.File("db").c_str())));
  engine->TdefPages = engine->ScanPages();
  // The scan handles the page whose position stopped it, then leaves its loop.
  EXPECT_EQ(engine->PageOwners.size(), jet3 ? 5u : 6u);
  EXPECT_EQ(rec.messages.back().message, WM_PROGRESS_SETPOS);
  EXPECT_EQ(rec.messages.back().wParam, 10u);
  EXPECT_EQ(engine->FindDataPage(3, 1, 0), -1) << "no page while the stop is requested";
  EXPECT_FALSE(engine->NextDataPage(3, 1));

  frame.StopRequested = 0;
  std::vector<int> pages;
  for (LONGLONG n = 1; engine->NextDataPage(3, n); ++n) pages.push_back(engine->CurrentPage);
  for (int p : pages) EXPECT_LT(static_cast<size_t>(p), engine->PageOwners.size()) << "page past the scanned ones";
}

TEST_P(ScanAndWalk, ShortFilesAndHugeRowCounts) {
  // One page and a few bytes: no scan, no message, every walk ends at once.
  Bytes tiny(static_cast<size_t>(jet3 ? 2048 : 4096) + 10, 0);
  WriteFile(dir.File("tiny"), tiny);
  Recorder rec;
  auto e = NewEngine(jet3);
  e->NotifyWnd = rec.hwnd;
  ASSERT_TRUE(e->OpenSourceFile(CString(dir.File("tiny").c_str())));
  EXPECT_EQ(e->ScanPages(), nullptr);
  EXPECT_EQ(e->TdefPageCount, 0);
  EXPECT_TRUE(rec.messages.empty());
  EXPECT_FALSE(e->NextDataPage(3, 1));
  EXPECT_FALSE(e->ReadTableDef(1));

  // A row count that claims more entries than the page can hold is cut to what fits.
  Bytes bytes = ReadFile(dir.File("db"));
  const int S = jet3 ? 2048 : 4096;
  bytes[static_cast<size_t>(5 * S + (jet3 ? 8 : 12))] = 0xFF;
  bytes[static_cast<size_t>(5 * S + (jet3 ? 9 : 13))] = 0xFF;
  WriteFile(dir.File("db"), bytes);
  ASSERT_TRUE(OpenScanned(*engine, dir.File("db")));
  EXPECT_LE(engine->GetPageRowCount(5), (S - (jet3 ? 10 : 14)) / 2);
  const auto rows = WalkTable(*engine, 3);  // cracking every claimed slot stays inside the page
  EXPECT_GE(rows.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanAndWalk, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Jet3" : "Jet4"; });

}  // namespace
