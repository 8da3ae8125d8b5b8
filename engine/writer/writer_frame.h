// What the recovered-database writer reads and does through the main frame: the frame's query texts and
// relationships, the relationship node texts, the log list, the object tree's enable state and
// the writer's message boxes. The main frame (and the test frames) implement it beside CMainFrameCore; the
// engine finds it through MdbParent::Frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/jet_records.h"
#include "platform/cstring.h"

// A relationship node's item data as the writer reads it.
struct RelationshipRecord {
  int32_t Id = 0;          // handle of the relationship's node in the object tree
  int32_t Attributes = 0;  // the catalog's grbit
};

class CWriterFrame {
 public:
  virtual ~CWriterFrame() = default;
  // The queries to store (CMainFrame::QueryTexts), filled by the Save command before the run.
  virtual std::vector<QueryDefText> WriterQueryTexts() = 0;
  // The relationship nodes' item data (CMainFrame::RelationshipItems).
  virtual std::vector<RelationshipRecord> WriterRelationships() = 0;
  // The text of the object tree's node with this handle; empty for no node.
  virtual CString WriterItemText(int32_t item) = 0;
  // Appends a row to the log list.
  virtual void WriterLogRow(const CString& text) = 0;
  // Enables or disables the object tree.
  virtual void WriterEnableTree(bool enable) = 0;
  // A modal message box with the application title as caption and an OK button; waits for the user.
  virtual void WriterMessageBox(const CString& text) = 0;
};
