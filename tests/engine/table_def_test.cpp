// Tests of table definitions: chain joining (looping and broken chains), column names, generated names, sort
// order, lookups, the built-in catalog columns and the index descriptions.
#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/engine_fixture.h"

using namespace fixture;

namespace {

class TableDefs : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    jet3 = GetParam();
    if (engine) TearDown();
    engine = NewEngine(jet3);
  }
  void TearDown() override {
    engine->FreeBuffer(engine->TdefPages);
    engine->TdefPages = nullptr;
  }
  Bytes Name(const std::u16string& s) const {
    if (!jet3) return Utf16(s);
    Bytes b;
    for (char16_t c : s) b.push_back(static_cast<BYTE>(c));
    return b;
  }
  // Opens the image as the test's database.
  void Open(Image& img) {
    const std::string path = dir.File("db" + std::to_string(opened++));
    img.Save(path);
    ASSERT_TRUE(OpenScanned(*engine, path));
  }
  int opened = 0;
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    CString n;
    for (int i = 0; i < engine->ColumnListSize(); ++i) names.push_back(engine->GetColumnName(n, i).ToUtf8());
    return names;
  }
  // n long columns named C<number>, stored in the order of `numbers`.
  Definition Numbered(const std::vector<int>& numbers) {
    Definition d;
    for (int n : numbers) {
      Column c = Fixed(4, static_cast<WORD>(n), static_cast<WORD>(4 * n), 4, Name(u"C" + Utf16Of(n)));
      d.columns.push_back(c);
    }
    return d;
  }
  static std::u16string Utf16Of(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  bool jet3 = true;
  TempDir dir;
  std::unique_ptr<MdbParent> engine;
};

TEST_P(TableDefs, ColumnNamesAreCleanedAndUnusableOnesGenerated) {
  Image img(jet3, 6);
  Definition d;
  struct Case {
    Bytes stored;
    const char* expected;
  };
  std::vector<Case> cases = {
      {Name(u"ID"), "ID"},
      {Name(u"A\u00F1o"), "A\u00F1o"},  // non-ASCII names are kept
      {Bytes(), "Column_3"},           // empty stored name
      {Name(u"[Order Details].Qty!`"), "Order DetailsQty"},
      {Name(u"  Qty "), "Qty"},
      {Name(u"\x01\x02.!"), "Column_6"},  // nothing left after cleaning
      {Name(u"Last"), "Last"},
  };
  if (!jet3) {
    // A stored length above 510 bytes is refused, yet the names after it are read at their stored places.
    cases.insert(cases.begin() + 1, Case{Bytes(600, 'x'), "Column_2"});
    cases[3].expected = "Column_4";
    cases[6].expected = "Column_7";
  }
  for (size_t i = 0; i < cases.size(); ++i)
    d.columns.push_back(Fixed(4, static_cast<WORD>(i), static_cast<WORD>(4 * i), 4, cases[i].stored));
  ASSERT_TRUE(img.PutDefinition({2}, d));
  Open(img);
  ASSERT_TRUE(engine->ReadTableDef(2));
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.expected);
  EXPECT_EQ(Names(), expected);
}

TEST_P(TableDefs, ColumnsAreSortedByNumberExceptIn255ColumnTables) {
  Image img(jet3, 12);
  ASSERT_TRUE(img.PutDefinition({2}, Numbered({2, 0, 1})));
  // 255 columns stored in descending number order, over a chain of definition pages.
  std::vector<int> numbers;
  for (int n = 254; n >= 0; --n) numbers.push_back(n);
  ASSERT_TRUE(img.PutDefinition({3, 4, 5, 6, 7, 8}, Numbered(numbers)));
  Open(img);

  ASSERT_TRUE(engine->ReadTableDef(2));
  EXPECT_EQ(Names(), (std::vector<std::string>{"C0", "C1", "C2"}));
  ASSERT_TRUE(engine->ReadTableDef(3));
  const auto names = Names();
  ASSERT_EQ(names.size(), 255u);
  EXPECT_EQ(names.front(), "C254");
  EXPECT_EQ(names[100], "C154");
  EXPECT_EQ(names.back(), "C0") << "names on the last page of the chain";
}

