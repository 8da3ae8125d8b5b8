// Table definitions: joining a definition's page chain, columns and their names, index sections, lookups.
//
// The joined definition is the first page whole followed by bytes 8 to S-1 of each continuation page:
//   0        page header (type 2, next page at 4)
//   8        table header (35 bytes Jet 3, 55 bytes Jet 4)
//   43 / 63  one entry per real index (8 / 12 bytes), skipped
//   C        column descriptors (18 / 25 bytes each)
//   N        column names (1-byte length + bytes / u16 length + UTF-16LE)
//   then     real indexes (39 / 52 bytes), logical indexes (20 / 28 bytes), index names
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/mdb_parent.h"
#include "engine/page_bytes.h"

namespace {

// Format-dependent pieces of the definition parser.
struct Jet3Traits {
  using Desc = JetColumnDesc3;
  using Def = ColumnDef3;
  using Logical = JetLogicalIndex3;
  static constexpr int kHeaderSize = 35;
  static constexpr int kFirstRealIndex = 43;
  static constexpr int kRealIndexStub = 8;
  static constexpr int kRealIndexEntry = 39;
  static constexpr int kRealIndexFlags = 38;
  static constexpr int kNameLengthSize = 1;
  static std::vector<Def>& Columns(MdbParent& e) { return e.Columns3; }
  static std::vector<Logical>& Logicals(MdbParent& e) { return e.LogicalIndexes3; }
  static void SetHeader(MdbParent& e, const BYTE* p) { std::memcpy(&e.TdefHeader3, p, kHeaderSize); }
  static const JetTdefHeader3& Header(MdbParent& e) { return e.TdefHeader3; }
  static DWORD RowCount(MdbParent& e) { return e.TdefHeader3.RowCount; }
};

struct Jet4Traits {
  using Desc = JetColumnDesc4;
  using Def = ColumnDef4;
  using Logical = JetLogicalIndex4;
  static constexpr int kHeaderSize = 55;
  static constexpr int kFirstRealIndex = 63;
  static constexpr int kRealIndexStub = 12;
  static constexpr int kRealIndexEntry = 52;
  static constexpr int kRealIndexFlags = 46;
  static constexpr int kNameLengthSize = 2;
  static std::vector<Def>& Columns(MdbParent& e) { return e.Columns4; }
  static std::vector<Logical>& Logicals(MdbParent& e) { return e.LogicalIndexes4; }
  static void SetHeader(MdbParent& e, const BYTE* p) { std::memcpy(&e.TdefHeader4, p, kHeaderSize); }
  static const JetTdefHeader4& Header(MdbParent& e) { return e.TdefHeader4; }
  static DWORD RowCount(MdbParent& e) { return e.TdefHeader4.RowCount; }
};

// Single-byte text up to the first zero byte, one character per byte.
CString ByteText(const BYTE* p, int n) {
  int len = 0;
  while (len < n && p[len]) ++len;
  return CString::FromLatin1(p, static_cast<size_t>(len));
}

}  // namespace

// ---- joining the chain ------------------------------------------------------------------------------

namespace {

// The pages of a definition's chain after the first, cut at the first repeated link, at a page that cannot
// be read and at a page that is not a definition page.
std::vector<int> DefinitionChain(MdbParent& e, int tdefPage) {
  std::vector<int> chain;
  if (!e.ReadPage(tdefPage)) return chain;
  std::set<DWORD> seen;
  DWORD next = ReadU32(e.PageBuffer + 4);
  while (next != 0) {
    if (next > 0x7FFFFFFF || !e.ReadPage(static_cast<int>(next))) break;
    if (e.PageBuffer[0] != 2) break;
    DWORD after = ReadU32(e.PageBuffer + 4);
    if (seen.count(after)) break;
    seen.insert(after);
    chain.push_back(static_cast<int>(next));
    next = after;
  }
  return chain;
}

}  // namespace

// Appends the payload (bytes 8 to S-1) of page and of the chain that follows it.
static void AppendChain(MdbParent& e, int page, std::vector<BYTE>& block) {
  const int S = e.PageSize();
  std::vector<int> pages{page};
  std::vector<int> rest = DefinitionChain(e, page);
  pages.insert(pages.end(), rest.begin(), rest.end());
  for (int p : pages) {
    if (!e.ReadPage(p)) break;
    block.insert(block.end(), e.PageBuffer + 8, e.PageBuffer + S);
  }
}

