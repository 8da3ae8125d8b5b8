// The Save command without a display: its refusals, the suggested path, the tables and queries it hands to the
// writer as the check boxes say, the worker's end texts from the writer's report, a writer that throws, and Stop.
// The writer is a scripted engine put in place of the scan's engine.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/headless_recovery.h"
#include "app/recovery_texts.h"
#include "app/save_report.h"
#include "app/save_texts.h"
#include "engine/mdb_parent.h"
#include "tests/workflow/corpus_files.h"
#include "tests/workflow/test_prompter.h"

namespace {

// The writer as the Save command sees it: records what it was given, then runs the script.
class ScriptedWriter : public Mdb_Info {
 public:
  using Script = std::function<bool(ScriptedWriter&)>;
  // Each call overwrites the previous record, so after a save the fields hold only what the last
  // call was given. The script's result becomes the writer's answer, and with no script the write
  // counts as a success.
  bool WriteRecoveredDatabase(const CString& path, const std::vector<TableEntry>& tables, int count) override {
    ++calls;
    this->path = path;
    this->tables = tables;
    this->count = count;
    // When Frame is not a CWriterFrame the cast yields null, and the query list is not refreshed
    // for that call.
    frame = dynamic_cast<CWriterFrame*>(Frame);
    if (frame) queries = frame->WriterQueryTexts();
    return script ? script(*this) : true;
  }
  // Empty by default, which makes every write succeed without touching LastWrite.
  Script script;
  int calls = 0;
  CString path;
  std::vector<TableEntry> tables;
  // Stays -1 until the first call.
  int count = -1;
  CWriterFrame* frame = nullptr;
  std::vector<QueryDefText> queries;
};

// A scan of nwind (tables with and without indexes, queries, relationships) whose engine is then swapped for the
// scripted writer; the real engine comes back before the run goes.
class SaveCommand : public testing::Test {
 protected:
  // A fatal assertion or skip here ends the test before its body runs. Every SaveCommand test
  // therefore starts from a completed scan of nwind with the scripted writer in place and the
  // prompter answering the save dialog with output.
  void SetUp() override {
    GetApp().SetRunning(0);
    if (!wfcorpus::Available()) GTEST_SKIP() << "the corpus is not present";
    source = wfcorpus::PrivateCopy(wfcorpus::Root() / "db/mdbtestdata/nwind.mdb");
    RecoverySettings settings;
    settings.Path = CString(source.c_str());
    ASSERT_TRUE(run.Run(settings));
    ASSERT_GT(run.TableList.size(), 3u);
    // Kept so TearDown can put it back. Members are destroyed in reverse order, so writer goes
    // before run, and run must not be left pointing at it.
    real = run.Engine;
    // The command wants an open source file; the scripted engine holds a file of its own.
    holder = (std::filesystem::path(source).parent_path() / "holder.bin").string();
    // The temporary stream writes "x" and closes at the end of the statement, so the file exists
    // with content before Open below.
    std::ofstream(holder) << "x";
    ASSERT_TRUE(writer.DbFile.Open(CString(holder.c_str()), CFile::modeRead));
    run.Engine = &writer;
    output = (std::filesystem::path(source).parent_path() / "out.sqlite").string();
    // The prompter answers the save dialog with this path. Emptying it (as one test does) makes
    // the dialog count as cancelled.
    prompter.savePath = CString(output.c_str());
    // Drops any boxes from the scan so each test counts only its own.
    prompter.boxes.clear();
  }
  void TearDown() override {
    // Null when SetUp stopped before the swap, in which case the engine was never replaced.
    if (real) run.Engine = real;
  }
  // Save through the command and wait for the worker.
  void SaveAndWait() {
    // Join waits for the worker, so the writer's recorded fields and the end texts are final when
    // the test reads them.
    run.OnSaveRecovered();
    run.Worker.Join();
  }
  HTREEITEM Table(const char16_t* name) { return run.FindChild(run.TablesRoot, name); }
  // Tables are compared by name and in order, which is enough to check both which tables were
  // handed over and their sequence.
  std::vector<CString> Names(const std::vector<TableEntry>& tables) {
    std::vector<CString> out;
    for (const TableEntry& t : tables) out.push_back(t.Name);
    return out;
  }

  RecordingPrompter prompter;
  CHeadlessRecovery run;
  ScriptedWriter writer;
  MdbParent* real = nullptr;
  std::string source, holder, output;
};

}  // namespace

