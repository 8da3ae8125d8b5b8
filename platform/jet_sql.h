// A reader for the Jet SQL data-definition statements the recovered-database writer runs:
//   CREATE TABLE t (c type[(n[,m])] [NOT NULL], ...)
//   CREATE [UNIQUE] INDEX i ON t (c [ASC|DESC], ...) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
//   ALTER TABLE t ADD [CONSTRAINT n] PRIMARY KEY (c, ...)
//   DROP TABLE t, DROP INDEX i ON t
// Keywords and type words in any case; names bare or in [brackets]; an optional ';' at the end.
#pragma once

#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/dao_types.h"

struct JetColumnDef {
  CString name;
  CString typeWord;  // as written ("text", "YesNO", ...)
  JetColumnType type;
  bool notNull = false;
};

struct JetKeyColumn {
  CString name;
  bool descending = false;
};

struct JetStatement {
  enum Kind { CreateTable, CreateIndex, AddPrimaryKey, DropTable, DropIndex };
  Kind kind = CreateTable;
  CString table;
  CString name;  // index name, or the constraint name of ADD CONSTRAINT (empty when none is given)
  bool unique = false;
  bool primary = false;       // WITH PRIMARY
  bool disallowNull = false;  // WITH DISALLOW NULL
  bool ignoreNull = false;    // WITH IGNORE NULL
  std::vector<JetColumnDef> columns;  // CREATE TABLE
  std::vector<JetKeyColumn> keys;     // the index's or the key's columns
};

// Reads one statement. Throws CDaoException with Jet's syntax error number for the statement's kind:
// 3290 (CREATE TABLE), 3292 (a field definition), 3289 (CREATE INDEX), 3293 (ALTER TABLE),
// 3295 (DROP), 3000 (a statement of another kind).
JetStatement ParseJetStatement(std::u16string_view sql);

// Reads "SELECT * FROM t" (an optional ';' at the end) into its table name; false for any other text.
bool ParseSelectAllFrom(std::u16string_view sql, CString& table);