namespace {

// Type codes a column descriptor can hold.
bool KnownType(int type) { return (type >= 1 && type <= 12) || (type >= 15 && type <= 20); }

template <typename T>
struct ColumnParse {
  std::vector<typename T::Def> columns;
  LONGLONG namesEnd = 0;
  int plausible = 0;   // columns with a known type and a stored name of printable characters
  int variable = 0;    // columns without the fixed-length flag
  bool cutShort = false;  // a descriptor or a name lies past the joined bytes
  bool failed = false;    // a sanity bound against the file length failed
};

// Parses count descriptors from C and the names after them.
template <typename T>
ColumnParse<T> ParseColumns(MdbParent& e, const BYTE* d, LONGLONG B, LONGLONG C, int count) {
  using Def = typename T::Def;
  using Desc = typename T::Desc;
  ColumnParse<T> r;
  const LONGLONG D = sizeof(Desc);
  const LONGLONG N = C + count * D;
  const LONGLONG fileLength = static_cast<LONGLONG>(e.FileLength);
  LONGLONG total = 0;
  for (int i = 1; i <= count; ++i) {
    Def def;
    const LONGLONG at = C + (i - 1) * D;
    const bool haveDesc = at + D <= B;
    if (haveDesc) {
      std::memcpy(&def.Desc, d + at, sizeof(Desc));
      if (C + i * D > fileLength || (count - i) * D + total >= fileLength) {
        r.failed = true;
        return r;
      }
    } else {
      r.cutShort = true;
    }
    const LONGLONG nameAt = N + total;
    LONGLONG stored = 0;
    const bool lengthInside = nameAt + T::kNameLengthSize <= B;
    bool valid = false, printable = false;
    CString name;
    if (lengthInside) {
      stored = T::kNameLengthSize == 1 ? d[nameAt] : ReadU16(d + nameAt);
      const bool lengthOk = T::kNameLengthSize == 1 ? stored != 0 : (stored >= 1 && stored <= 510);
      if (lengthOk && nameAt + T::kNameLengthSize + stored > B) r.cutShort = true;
      if (haveDesc && lengthOk && nameAt + T::kNameLengthSize + stored <= B) {
        const BYTE* text = d + nameAt + T::kNameLengthSize;
        name = T::kNameLengthSize == 1 ? e.TextFromBytes(text, static_cast<int>(stored))
                                       : Utf16LeText(text, static_cast<int>(stored));
        printable = name.GetLength() * (T::kNameLengthSize == 1 ? 1 : 2) >= stored - 1;
        for (int k = 0; k < name.GetLength() && printable; ++k) printable = name[k] >= 0x20;
        // Names keep their non-ASCII characters: real files name columns in every script.
        e.CleanObjectName(name, CString(name));
        name.Trim();
        valid = !name.IsEmpty();
      }
    } else {
      r.cutShort = true;
    }
    if (valid) {
      def.Name.NameLength = static_cast<WORD>(stored);
      def.Name.Name = name;
    } else {
      def.Name.Name.Format("Column_%d", i);
      def.Name.NameLength = static_cast<WORD>(def.Name.Name.GetLength());
    }
    if (haveDesc && valid && printable && KnownType(def.Desc.Type)) ++r.plausible;
    if (!(def.Desc.Flags & 1)) ++r.variable;
    total += T::kNameLengthSize + (lengthInside ? stored : 0);
    r.columns.push_back(std::move(def));
  }
  r.namesEnd = N + total;
  return r;
}

}  // namespace

// Definition pages that may continue a broken chain: found by the scan, not linked from another definition
// page, owning no data pages, nearest after the table's own page first.
std::vector<int> MdbParent::LooseDefinitionPages(int tdefPage) {
  if (!m_loosePagesKnown) {
    std::set<int> linked;
    for (int p : m_definitionPages)
      if (ReadPage(p)) linked.insert(static_cast<int>(ReadU32(PageBuffer + 4)));
    std::set<int> owners(PageOwners.begin(), PageOwners.end());
    m_loosePages.clear();
    for (int p : m_definitionPages)
      if (p != 2 && !linked.count(p) && !owners.count(p)) m_loosePages.push_back(p);
    m_loosePagesKnown = true;
  }
  std::vector<int> pages;
  for (int p : m_loosePages)
    if (p > tdefPage) pages.push_back(p);
  for (int p : m_loosePages)
    if (p < tdefPage) pages.push_back(p);
  return pages;
}

