// The writer's frame: the DAO engine's start and end, the output database and its retry under a new name, the
// table loop with its progress, and the steps that follow it.
#include <memory>

#include "engine/writer/writer_run.h"
#include "platform/messages.h"

namespace {

CString ExistsText(const CString& path) { return CString(u" \" ") + path + u" \" database already exists. "; }

CString RenamingText(const CString& path, const CString& repaired) {
  return ExistsText(path) + u"renaming it to \" " + repaired + u" \". ";
}

}  // namespace

long DaoErrorCode(const CException& e) {
  const auto* dao = dynamic_cast<const CDaoException*>(&e);
  return dao ? dao->ErrorCode() : 0;
}

CString ExceptionText(const CException& e) {
  CString text = e.GetErrorMessage();
  const long code = DaoErrorCode(e);
  if (code != 0) {
    CString n;
    n.Format(" (%ld)", code);
    text += n;
  }
  return text;
}

CString& MdbParent::MakeVaraziedName(CString& out, const CString& path) {
  // The last '/' or '\' ends the folder; the file name gets an "R" in front.
  int slash = path.ReverseFind(u'/');
  const int backslash = path.ReverseFind(u'\\');
  if (backslash > slash) slash = backslash;
  out = path.Left(slash + 1) + u"R" + path.Mid(slash + 1);
  return out;
}

bool MdbParent::WriteRecoveredDatabase(const CString& outputPathIn, const std::vector<TableEntry>& tables,
                                       int count) {
  CString outputPath = outputPathIn;
  LastWrite = WriteReport();
  // The writer's own loads of the definitions add nothing to the index descriptions it writes.
  const BYTE readIndexes = ReadIndexes;
  ReadIndexes = 0;
  struct Restore {
    BYTE& flag;
    BYTE value;
    ~Restore() { flag = value; }
  } restore{ReadIndexes, readIndexes};
  CWriterFrame* frame = dynamic_cast<CWriterFrame*>(Frame);
  AfxDaoInit();
  auto run = std::make_unique<WriterRun>(*this, frame, LastWrite);
  run->ChosenTables = tables;

  // The output database, with one retry.
  const bool jet3 = IsJet3();
  const int firstOption = (Frame ? Frame->FileVersion : (jet3 ? 3 : 4)) == 3 ? dbVersion30 : dbVersion40;
  try {
    run->Database.Create(outputPath, dbLangGeneral, firstOption);
  } catch (const CException& first) {
    const long code = DaoErrorCode(first);
    CString repaired;
    MakeVaraziedName(repaired, outputPath);
    int option = firstOption;
    if (jet3) {
      if (code == kDaoErrDatabaseExists) {
        run->Message(RenamingText(outputPath, repaired));
        outputPath = repaired;
      }
    } else {
      if (code == kDaoErrDatabaseExists)
        run->Message(RenamingText(outputPath, repaired));
      outputPath = repaired;
      option = 0;
    }
    try {
      run->Database.Create(outputPath, dbLangGeneral, option);
    } catch (const CException& second) {
      if (DaoErrorCode(second) == kDaoErrDatabaseExists) run->Message(ExistsText(outputPath));
      run->Log(CString(u"The new database could not be created: ") + ExceptionText(second));
      run.reset();
      AfxDaoTerm();
      return false;
    }
  }
  LastWrite.OutputPath = outputPath;

  if (jet3) {
    SendMessage(NotifyWnd, WM_TABLEPROGRESS_SETRANGE, 0, static_cast<LPARAM>(count));
    SendMessage(NotifyWnd, WM_TABLEPROGRESS_SETPOS, 0, 0);
  }
  if (run->StopRequested()) {
    LastWrite.Stopped = true;
    run->Database.Close();
    run.reset();
    AfxDaoTerm();
    return true;
  }
  if (frame) frame->WriterEnableTree(false);
  // Whatever leaves the run from here on finds the DAO engine ended (the Save worker enables the tree again).
  struct EndDao {
    bool done = false;
    ~EndDao() {
      if (!done) AfxDaoTerm();
    }
  } endDao;

  const int size = static_cast<int>(tables.size());
  for (int i = 0; i <= count; ++i) {
    if (jet3) SendMessage(NotifyWnd, WM_TABLEPROGRESS_SETPOS, static_cast<WPARAM>(i), 0);
    if (i >= size) {
      if (jet3) continue;
      break;
    }
    const TableEntry& entry = tables[static_cast<size_t>(i)];
    CreatedTable created;
    if (!run->CreateRecoveredTable(entry, i, &created)) continue;
    const bool goOn = run->CopyTableRows(entry, created);
    run->Created.emplace(entry.TdefPage, std::move(created));
    if (!goOn) break;
  }
  if (run->StopRequested()) LastWrite.Stopped = true;

  // Keys and indexes come before the relationships, so that each relationship finds the key it refers to.
  run->CreateRecoveredQueries();
  run->CreateRecoveredIndexes();
  run->CreateRecoveredRelations();
  if (run->StopRequested()) LastWrite.Stopped = true;

  if (frame) frame->WriterEnableTree(true);
  run->Recordset.Close();
  run->Database.Close();
  run.reset();
  endDao.done = true;
  AfxDaoTerm();
  SendMessage(NotifyWnd, WM_TABLEPROGRESS_SETPOS, static_cast<WPARAM>(jet3 ? count : count + 1), 0);
  return true;
}
