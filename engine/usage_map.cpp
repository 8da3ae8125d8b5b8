// Table usage maps: which pages a table holds. The definition's header points (row byte and 3-byte page) to a
// row that holds the map:
//   type 0: byte 0 = 0, u32 first page, then a bitmap, bit i for page first + i
//   type 1: byte 0 = 1, then u32 pointers to map pages (type 5); map page j covers the pages from
//           j x (S - 4) x 8 on with a bitmap from its byte 4
// The reader finds a table's pages by their owner field; the map only tells which of them the table still holds.
#include <cstring>

#include "engine/mdb_parent.h"
#include "engine/page_bytes.h"

bool MdbParent::IsStalePage(int tdefPage, int page) {
  auto it = m_usedPages.find(tdefPage);
  if (it == m_usedPages.end()) {
    std::vector<bool> used;
    // The pointer lies at page offset 35 (Jet 3) or 55 (Jet 4) of the definition's first page.
    DWORD pointer = 0;
    if (ReadPage(tdefPage) && PageBuffer[0] == 2) pointer = ReadU32(PageBuffer + (IsJet3() ? 35 : 55));
    int s = 0, t = 0;
    std::vector<BYTE> record;
    if (pointer && LoadLvalRow(pointer, &s, &t)) record.assign(PageBuffer + s, PageBuffer + t);
    const ULONGLONG pages = PageCount;
    bool beyond = false;  // the map lists a page past the end of the file
    if (record.size() >= 5 && record[0] == 0) {
      used.assign(static_cast<size_t>(pages), false);
      const ULONGLONG first = ReadU32(record.data() + 1);
      for (size_t i = 5; i < record.size(); ++i)
        for (int bit = 0; bit < 8; ++bit)
          if (record[i] >> bit & 1) {
            const ULONGLONG p = first + (i - 5) * 8 + static_cast<ULONGLONG>(bit);
            if (p >= pages) {
              beyond = true;
            } else {
              used[static_cast<size_t>(p)] = true;
            }
          }
    } else if (record.size() >= 5 && record[0] == 1) {
      used.assign(static_cast<size_t>(pages), false);
      const ULONGLONG perPage = static_cast<ULONGLONG>(PageSize() - 4) * 8;
      for (size_t j = 0; 1 + 4 * j + 4 <= record.size(); ++j) {
        const DWORD mapPage = ReadU32(record.data() + 1 + 4 * j);
        if (!mapPage) continue;
        if (mapPage >= pages || !ReadPage(static_cast<int>(mapPage)) || PageBuffer[0] != 5) {
          used.clear();  // a map page is lost: the map cannot tell anything
          break;
        }
        for (int i = 4; i < PageSize(); ++i)
          for (int bit = 0; bit < 8; ++bit)
            if (PageBuffer[i] >> bit & 1) {
              const ULONGLONG p = j * perPage + static_cast<ULONGLONG>(i - 4) * 8 + static_cast<ULONGLONG>(bit);
              if (p >= pages) {
                beyond = true;
              } else {
                used[static_cast<size_t>(p)] = true;
              }
            }
      }
    }
    // A map that lists a page the table does not own, or a page past the end of the file, or none of the
    // pages the table owns, is damaged: trust none of it.
    bool listsOwned = false, ownsAny = false;
    for (size_t p = 0; p < PageOwners.size(); ++p) ownsAny = ownsAny || PageOwners[p] == tdefPage;
    for (size_t p = 0; p < used.size() && !beyond; ++p) {
      if (!used[p]) continue;
      if (p >= PageOwners.size() || PageOwners[p] != tdefPage) beyond = true;
      listsOwned = true;
    }
    if (beyond || (ownsAny && !listsOwned)) used.clear();
    it = m_usedPages.emplace(tdefPage, std::move(used)).first;
  }
  const std::vector<bool>& used = it->second;
  return !used.empty() && page >= 0 && static_cast<size_t>(page) < used.size() && !used[static_cast<size_t>(page)];
}