template <typename T>
static bool ReadDefinition(MdbParent& e, int tdefPage) {
  using Def = typename T::Def;
  using Desc = typename T::Desc;
  auto& columns = T::Columns(e);
  columns.clear();
  if (tdefPage < 1 || static_cast<ULONGLONG>(tdefPage) > e.PageCount) return false;
  // A table whose own definition is lost reads the one lent to it; the lender's indexes are not the table's.
  const auto lent = e.LentDefinitions.find(tdefPage);
  if (lent != e.LentDefinitions.end() && lent->second != tdefPage && !e.LentDefinitions.count(lent->second)) {
    const BYTE readIndexes = e.ReadIndexes;
    e.ReadIndexes = 0;
    const bool read = ReadDefinition<T>(e, lent->second);
    e.ReadIndexes = readIndexes;
    return read;
  }

  const int S = e.PageSize();
  // The joined definition: first page whole, then the payload of every continuation page.
  if (!e.ReadPage(tdefPage)) return false;
  std::vector<BYTE> block(e.PageBuffer, e.PageBuffer + S);
  const DWORD firstNext = ReadU32(e.PageBuffer + 4);
  {
    std::vector<int> chain = DefinitionChain(e, tdefPage);
    for (int page : chain) {
      if (!e.ReadPage(page)) break;
      block.insert(block.end(), e.PageBuffer + 8, e.PageBuffer + S);
    }
  }

  T::SetHeader(e, block.data() + 8);
  auto header = T::Header(e);
  int columnCount = header.ColumnCount;
  const LONGLONG C = T::kFirstRealIndex + static_cast<LONGLONG>(T::kRealIndexStub) * header.RealIndexCount;
  if (columnCount == 0 || C < 1 || C > S) return false;

  ColumnParse<T> parse = ParseColumns<T>(e, block.data(), static_cast<LONGLONG>(block.size()), C, columnCount);
  if (!parse.failed && parse.plausible < columnCount && parse.cutShort && firstNext != 0) {
    // The chain ends before the columns do: its link is broken. Try each loose definition page as the
    // continuation and keep the first that makes every column plausible.
    for (int candidate : e.LooseDefinitionPages(tdefPage)) {
      if (candidate == tdefPage) continue;
      std::vector<BYTE> joined(block.begin(), block.begin() + S);
      AppendChain(e, candidate, joined);
      ColumnParse<T> retry = ParseColumns<T>(e, joined.data(), static_cast<LONGLONG>(joined.size()), C, columnCount);
      if (!retry.failed && retry.plausible == columnCount) {
        block.swap(joined);
        parse = std::move(retry);
        break;
      }
    }
  }
  if (parse.plausible < columnCount) {
    // The stored column count may lie: look for the count under which every descriptor and name is
    // plausible, preferring one whose variable columns match the header's count of them.
    const LONGLONG B = static_cast<LONGLONG>(block.size());
    const int fit = static_cast<int>(std::min<LONGLONG>(255, (B - C) / static_cast<LONGLONG>(sizeof(Desc))));
    int best = 0;
    bool bestMatches = false;
    for (int m = 1; m <= fit; ++m) {
      ColumnParse<T> r = ParseColumns<T>(e, block.data(), B, C, m);
      if (r.failed || r.cutShort || r.plausible != m) continue;
      const bool matches = r.variable == header.VarColumnCount;
      if (!best || (matches && !bestMatches) ||
          (matches == bestMatches && std::abs(m - columnCount) < std::abs(best - columnCount))) {
        best = m;
        bestMatches = matches;
      }
    }
    if (best && (bestMatches || parse.failed || parse.plausible == 0)) {
      columnCount = best;
      parse = ParseColumns<T>(e, block.data(), B, C, best);
      header.ColumnCount = static_cast<WORD>(best);
      T::SetHeader(e, reinterpret_cast<const BYTE*>(&header));
    }
  }
  columns = std::move(parse.columns);
  if (parse.failed) return false;

  const BYTE* d = block.data();
  const LONGLONG B = static_cast<LONGLONG>(block.size());
  const LONGLONG N = C + columnCount * static_cast<LONGLONG>(sizeof(Desc));
  const LONGLONG T_ = parse.namesEnd - N;
  if (e.ReadIndexes) {
    // Index sections follow the names.
    LONGLONG pos = N + T_;
    const LONGLONG realCount = static_cast<int32_t>(header.RealIndexCount);
    const LONGLONG logicalCount = static_cast<int32_t>(header.IndexCount);
    e.RealIndexes.clear();
    std::vector<BYTE> realFlags;
    for (LONGLONG r = 0; r < realCount && pos < B; ++r) {
      const LONGLONG entry = pos;
      RealIndexDef real;
      LONGLONG p = pos + (T::kNameLengthSize == 2 ? 4 : 0);
      for (int k = 0; k < 10 && p + 3 <= B; ++k, p += 3) {
        JetIndexColumn c;
        std::memcpy(&c, d + p, 3);
        real.Columns.push_back(c);
      }
      realFlags.push_back(entry + T::kRealIndexFlags < B ? d[entry + T::kRealIndexFlags] : 0);
      e.RealIndexes.push_back(std::move(real));
      pos = entry + T::kRealIndexEntry;
    }

    auto& logicals = T::Logicals(e);
    logicals.clear();
    using Logical = typename T::Logical;
    for (LONGLONG n = 0; n < logicalCount; ++n) {
      if (pos + static_cast<LONGLONG>(sizeof(Logical)) > B) {
        pos += static_cast<LONGLONG>(sizeof(Logical)) * (logicalCount - n);
        break;
      }
      Logical l;
      std::memcpy(&l, d + pos, sizeof(Logical));
      logicals.push_back(l);
      pos += sizeof(Logical);
    }

    e.IndexNames.clear();
    for (LONGLONG n = 0; n < logicalCount && pos < B; ++n) {
      if (T::kNameLengthSize == 1) {
        int len = d[pos];
        pos += 1;
        if (len != 0 && pos + len <= B) {
          CString name = ByteText(d + pos, len);
          if (!name.IsEmpty()) e.IndexNames.push_back(name);
        }
        pos += len;
      } else {
        if (pos + 2 > B) break;
        int len = static_cast<int16_t>(ReadU16(d + pos));
        if (len < 1 || len > 511) break;
        pos += 2;
        if (pos + len > B) break;
        CString name = Utf16LeText(d + pos, len);
        name.Trim();
        if (!name.IsEmpty()) e.IndexNames.push_back(name);
        pos += len;
      }
    }

    const LONGLONG names = static_cast<LONGLONG>(e.IndexNames.size());
    const LONGLONG logicalsRead = static_cast<LONGLONG>(logicals.size());
    // A description needs its logical entry: past the entries the definition holds there is nothing to
    // describe, however large the stored count.
    for (LONGLONG n = 0; n < logicalCount && n < logicalsRead; ++n) {
      IndexInfo info;
      if (n < logicalsRead && n < names) {
        const Logical& l = logicals[static_cast<size_t>(n)];
        const int t = l.IndexType;
        const LONGLONG r = static_cast<int32_t>(l.RealIndexNumber);
        if (t & 1) {
          info.IsPrimary = 1;
          info.IsUnique = 1;
        }
        if (t & 2) info.IsForeignKey = 1;
        const LONGLONG nameBound = T::kNameLengthSize == 1 ? logicalsRead : names;
        if (r >= 0 && r < nameBound) info.Name = e.IndexNames[static_cast<size_t>(n)];
        if (r >= 0 && r < static_cast<LONGLONG>(e.RealIndexes.size())) {
          if (realFlags[static_cast<size_t>(r)] & 0x01) info.IsUnique = 1;
          CString list;
          for (const JetIndexColumn& c : e.RealIndexes[static_cast<size_t>(r)].Columns) {
            if (c.ColumnNumber == 0xFFFF) break;
            // The entry names the column by its number; fall back to the descriptor position.
            const Def* found = nullptr;
            for (const Def& col : columns)
              if (col.Desc.ColumnNumber == c.ColumnNumber) {
                found = &col;
                break;
              }
            if (!found && c.ColumnNumber < columns.size()) found = &columns[c.ColumnNumber];
            if (!found) continue;
            list += found->Name.Name;
            list += u" , ";
            info.ColumnNumbers.push_back(found->Desc.ColumnNumber);
          }
          list.Truncate(std::max(0, list.GetLength() - 2));
          info.ColumnList = list;
          info.TdefPage = tdefPage;
        }
      }
      if (T::kNameLengthSize == 1) {
        e.Indexes.push_back(info);
      } else {
        info.Name.Trim();
        if (!info.Name.IsEmpty()) e.Indexes.push_back(info);
      }
    }
  }

  if (columns.empty()) return false;
  if (columnCount < 255) e.SortColumnsByNumber();
  e.RowsOnPage = static_cast<WORD>(T::RowCount(e) & 0xFFFF);
  return true;
}

