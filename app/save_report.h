// The Save command's rules that need no frame: the suggested output path and the closing text of a run.
#pragma once

#include "engine/writer/write_report.h"
#include "platform/cstring.h"

// How one save run ended, as the closing text needs it.
struct SaveOutcome {
  CString RequestedPath;  // the path the user chose
  bool Created = false;   // the writer's answer: false when no database could be created
  bool Threw = false;     // an exception left the writer
  CString Error;          // its message
  bool FileExists = false;  // a file is at the written path afterwards
  int QueriesSkipped = 0;   // checked queries that had nothing to rebuild their text from
  WriteReport Report;
  // The file the run wrote to: the writer's (the repaired name when the chosen file existed), else the chosen.
  CString WrittenPath() const { return Report.OutputPath.IsEmpty() ? RequestedPath : Report.OutputPath; }
};

// The source's folder and name with the extension replaced by ".sqlite" (added when it has none).
CString SuggestedSavePath(const CString& sourcePath);
// What was dropped, e.g. "2 tables, 15 rows, 1 index"; empty when nothing was.
CString DroppedSummary(const WriteReport& report, int queriesSkipped);
// The closing text for the log and the message box.
CString SaveEndText(const SaveOutcome& outcome);
