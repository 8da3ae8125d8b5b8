// The suggested output path and the closing text of a save run.
#include "app/save_report.h"

#include <string>

#include "app/save_texts.h"

CString SuggestedSavePath(const CString& sourcePath) {
  if (sourcePath.IsEmpty()) return sourcePath;
  const int slash = sourcePath.ReverseFind(u'/');
  const CString name = sourcePath.Mid(slash + 1);
  const int dot = name.ReverseFind(u'.');
  // A leading dot starts a hidden file's name, not an extension.
  const CString stem = dot > 0 ? name.Left(dot) : name;
  return sourcePath.Left(slash + 1) + stem + u"." + kSaveExtension;
}

namespace {

void AddCount(std::string* out, uint64_t n, const char* one, const char* many) {
  if (n == 0) return;
  if (!out->empty()) *out += ", ";
  *out += std::to_string(n) + " " + (n == 1 ? one : many);
}

CString Formatted(const char* format, const CString& a) {
  CString text;
  text.Format(format, a.ToUtf8().c_str());
  return text;
}

}  // namespace

CString DroppedSummary(const WriteReport& report, int queriesSkipped) {
  std::string out;
  AddCount(&out, static_cast<uint64_t>(report.TablesDropped), "table", "tables");
  AddCount(&out, report.RowsDropped(), "row", "rows");
  AddCount(&out, report.FieldsDropped(), "value", "values");
  AddCount(&out, static_cast<uint64_t>(report.IndexesDropped), "index", "indexes");
  AddCount(&out, static_cast<uint64_t>(report.KeysDropped), "primary key", "primary keys");
  AddCount(&out, static_cast<uint64_t>(report.RelationsDropped), "relationship", "relationships");
  AddCount(&out, static_cast<uint64_t>(report.QueriesDropped) + static_cast<uint64_t>(queriesSkipped), "query",
           "queries");
  AddCount(&out, static_cast<uint64_t>(report.QueriesSubstituted), "query kept only as its text",
           "queries kept only as their text");
  return CString::FromUtf8(out);
}

CString SaveEndText(const SaveOutcome& outcome) {
  const CString path = outcome.WrittenPath();
  if (outcome.Threw) {
    CString text = Formatted(kTextSaveError, outcome.Error);
    if (outcome.FileExists) text += Formatted(kTextSaveErrorFile, path);
    return text;
  }
  if (!outcome.Created) return Formatted(kTextSaveNotCreated, path);
  if (outcome.Report.Stopped) return Formatted(kTextSaveStopped, path);
  if (outcome.Report.Complete() && outcome.QueriesSkipped == 0) return kTextSaveCompleted;
  CString dropped = DroppedSummary(outcome.Report, outcome.QueriesSkipped);
  CString text;
  text.Format(kTextSaveIncomplete, dropped.ToUtf8().c_str(), path.ToUtf8().c_str());
  return text;
}
