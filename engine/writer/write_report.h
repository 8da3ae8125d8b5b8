// What one run of the recovered-database writer wrote and what it had to drop, for the log and the closing
// message.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cstring.h"

struct WrittenTable {
  CString SourceName;   // the listed name
  CString CreatedName;  // the name in the new database (empty: not created)
  uint64_t Rows = 0;    // rows written
  uint64_t RowsDropped = 0;
  uint64_t FieldsDropped = 0;  // values refused by their field (the row was still written)
};

struct WriteReport {
  CString OutputPath;  // the file written (the repaired name when the first one existed)
  bool Stopped = false;
  std::vector<WrittenTable> Tables;  // in the order written, created or not
  int TablesDropped = 0;
  int IndexesWritten = 0, IndexesDropped = 0;
  int KeysWritten = 0, KeysDropped = 0;
  int RelationsWritten = 0, RelationsDropped = 0;
  int QueriesWritten = 0, QueriesSubstituted = 0, QueriesDropped = 0;

  uint64_t RowsWritten() const {
    uint64_t n = 0;
    for (const WrittenTable& t : Tables) n += t.Rows;
    return n;
  }
  uint64_t RowsDropped() const {
    uint64_t n = 0;
    for (const WrittenTable& t : Tables) n += t.RowsDropped;
    return n;
  }
  uint64_t FieldsDropped() const {
    uint64_t n = 0;
    for (const WrittenTable& t : Tables) n += t.FieldsDropped;
    return n;
  }
  // True when the run lost nothing it tried to write.
  bool Complete() const {
    return !Stopped && TablesDropped == 0 && RowsDropped() == 0 && FieldsDropped() == 0 && IndexesDropped == 0 &&
           KeysDropped == 0 && RelationsDropped == 0 && QueriesDropped == 0 && QueriesSubstituted == 0;
  }
};