bool Mdb3_Info::ReadTableDef(int tdefPage) { return ReadDefinition<Jet3Traits>(*this, tdefPage); }
bool Mdb_Info::ReadTableDef(int tdefPage) { return ReadDefinition<Jet4Traits>(*this, tdefPage); }

// ---- column list operations --------------------------------------------------------------------------

namespace {
template <typename Def, typename Key>
void SelectionSort(std::vector<Def>& columns, int count, Key key) {
  count = std::min<int>(count, static_cast<int>(columns.size()));
  for (int i = 0; i + 1 < count; ++i) {
    int best = i;
    for (int j = i + 1; j < count; ++j)
      if (key(columns[static_cast<size_t>(j)]) < key(columns[static_cast<size_t>(best)])) best = j;
    if (best != i) std::swap(columns[static_cast<size_t>(i)], columns[static_cast<size_t>(best)]);
  }
}
}  // namespace

void Mdb3_Info::SortColumnsByNumber() {
  SelectionSort(Columns3, TdefHeader3.ColumnCount, [](const ColumnDef3& c) { return c.Desc.ColumnNumber; });
}

void Mdb_Info::SortColumnsByNumber() {
  SelectionSort(Columns4, TdefHeader4.ColumnCount, [](const ColumnDef4& c) { return c.Desc.ColumnIndex; });
}

