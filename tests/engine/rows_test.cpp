// Tests of row cracking (deleted and moved rows, absent columns, long Jet 3 rows, slots that lie) and of long
// values (inline, one row, chains, looping chains, OLE bytes) on hand-built pages of both formats.
#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/engine_fixture.h"

using namespace fixture;

namespace {

class Rows : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    jet3 = GetParam();
    engine = NewEngine(jet3);
    image = std::make_unique<Image>(SampleTable(jet3));
    image->Save(dir.File("db"));
    ASSERT_TRUE(OpenScanned(*engine, dir.File("db")));
  }
  void TearDown() override {
    engine->FreeBuffer(engine->TdefPages);
    engine->TdefPages = nullptr;
  }
  // The cells of row `row` of data page `page` of the sample table.
  CellValue* Crack(int page, int row) {
    EXPECT_TRUE(engine->ReadTableDef(3));
    engine->CurrentPage = page;
    return engine->CrackRowAt(row);
  }
  bool jet3 = true;
  TempDir dir;
  std::unique_ptr<MdbParent> engine;
  std::unique_ptr<Image> image;
};

// A value the engine did not render (empty or the single blank) compares as empty.
std::string Shown(const std::string& s) { return s == " " ? "" : s; }

TEST_P(Rows, WalkCracksEveryRowWithItsMarks) {
  const auto rows = WalkTable(*engine, 3);
  const auto& expected = SampleRows();
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const SampleRow& x = expected[i];
    const auto& v = rows[i].values;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0], std::to_string(x.id));
    EXPECT_EQ(v[1], x.flag ? "True" : "False");
    EXPECT_EQ(Shown(v[2]), x.name);
    EXPECT_EQ(Shown(v[3]), x.notes);
    // A Jet 4 OLE column shows "OLE" whether or not it holds a value.
    EXPECT_EQ(Shown(v[4]), x.hasBlob || !jet3 ? "OLE" : "");
    EXPECT_EQ(rows[i].deleted, x.deleted);
  }
}

TEST_P(Rows, MovedRowsAreFollowedToTheirBody) {
  CellValue* cells = Crack(4, 3);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells[0].SourcePage, 5) << "the body lies on page 5";
  EXPECT_EQ(cells[0].IsDeleted, 0);
  const auto v = RenderRow(*engine, cells);
  EXPECT_EQ(v[0], "4");
  EXPECT_EQ(v[2], "Moved");

  // A pointer to a page of another owner, past the file, to a row the page does not have, or to another
  // pointer gives no row.
  struct Case {
    const char* what;
    uint32_t pointer;
  };
  const Case cases[] = {
      {"long-value page", 6u << 8 | 0},
      {"past the file", 0x7FFF00u},
      {"row the page lacks", 5u << 8 | 40},
      {"another pointer", 4u << 8 | 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image img = SampleTable(jet3);
    const WORD entry = img.Entry(4, 3) & 0x1FFF;
    std::memcpy(img.Page(4) + entry, &c.pointer, 4);
    const std::string path = dir.File(std::string("moved") + std::to_string(&c - cases));
    img.Save(path);
    std::unique_ptr<MdbParent> e;
    e = NewEngine(jet3);
    ASSERT_TRUE(OpenScanned(*e, path));
    ASSERT_TRUE(e->ReadTableDef(3));
    e->CurrentPage = 4;
    CellValue* none = e->CrackRowAt(3);
    EXPECT_EQ(none, nullptr);
    e->FreeRow(none);
    e->FreeBuffer(e->TdefPages);
    e->TdefPages = nullptr;
  }
}

TEST_P(Rows, AbsentColumnsAndRowIndexBounds) {
  CellValue* cells = Crack(4, 4);  // stored with 3 columns of 5
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells[3].IsNull, 1);
  EXPECT_EQ(cells[3].Data, nullptr);
  EXPECT_EQ(cells[4].IsNull, 1);
  EXPECT_EQ(cells[4].Length, 0);
  EXPECT_EQ(cells[2].IsNull, 0);
  engine->FreeRow(cells);

  EXPECT_EQ(Crack(4, -1), nullptr);
  EXPECT_EQ(Crack(4, jet3 ? 1019 : 2040), nullptr) << "the slot would lie past the page";
  EXPECT_EQ(Crack(4, 1000000), nullptr);
  engine->CurrentPage = 99;
  EXPECT_EQ(engine->CrackRowAt(0), nullptr) << "a page past the file";
  if (jet3) {
    // A Jet 3 row whose column count byte is 0 is no row.
    Image img = SampleTable(true);
    img.Page(4)[img.Entry(4, 0) & 0x1FFF] = 0;
    img.Save(dir.File("zero"));
    Mdb3_Info e;
    ASSERT_TRUE(OpenScanned(e, dir.File("zero")));
    ASSERT_TRUE(e.ReadTableDef(3));
    e.CurrentPage = 4;
    EXPECT_EQ(e.CrackRowAt(0), nullptr);
    e.FreeBuffer(e.TdefPages);
    e.TdefPages = nullptr;
  }
}

