// Tables the catalog listing cannot name from a whole catalog row and definition: definitions with live rows that
// no catalog row names (their rows lost with a catalog page), and catalog tables whose own definition page is lost,
// read through another definition of the file whose row layout their rows fit.
#include <map>
#include <unordered_set>
#include <vector>

#include "app/recovery_frame.h"
#include "engine/mdb_parent.h"

bool CRecoveryFrame::HasLiveRows(int tdefPage) {
  MdbParent* e = Engine;
  if (!LoadTableDef(tdefPage)) return false;
  for (LONGLONG ordinal = 1; !StopRequested.load() && e->NextDataPage(tdefPage, ordinal); ++ordinal) {
    for (int row = 0; row < e->RowsOnPage; ++row) {
      CellValue* cells = e->CrackRowAt(row);
      const bool live = cells && !cells[0].IsDeleted;
      e->FreeRow(cells);
      if (live) return true;
    }
  }
  return false;
}

namespace {

constexpr int kCatalogPage = 2;

// What decides how the loaded definition reads a row: per column its type and null-mask number, and where a
// fixed column lies or which slot a variable one takes (the other fields of a descriptor may hold anything).
template <typename Def>
std::vector<int> LayoutSignature(const std::vector<Def>& columns) {
  std::vector<int> s;
  for (const Def& d : columns) {
    const bool fixed = d.Desc.Flags & 1;
    s.insert(s.end(), {d.Desc.Type, fixed, d.Desc.ColumnNumber, fixed ? d.Desc.FixedOffset : d.Desc.VarColumnNumber,
                       fixed ? d.Desc.Length : 0});
  }
  return s;
}

}  // namespace

int CRecoveryFrame::ListTablesOfLostDefinitions() {
  MdbParent* e = Engine;
  int added = 0;
  std::unordered_set<int> done;
  for (const TableEntry& lost : m_lostDefinitions) {
    if (StopRequested.load()) break;
    if (!done.insert(lost.TdefPage).second) continue;
    std::vector<int> dataPages;
    for (size_t p = 0; p < e->PageOwners.size(); ++p)
      if (e->PageOwners[p] == lost.TdefPage) dataPages.push_back(static_cast<int>(p));
    if (dataPages.empty()) continue;
    // Every surviving definition whose layout the rows fit, by the way it reads them (the first page of each
    // way, and the values it would read as no real file holds them). The way with the fewest such values is
    // taken when no other way ties with it.
    std::map<std::vector<int>, std::pair<int, int>> ways;  // signature -> first page, odd values
    for (int i = 0; DefinitionPages && i < e->TdefPageCount && !StopRequested.load(); ++i) {
      const int candidate = DefinitionPages[i];
      if (candidate == kCatalogPage || candidate == lost.TdefPage || e->LentDefinitions.count(candidate)) continue;
      int odd = 0;
      if (e->RowsFittingDefinition(candidate, dataPages, &odd) <= 0) continue;
      ways.emplace(e->IsJet3() ? LayoutSignature(e->Columns3) : LayoutSignature(e->Columns4),
                   std::make_pair(candidate, odd));
    }
    int lender = 0, fewest = 0;
    bool tie = false;
    for (const auto& [signature, way] : ways) {
      if (lender && way.second == fewest) tie = true;
      if (!lender || way.second < fewest) {
        lender = way.first;
        fewest = way.second;
        tie = false;
      }
    }
    if (!lender || tie) continue;
    e->LentDefinitions[lost.TdefPage] = lender;
    ++CatalogCount;
    CatalogIds.resize(static_cast<size_t>(CatalogCount) + 1);
    CatalogIds[static_cast<size_t>(CatalogCount)] = lost.TdefPage;
    TableNames.push_back(lost.Name);
    TableList.push_back(lost);
    if (KeepLastUnlessDuplicate()) ++added;
  }
  return added;
}

int CRecoveryFrame::ListUnnamedDefinitions() {
  MdbParent* e = Engine;
  // Definitions that own data pages, as the page scan found them.
  const std::unordered_set<int> owners(e->PageOwners.begin(), e->PageOwners.end());
  int added = 0;
  for (int i = 0; DefinitionPages && i < e->TdefPageCount && !StopRequested.load(); ++i) {
    const int page = DefinitionPages[i];
    if (page == kCatalogPage || !owners.count(page) || m_namedIds.count(page) || !HasLiveRows(page)) continue;
    CString name;
    name.Format("Table %d", page);
    ++CatalogCount;
    CatalogIds.resize(static_cast<size_t>(CatalogCount) + 1);
    CatalogIds[static_cast<size_t>(CatalogCount)] = page;
    TableNames.push_back(name);
    TableList.push_back({page, name});
    if (KeepLastUnlessDuplicate()) ++added;
  }
  return added;
}