namespace {
constexpr BuiltInColumn kCatalogColumns[] = {
    {u"Id", 4, 0, 0, 0x13, 0, 4, 2},          {u"ParentId", 4, 1, 0, 0x13, 4, 4, 8},
    {u"Name", 10, 2, 0, 0x12, 0xADF0, 255, 4}, {u"Type", 3, 3, 1, 0x13, 8, 2, 4},
    {u"DateCreate", 8, 4, 1, 0x13, 10, 8, 10}, {u"DateUpdate", 8, 5, 1, 0x13, 18, 8, 10},
    {u"Owner", 9, 6, 1, 0x32, 0xADF0, 255, 5}, {u"Flags", 4, 7, 2, 0x13, 26, 4, 5},
};
}  // namespace

int Mdb3_Info::SetDefaultCatalogColumns() {
  Columns3 = MakeColumns<ColumnDef3>(kCatalogColumns, 8);
  TdefHeader3.ColumnCount = 8;
  return 1;
}

int Mdb_Info::SetDefaultCatalogColumns() {
  Columns4 = MakeColumns<ColumnDef4>(kCatalogColumns, 4);
  TdefHeader4.ColumnCount = 4;
  return 1;
}

CString& MdbParent::GetColumnName(CString& out, int index) {
  out.Empty();
  if (index < 0 || index >= ColumnListSize()) return out;
  out = IsJet3() ? Columns3[static_cast<size_t>(index)].Name.Name : Columns4[static_cast<size_t>(index)].Name.Name;
  return out;
}

int MdbParent::FindColumnByName(int tdefPage, const char16_t* wanted) {
  if (!ReadTableDef(tdefPage)) return -1;
  const int n = std::min(ColumnCount(), ColumnListSize());
  CString name;
  for (int i = 0; i < n; ++i)
    if (GetColumnName(name, i) == wanted) return i;
  return -1;
}

int MdbParent::FindNameColumn(int tdefPage) { return FindColumnByName(tdefPage, u"Name"); }
int MdbParent::FindIdColumn(int tdefPage) { return FindColumnByName(tdefPage, u"Id"); }
int MdbParent::FindFlagsColumn(int tdefPage) { return FindColumnByName(tdefPage, u"Flags"); }
int MdbParent::FindTypeColumn(int tdefPage) { return FindColumnByName(tdefPage, u"Type"); }
int MdbParent::FindColumn(int tdefPage, const CString& name) { return FindColumnByName(tdefPage, name.GetString()); }

CString& MdbParent::CleanObjectName(CString& out, const CString& name) {
  std::u16string s;
  s.reserve(static_cast<size_t>(name.GetLength()));
  for (char16_t ch : name.str()) {
    if ((ch >= 1 && ch <= 31) || ch == u'.' || ch == u'!' || ch == u'[' || ch == u']' || ch == u'`') continue;
    s += ch;
  }
  out = CString(std::move(s));
  return out;
}

CString MdbParent::KeepIfAscii(const CString& name, int n) {
  const int limit = std::min(n, name.GetLength());
  for (int i = 0; i < limit; ++i)
    if (name[i] >= 128) return CString();
  return name;
}