// Only the last path component's extension is replaced. "/d.x/shop" keeps the dot in its folder,
// ".hidden" counts as a name and gains ".sqlite", and an empty path stays empty.
TEST(SaveReport, SuggestedPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/shop.mdb", "/data/shop.sqlite"},   {"/data/shop", "/data/shop.sqlite"},
      {"/d.x/shop", "/d.x/shop.sqlite"},         {"/d/a.b.accdb", "/d/a.b.sqlite"},
      {"/d/.hidden", "/d/.hidden.sqlite"},       {"shop.mdb", "shop.sqlite"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SuggestedSavePath(CString(in)).ToUtf8(), out) << in;
}

// Every case starts from a baseline of a created file with both paths set, then changes one thing.
// Texts that name a file use the report's path, except when nothing was created.
TEST(SaveReport, EndTexts) {
  struct Case {
    const char* name;
    std::function<void(SaveOutcome&)> set;
    std::string text;
  };
  auto table = [](uint64_t rows, uint64_t dropped, uint64_t fields) {
    WrittenTable t;
    t.SourceName = u"T";
    t.CreatedName = u"T";
    t.Rows = rows;
    t.RowsDropped = dropped;
    t.FieldsDropped = fields;
    return t;
  };
  // Rows dropped add across tables, 2 + 1 = 3, and one dropped field reads as "1 value", singular.
  const Case cases[] = {
      {"complete", [&](SaveOutcome& o) { o.Report.Tables = {table(10, 0, 0)}; }, "Saving process completed."},
      {"rows and values",
       [&](SaveOutcome& o) { o.Report.Tables = {table(10, 2, 0), table(5, 1, 1)}; },
       "Saving process completed, but some data could not be written: 3 rows, 1 value. The recovered database is "
       "\"/o/Rout.sqlite\"."},
      {"every kind once",
       [&](SaveOutcome& o) {
         o.Report.TablesDropped = 1;
         o.Report.IndexesDropped = 1;
         o.Report.KeysDropped = 1;
         o.Report.RelationsDropped = 1;
         o.Report.QueriesDropped = 1;
       },
       "Saving process completed, but some data could not be written: 1 table, 1 index, 1 primary key, 1 "
       "relationship, 1 query. The recovered database is \"/o/Rout.sqlite\"."},
      {"plurals, skipped and substituted queries",
       [&](SaveOutcome& o) {
         // QueriesDropped 1 plus QueriesSkipped 1 yields "2 queries". Substituted queries get
         // their own clause.
         o.Report.TablesDropped = 2;
         o.Report.IndexesDropped = 3;
         o.Report.KeysDropped = 2;
         o.Report.RelationsDropped = 4;
         o.Report.QueriesDropped = 1;
         o.QueriesSkipped = 1;
         o.Report.QueriesSubstituted = 2;
       },
       "Saving process completed, but some data could not be written: 2 tables, 3 indexes, 2 primary keys, 4 "
       "relationships, 2 queries, 2 queries kept only as their text. The recovered database is "
       "\"/o/Rout.sqlite\"."},
      {"stopped",
       [&](SaveOutcome& o) {
         o.Report.Stopped = true;
       },
       "Saving process stopped. The database \"/o/Rout.sqlite\" holds what was written before the stop."},
      {"not created", [&](SaveOutcome& o) { o.Created = false; o.Report.OutputPath.Empty(); },
       "The recovered database could not be created at \"/o/out.sqlite\". Please select another folder or file "
       "name."},
      {"thrown with a file",
       [&](SaveOutcome& o) {
         o.Threw = true;
         o.Error = u"disk full";
       },
       "Saving process ended by an error: disk full. The database \"/o/Rout.sqlite\" holds what was written before "
       "the error."},
      {"thrown without a file",
       [&](SaveOutcome& o) {
         // Without FileExists the text says nothing of a database.
         o.Threw = true;
         o.Error = u"out of memory";
         o.FileExists = false;
       },
       "Saving process ended by an error: out of memory."},
  };
  for (const Case& c : cases) {
    SaveOutcome o;
    o.RequestedPath = u"/o/out.sqlite";
    o.Report.OutputPath = u"/o/Rout.sqlite";
    o.Created = true;
    o.FileExists = true;
    c.set(o);
    EXPECT_EQ(SaveEndText(o).ToUtf8(), c.text) << c.name;
  }
}