TEST_P(TableDefs, ChainsAreJoinedAndCutWhereTheyLoopOrBreak) {
  // 150 columns need two or more pages; each case damages the chain of a copy.
  std::vector<int> numbers;
  for (int n = 0; n < 150; ++n) numbers.push_back(n);
  const Definition d = Numbered(numbers);
  const int S = jet3 ? 2048 : 4096;
  const size_t block = DefinitionBlock(jet3, d).size();
  const int pagesNeeded = static_cast<int>((block - static_cast<size_t>(S) + static_cast<size_t>(S - 9)) /
                                           static_cast<size_t>(S - 8)) + 1;
  ASSERT_GE(pagesNeeded, 2);

  struct Case {
    const char* what;
    uint32_t secondNext;  // next page of the second page of the chain (0 keeps the chain)
    uint32_t firstNext;   // next page of the first page (0 keeps it)
    int stored;           // columns that keep their stored name; -1: any number
  };
  // A broken link leaves the continuation pages unlinked: they are found again and joined.
  const Case cases[] = {
      {"intact", 0, 0, 150},
      {"second page links back to the first", 2, 0, pagesNeeded <= 2 ? 150 : -1},
      {"first page links to itself", 0, 2, -1},
      {"link far past the file", 0, 0xDEADBEEF, 150},
      {"link to a page that is no definition", 0, 9, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image img(jet3, 12);
    std::vector<int> pages;
    for (int i = 0; i < pagesNeeded; ++i) pages.push_back(2 + i);
    ASSERT_TRUE(img.PutDefinition(pages, d));
    img.PutDataPage(9, 2, {});
    if (c.firstNext) img.SetNextPage(2, c.firstNext);
    if (c.secondNext) img.SetNextPage(3, c.secondNext);
    SetUp();  // a fresh engine per case
    Open(img);
    ASSERT_TRUE(engine->ReadTableDef(2));
    const auto names = Names();
    ASSERT_EQ(names.size(), 150u);
    int stored = 0;
    for (size_t i = 0; i < names.size(); ++i) stored += names[i] == "C" + std::to_string(i);
    if (c.stored >= 0) EXPECT_EQ(stored, c.stored);
  }
}

TEST_P(TableDefs, LoadFailuresAndLookups) {
  Image img(jet3, 8);
  Definition none = Numbered({0});
  none.columnCountOverride = 0;
  ASSERT_TRUE(img.PutDefinition({2}, none));
  Definition named;
  named.columns = {Fixed(4, 0, 0, 4, Name(u"Id")), Var(10, 1, 0, Name(u"Name")), Fixed(3, 2, 4, 2, Name(u"Flags"))};
  named.rowCount = 0x10005;
  ASSERT_TRUE(img.PutDefinition({3}, named));
  img.PutDataPage(4, 3, {});
  Open(img);

  EXPECT_FALSE(engine->ReadTableDef(2)) << "no columns";
  EXPECT_FALSE(engine->ReadTableDef(0));
  EXPECT_FALSE(engine->ReadTableDef(99));
  EXPECT_FALSE(engine->ReadTableDef(5)) << "a blank page";
  EXPECT_EQ(engine->FindIdColumn(4), -1) << "a data page is no definition";
  EXPECT_EQ(engine->FindIdColumn(3), 0);
  EXPECT_EQ(engine->FindNameColumn(3), 1);
  EXPECT_EQ(engine->FindFlagsColumn(3), 2);
  EXPECT_EQ(engine->FindTypeColumn(3), -1);
  EXPECT_EQ(engine->FindColumn(3, CString(u"name")), -1) << "lookups are case-sensitive";
  ASSERT_TRUE(engine->ReadTableDef(3));
  EXPECT_EQ(engine->RowsOnPage, 5) << "the low 16 bits of the row count";
  CString n;
  EXPECT_EQ(engine->GetColumnName(n, 3), u"");
  EXPECT_EQ(engine->GetColumnName(n, -1), u"");

  // The built-in catalog columns replace whatever was loaded.
  engine->SetDefaultCatalogColumns();
  const std::vector<std::string> catalog = jet3 ? std::vector<std::string>{"Id", "ParentId", "Name", "Type",
                                                                            "DateCreate", "DateUpdate", "Owner", "Flags"}
                                                : std::vector<std::string>{"Id", "ParentId", "Name", "Type"};
  EXPECT_EQ(Names(), catalog);
  EXPECT_EQ(engine->ColumnCount(), static_cast<int>(catalog.size()));
  EXPECT_EQ(engine->ColumnType(2), 10);
  EXPECT_EQ(engine->ColumnType(3), 3);
}

// ---- index descriptions ----------------------------------------------------------------------------------

struct IndexView {
  std::string name, columns;
  int tdef, primary, foreign, unique;
  bool operator==(const IndexView&) const = default;
};
std::ostream& operator<<(std::ostream& os, const IndexView& v) {
  return os << "{" << v.name << "|" << v.columns << "|" << v.tdef << "|" << v.primary << v.foreign << v.unique << "}";
}
std::vector<IndexView> Views(const MdbParent& e) {
  std::vector<IndexView> v;
  for (const IndexInfo& i : e.Indexes)
    v.push_back({i.Name.ToUtf8(), i.ColumnList.ToUtf8(), i.TdefPage, i.IsPrimary, i.IsForeignKey, i.IsUnique});
  return v;
}

TEST_P(TableDefs, IndexDescriptions) {
  Image img(jet3, 8);
  Definition d;
  d.columns = {Fixed(4, 0, 0, 4, Name(u"ID")), Var(10, 1, 0, Name(u"Name")), Fixed(4, 2, 4, 4, Name(u"Ref"))};
  // Three logical indexes on two real ones: the primary key on ID and Name, a foreign key and a plain index
  // sharing the real index on Ref, which is unique.
  d.real = {{{0, 1}, 0x00}, {{2}, 0x01}};
  d.logical = {{0, 0x01}, {1, 0x02}, {1, 0x00}};
  d.indexNames = {Name(u"PrimaryKey"), Name(u"FK_Ref"), Name(u"Ref")};
  ASSERT_TRUE(img.PutDefinition({2}, d));

  // 13 real indexes, one per logical index: number 12 still gets its column list; number 0 lists no column
  // but still names its table.
  Definition many;
  many.columns = {Fixed(4, 0, 0, 4, Name(u"A")), Fixed(4, 1, 4, 4, Name(u"B"))};
  for (int r = 0; r < 13; ++r) {
    many.real.push_back({{static_cast<WORD>(r % 2)}, 0});
    many.logical.push_back({r, 0});
    many.indexNames.push_back(Name(u"I" + Utf16Of(r)));
  }
  many.real[0].columns = {0xFFFF};
  ASSERT_TRUE(img.PutDefinition({3}, many));
  Open(img);

  ASSERT_TRUE(engine->ReadTableDef(2));
  EXPECT_TRUE(engine->Indexes.empty()) << "index sections are read only on request";
  engine->ReadIndexes = 1;
  ASSERT_TRUE(engine->ReadTableDef(2));
  ASSERT_TRUE(engine->ReadTableDef(3));
  const auto views = Views(*engine);
  ASSERT_EQ(views.size(), 16u);
  EXPECT_EQ(std::vector<IndexView>(views.begin(), views.begin() + 3),
            (std::vector<IndexView>{
                {"PrimaryKey", "ID , Name ", 2, 1, 0, 1},
                {"FK_Ref", "Ref ", 2, 0, 1, 1},
                {"Ref", "Ref ", 2, 0, 0, 1},
            }));
  EXPECT_EQ(views[3], (IndexView{"I0", "", 3, 0, 0, 0}));
  EXPECT_EQ(views[4], (IndexView{"I1", "B ", 3, 0, 0, 0}));
  EXPECT_EQ(views[15], (IndexView{"I12", "A ", 3, 0, 0, 0}));
  EXPECT_EQ(engine->RealIndexes.size(), 13u);
  // Columns are unaffected by the index sections.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
}

TEST_P(TableDefs, IndexSectionsThatLieAreReadSafely) {
  Image img(jet3, 8);
  Definition d;
  d.columns = {Fixed(4, 0, 0, 4, Name(u"ID"))};
  d.real = {{{0}, 1}, {{0x8000}, 0}};        // a column number past the table is skipped
  d.logical = {{0, 1}, {1, 0}, {-5, 0}, {7, 0}};  // real numbers outside the section give no column list
  d.indexNames = {Name(u"PK"), Bytes(), Name(u"X"), Name(u"Y")};
  ASSERT_TRUE(img.PutDefinition({2}, d));
  // Counts far larger than the definition holds.
  Definition lying = d;
  ASSERT_TRUE(img.PutDefinition({3}, lying));
  BYTE* p = img.Page(3);
  const uint32_t huge = 3000000;
  std::memcpy(p + (jet3 ? 27 : 47), &huge, 4);
  Open(img);
  engine->ReadIndexes = 1;
  ASSERT_TRUE(engine->ReadTableDef(2));
  const auto first = Views(*engine);
  if (jet3) {
    // A zero-length name slot is consumed and leaves no gap: the names after it move up.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], (IndexView{"PK", "ID ", 2, 1, 0, 1}));
    EXPECT_EQ(first[1], (IndexView{"X", "", 2, 0, 0, 0}));
    EXPECT_EQ(first[2].columns, "");
    EXPECT_EQ(first[2].tdef, 0);
  } else {
    // A zero-length name ends the names: only the primary key keeps one, and nameless ones are dropped.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (IndexView{"PK", "ID ", 2, 1, 0, 1}));
  }
  engine->Indexes.clear();
  EXPECT_TRUE(engine->ReadTableDef(3)) << "a lying index count does not fail the load";
  // A definition of one page cannot hold more index entries than fit on it.
  EXPECT_LE(engine->Indexes.size(), 1000u) << "descriptions made for index entries the definition cannot hold";
  EXPECT_EQ(Names(), (std::vector<std::string>{"ID"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDefs, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Jet3" : "Jet4"; });

TEST(KeepIfAscii, LooksOnlyAtTheFirstCharacters) {
  EXPECT_EQ(MdbParent::KeepIfAscii(CString(u"ab\u00F1"), 2), u"ab\u00F1");
  EXPECT_EQ(MdbParent::KeepIfAscii(CString(u"a\u00F1b"), 2), u"");
  EXPECT_EQ(MdbParent::KeepIfAscii(CString(u"ab"), 10), u"ab");
}

}  // namespace