// Every slot value and every row end the page can hold: cracking stays inside the page (checked under
// AddressSanitizer) and whatever comes back can be rendered.
TEST_P(Rows, SlotsThatLieAreCrackedSafely) {
  const int S = jet3 ? 2048 : 4096;
  const int tableAt = jet3 ? 10 : 14;
  int cracked = 0;
  for (unsigned v = 0; v < 0x10000; v += 97) {
    Image img = SampleTable(jet3);
    for (int slot = 0; slot < 7; ++slot) {
      const WORD entry = static_cast<WORD>(v + 0x101 * slot);
      std::memcpy(img.Page(4) + tableAt + 2 * slot, &entry, 2);
    }
    engine->FreeBuffer(engine->TdefPages);
    engine->TdefPages = nullptr;
    engine = NewEngine(jet3);
    const std::string path = dir.File("lie");
    img.Save(path);
    ASSERT_TRUE(OpenScanned(*engine, path));
    ASSERT_TRUE(engine->ReadTableDef(3));
    engine->CurrentPage = 4;
    for (int r = 0; r < 7; ++r) {
      CellValue* cells = engine->CrackRowAt(r);
      if (!cells) continue;
      ++cracked;
      for (int c = 0; c < 5; ++c) {
        ASSERT_LE(cells[c].Length, 0x40000000);
        if (cells[c].Data && c < 3) {
          ASSERT_LE(cells[c].PageOffset + cells[c].Length, S + 2);
        }
      }
      CString text;
      for (int c = 0; c < 5; ++c) engine->FormatValue(text, c, cells, engine->CurrentPage, 1);
      engine->FreeRow(cells);
    }
  }
  EXPECT_GT(cracked, 0);
}

TEST_P(Rows, LongValuesInlineOneRowAndChains) {
  // OLE bytes: inline in row 0, a chain over pages 6 and 7 in row 5.
  struct Case {
    int row;
    Bytes bytes;
  };
  const Case cases[] = {{0, SampleOleInline()}, {5, SampleOleChain()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    CellValue* cells = Crack(4, c.row);
    ASSERT_NE(cells, nullptr);
    engine->ReadLongBinary(4, cells, 4);
    ASSERT_NE(cells[4].Data, nullptr);
    ASSERT_EQ(cells[4].Length - cells[4].PageOffset, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Bytes(cells[4].Data + cells[4].PageOffset, cells[4].Data + cells[4].Length), c.bytes);
    engine->FreeRow(cells);

    LongValueData data;
    engine->GetCellBytes(&data, 3, c.row, 4, CString());
    ASSERT_EQ(data.Length, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Bytes(data.Data, data.Data + data.Length), c.bytes);
    engine->FreeBuffer(data.Data);
  }
  // In insertion mode the OLE value's bytes stay with the cell for the writer.
  CellValue* cells = Crack(4, 5);
  ASSERT_NE(cells, nullptr);
  CString text;
  EXPECT_EQ(engine->FormatValue(text, 4, cells, 4, 1), u"OLE");
  ASSERT_NE(cells[4].Data, nullptr);
  EXPECT_EQ(cells[4].Length - cells[4].PageOffset, static_cast<int>(SampleOleChain().size()));
  engine->FreeRow(cells);

  CString memo;
  EXPECT_EQ(engine->GetCellMemoText(memo, 3, 5, 3), u"single row memo");
  EXPECT_EQ(engine->GetCellMemoText(memo, 3, 6, 3), u"AAAABBBB") << "the looping chain is read once";
  EXPECT_EQ(engine->GetCellMemoText(memo, 3, 100, 3), u"Rowexceeded");
}

TEST_P(Rows, LongValueChainsThatLieEnd) {
  // Chains through a blank page, through a page past the file, back to the value's own row, and a length
  // far beyond the file: each read ends, and nothing is read from outside a page.
  struct Case {
    const char* what;
    uint32_t pointer;
    uint32_t length;
  };
  const Case cases[] = {
      {"blank page", 8u << 8, 500},
      {"past the file", 0xFFFFFFu << 8, 500},
      {"row 255", 6u << 8 | 255, 500},
      {"own data page", 4u << 8 | 5, 0x3FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image img = SampleTable(jet3);
    BYTE* page = img.Page(4);
    // The memo field of row 6 (id 7): point it elsewhere.
    const int s = img.Entry(4, 6) & 0x1FFF;
    int fieldAt = -1;
    for (int i = s; i + 12 <= (jet3 ? 2048 : 4096); ++i)
      if (GetU32(img.bytes(), static_cast<size_t>(4 * img.PageSize() + i)) == 1000u) {
        fieldAt = i;
        break;
      }
    ASSERT_GE(fieldAt, 0);
    std::memcpy(page + fieldAt, &c.length, 4);
    std::memcpy(page + fieldAt + 4, &c.pointer, 4);
    const std::string path = dir.File("chain" + std::to_string(&c - cases));
    img.Save(path);
    std::unique_ptr<MdbParent> e;
    e = NewEngine(jet3);
    ASSERT_TRUE(OpenScanned(*e, path));
    CString memo;
    e->GetCellMemoText(memo, 3, 6, 3);
    EXPECT_LT(memo.GetLength(), 5000);
    LongValueData data;
    e->GetCellBytes(&data, 3, 6, 3, CString());
    EXPECT_LE(data.Length, 5000);
    e->FreeBuffer(data.Data);
    e->FreeBuffer(e->TdefPages);
    e->TdefPages = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Rows, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Jet3" : "Jet4"; });

}  // namespace