// Refusal while running shows one box with the app caption and information icon and never asks for
// a save path.
TEST_F(SaveCommand, RefusedWhileRunningBeforeAScanAndWhenCancelled) {
  // While something runs: the message and nothing else.
  GetApp().SetRunning(1);
  run.OnSaveRecovered();
  GetApp().SetRunning(0);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, CString(kTextStopToContinue));
  EXPECT_EQ(prompter.boxes[0].caption, CString(kAppTitle));
  EXPECT_EQ(prompter.boxes[0].type, MB_ICONINFORMATION);
  EXPECT_TRUE(prompter.saveRequests.empty());

  // The dialog cancelled: told, nothing written, nothing running.
  prompter.boxes.clear();
  prompter.savePath.Empty();
  // The cancelled dialog returns an empty path, which yields kTextSaveInvalidPath, leaves nothing
  // running and never calls the writer.
  SaveAndWait();
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, CString(kTextSaveInvalidPath));
  EXPECT_EQ(GetApp().IsRunning(), 0);
  EXPECT_EQ(writer.calls, 0);

  // Nothing scanned yet: no engine.
  CHeadlessRecovery fresh;
  prompter.boxes.clear();
  // saveRequests still holds only the one from the cancelled save above, so a run without an
  // engine refuses before asking for a path.
  fresh.OnSaveRecovered();
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, CString(kTextSelectFile));
  EXPECT_EQ(prompter.saveRequests.size(), 1u);
}

TEST_F(SaveCommand, SuggestsTheSourceNameAndWritesWhatIsChecked) {
  // The suggestion sits beside the copied source with the ".sqlite" extension.
  SaveAndWait();
  ASSERT_EQ(prompter.saveRequests.size(), 1u);
  const SaveFileRequest& request = prompter.saveRequests[0];
  EXPECT_EQ(request.SuggestedPath.ToUtf8(), (std::filesystem::path(source).parent_path() / "nwind.sqlite").string());
  EXPECT_EQ(request.DefaultExt.ToUtf8(), "sqlite");
  EXPECT_EQ(request.FilterPattern.ToUtf8(), "*.sqlite");
  EXPECT_FALSE(request.AskBeforeReplacing);

  // Untouched: every listed table; a table with indexes shows checked too.
  ASSERT_EQ(writer.calls, 1);
  EXPECT_EQ(writer.path.ToUtf8(), output);
  EXPECT_EQ(Names(writer.tables), Names(run.TableList));
  // With nothing unchecked, count equals the number of listed tables.
  EXPECT_EQ(writer.count, static_cast<int>(run.TableList.size()));
  HTREEITEM customers = Table(u"Customers");
  ASSERT_NE(customers, nullptr);
  ASSERT_NE(run.FindChild(customers, kNodeIndexes), nullptr);
  EXPECT_TRUE(run.Tree.GetCheck(customers));
  // The first table with no child nodes has no INDEXES node. It serves as the second table to
  // uncheck.
  HTREEITEM withoutIndexes = nullptr;
  for (HTREEITEM c = run.Tree.GetChildItem(run.TablesRoot); c && !withoutIndexes; c = run.Tree.GetNextSiblingItem(c))
    if (!run.Tree.ItemHasChildren(c)) withoutIndexes = c;

  // Every checked query with its rebuilt text, in listing order; relationships as listed.
  ASSERT_NE(run.QueriesRoot, nullptr);
  // The writer receives queries in the reverse of ChildTexts' order.
  std::vector<CString> listed = run.ChildTexts(run.QueriesRoot);
  std::reverse(listed.begin(), listed.end());
  // Then the hidden queries (no node), also written.
  for (const auto& hidden : run.HiddenQueries) listed.push_back(hidden.second);
  std::vector<CString> written;
  for (const QueryDefText& q : writer.queries) written.push_back(q.Name);
  EXPECT_EQ(written, listed);
  // The rebuilt text handed to the writer must match what the query pane shows for the same query.
  run.Click(run.FindChild(run.QueriesRoot, u"Invoices"));
  const CString shown = run.QueryTextValue;
  for (const QueryDefText& q : writer.queries)
    if (q.Name == u"Invoices") EXPECT_EQ(q.Sql, shown);
  ASSERT_NE(writer.frame, nullptr);
  const std::vector<RelationshipRecord> relations = writer.frame->WriterRelationships();
  ASSERT_EQ(relations.size(), run.RelationshipItems.size());
  ASSERT_FALSE(relations.empty());
  // "RELATION : " is exactly 11 characters, which is why Left(11) is compared.
  EXPECT_EQ(writer.frame->WriterItemText(relations[0].Id).Left(11).ToUtf8(), "RELATION : ");

  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<std::vector<CString>()> expected;
  };
  // Keeps TableList's order while leaving out the given names, matching the order the writer
  // receives.
  auto without = [&](std::vector<CString> names) {
    std::vector<CString> out;
    for (const TableEntry& t : run.TableList)
      if (std::find(names.begin(), names.end(), t.Name) == names.end()) out.push_back(t.Name);
    return out;
  };
  const CString other = run.Tree.GetItemText(withoutIndexes);
  // The steps build on one another: each acts on the check state the previous step left.
  const Step steps[] = {
      {"uncheck two tables", [&] { run.Tree.SetCheck(customers, FALSE); run.Tree.SetCheck(withoutIndexes, FALSE); },
       [&] { return without({u"Customers", other}); }},
      {"check one again", [&] { run.Tree.SetCheck(customers, TRUE); }, [&] { return without({other}); }},
      // Boxes below a table never take it out, though its box then shows unchecked.
      {"uncheck an INDEXES node",
       [&] {
         run.Tree.SetCheck(run.FindChild(customers, kNodeIndexes), FALSE);
         // Unchecking a child turns the table's box unchecked, yet the expected list still holds
         // Customers.
         EXPECT_EQ(run.Tree.GetStateImageIndex(customers), kUnchecked);
       },
       [&] { return without({other}); }},
      {"uncheck Tables", [&] { run.Tree.SetCheck(run.TablesRoot, FALSE); }, [&] { return std::vector<CString>{}; }},
      {"then check one", [&] { run.Tree.SetCheck(customers, TRUE); },
       [&] { return std::vector<CString>{u"Customers"}; }},
      // A table whose box shows checked or mixed again is written.
      {"check something below an unchecked table",
       [&] { run.Tree.SetCheck(run.Tree.GetChildItem(run.FindChild(Table(u"Orders"), kNodeIndexes)), TRUE); },
       [&] {
         std::vector<CString> out;
         for (const TableEntry& t : run.TableList)
           if (t.Name == u"Customers" || t.Name == u"Orders") out.push_back(t.Name);
         return out;
       }},
  };
  for (const Step& s : steps) {
    s.act();
    SaveAndWait();
    EXPECT_EQ(Names(writer.tables), s.expected()) << s.what;
    // Whatever is checked, count always equals the number of tables handed over. Unchecking the
    // Tables root gives 0.
    EXPECT_EQ(writer.count, static_cast<int>(writer.tables.size())) << s.what;
  }

  // An unchecked query stays out; the query pane keeps what it showed.
  run.Tree.SetCheck(run.FindChild(run.QueriesRoot, u"Invoices"), FALSE);
  // One query fewer is written, while the query pane still shows the Invoices text read before.
  SaveAndWait();
  EXPECT_EQ(writer.queries.size(), listed.size() - 1);
  for (const QueryDefText& q : writer.queries) EXPECT_FALSE(q.Name == u"Invoices");
  EXPECT_EQ(run.QueryTextValue, shown);

  // The headless entry saves every listed table and every query.
  ASSERT_TRUE(run.Save(CString(output.c_str())));
  EXPECT_EQ(Names(writer.tables), Names(run.TableList));
  EXPECT_EQ(writer.queries.size(), listed.size());
}

// The wrapping script records, from inside the writer, that the app was running and progress was
// shown. After the join both must be cleared and the tree re-enabled, and the last box must equal
// both the last log line and LastSaveText.
TEST_F(SaveCommand, TheWorkerReportsTheEndAndSurvivesAThrowingWriter) {
  struct Case {
    const char* name;
    ScriptedWriter::Script script;
    bool fileWritten;
    std::string text;
  };
  // The report names a different file than the requested output, so the texts show which path they
  // take.
  const std::string repaired = (std::filesystem::path(output).parent_path() / "Rout.sqlite").string();
  // Sets the report's output path, then lets the case adjust the rest of LastWrite.
  auto report = [&](ScriptedWriter& w, std::function<void(WriteReport&)> set) {
    w.LastWrite.OutputPath = CString(repaired.c_str());
    set(w.LastWrite);
    return true;
  };
  const Case cases[] = {
      {"complete", [&](ScriptedWriter& w) { return report(w, [](WriteReport&) {}); }, true,
       "Saving process completed."},
      {"dropped rows", [&](ScriptedWriter& w) {
         return report(w, [](WriteReport& r) {
           WrittenTable t;
           t.RowsDropped = 4;
           r.Tables.push_back(t);
         });
       }, true,
       "Saving process completed, but some data could not be written: 4 rows. The recovered database is \"" +
           repaired + "\"."},
      {"not created", [](ScriptedWriter&) { return false; }, false,
       "The recovered database could not be created at \"" + output +
           "\". Please select another folder or file name."},
      {"file exception", [&](ScriptedWriter& w) -> bool {
         // The tree is disabled before the throw so the test shows the worker re-enables it. The
         // text depends on the exception's own message, so only its prefix and the file's path are
         // checked.
         report(w, [](WriteReport&) {});
         w.frame->WriterEnableTree(false);
         throw CFileException(CFileException::diskFull, 28);
       }, true, ""},
      {"std exception", [&](ScriptedWriter& w) -> bool {
         // LastWrite still holds the previous case's path, but repaired has just been removed, so
         // the text names no file.
         w.frame->WriterEnableTree(false);
         throw std::runtime_error("bad state");
       }, false, "Saving process ended by an error: bad state."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing and recreating repaired makes its existence match fileWritten for each case.
    std::filesystem::remove(repaired);
    if (c.fileWritten) std::ofstream(repaired) << "db";
    bool runningInside = false, progressInside = false;
    writer.script = [&](ScriptedWriter& w) {
      runningInside = GetApp().IsRunning() == 1;
      progressInside = run.ProgressShown;
      return c.script(w);
    };
    prompter.boxes.clear();
    SaveAndWait();
    EXPECT_TRUE(runningInside);
    EXPECT_TRUE(progressInside);
    EXPECT_EQ(GetApp().IsRunning(), 0);
    EXPECT_FALSE(run.ProgressShown);
    EXPECT_TRUE(run.Tree.IsWindowEnabled());
    ASSERT_FALSE(prompter.boxes.empty());
    const CString last = prompter.boxes.back().text;
    EXPECT_EQ(last, run.Log.back());
    EXPECT_EQ(last, run.LastSaveText);
    EXPECT_EQ(prompter.boxes.back().type, MB_ICONINFORMATION);
    if (c.text.empty()) {
      // Find returning 0 means the text starts with the prefix.
      EXPECT_EQ(last.Find(CString(u"Saving process ended by an error: ")), 0) << last.ToUtf8();
      EXPECT_NE(last.Find(CString(repaired.c_str())), -1) << last.ToUtf8();
    } else {
      EXPECT_EQ(last.ToUtf8(), c.text);
    }
  }
  std::filesystem::remove(repaired);
}

TEST_F(SaveCommand, StopEndsTheRunAsStopped) {
  std::atomic<bool> inside{false};
  // The writer spins until the frame's stop flag is set, then reports a stopped write.
  writer.script = [&](ScriptedWriter& w) {
    inside = true;
    while (!w.Frame->StopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.LastWrite.OutputPath = CString(output.c_str());
    w.LastWrite.Stopped = true;
    return true;
  };
  // The output file must exist so the stopped text can say it holds what was written.
  std::ofstream(output) << "db";
  run.OnSaveRecovered();
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(run.OnUpdateStopProcess());
  // Queued before OnStopProcess, which asks for confirmation and takes this answer.
  prompter.answers.push_back(IDYES);
  run.OnStopProcess();
  run.Worker.Join();
  EXPECT_EQ(run.LastSaveText.ToUtf8(),
            "Saving process stopped. The database \"" + output + "\" holds what was written before the stop.");
  EXPECT_EQ(GetApp().IsRunning(), 0);
  std::filesystem::remove(output);
}

TEST_F(SaveCommand, TableProgressInTheCaptionBar) {
  std::vector<std::string> seen;
  writer.script = [&](ScriptedWriter& w) {
    // SendMessage returns only after the frame handles it, so the caption read right after
    // reflects that position. Positions 0, 1 and 2 show tables 1 to 3 of 3.
    SendMessage(w.NotifyWnd, WM_TABLEPROGRESS_SETRANGE, 0, 3);
    for (int i = 0; i <= 3; ++i) {
      SendMessage(w.NotifyWnd, WM_TABLEPROGRESS_SETPOS, static_cast<WPARAM>(i), 0);
      seen.push_back(run.Captions.empty() ? "" : run.Captions.back().ToUtf8());
    }
    return true;
  };
  SaveAndWait();
  // The end value (the table count) shows nothing new; the caption goes back to the source's path.
  EXPECT_EQ(seen, (std::vector<std::string>{"Saving table 1 of 3", "Saving table 2 of 3", "Saving table 3 of 3",
                                            "Saving table 3 of 3"}));
  // Once the save ends, the caption goes back to the source's path.
  EXPECT_EQ(run.Captions.back().ToUtf8(), source);
}
