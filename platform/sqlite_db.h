// Small owners of SQLite handles: a connection and a prepared statement, with the quoting of identifiers.
// Failures come back as SqliteError carrying SQLite's extended result code and message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct SqliteError : std::runtime_error {
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;  // extended result code
};

// "name" with every embedded double quote doubled: safe for any identifier text.
std::string QuoteIdent(std::string_view name);

class SqliteStmt {
 public:
  SqliteStmt() = default;
  SqliteStmt(sqlite3* db, std::string_view sql);  // throws SqliteError
  ~SqliteStmt() { sqlite3_finalize(m_stmt); }
  SqliteStmt(SqliteStmt&& o) noexcept : m_stmt(o.m_stmt) { o.m_stmt = nullptr; }
  SqliteStmt& operator=(SqliteStmt&& o) noexcept {
    if (this != &o) {
      sqlite3_finalize(m_stmt);
      m_stmt = o.m_stmt;
      o.m_stmt = nullptr;
    }
    return *this;
  }
  SqliteStmt(const SqliteStmt&) = delete;
  SqliteStmt& operator=(const SqliteStmt&) = delete;

  sqlite3_stmt* get() const { return m_stmt; }
  explicit operator bool() const { return m_stmt != nullptr; }

  // Binds by 1-based position; text and blobs are copied.
  SqliteStmt& Bind(int i, std::string_view text);
  SqliteStmt& Bind(int i, int64_t v);
  SqliteStmt& BindNull(int i);
  // Steps once: true while a row is there, false when done. Throws SqliteError.
  bool Step();
  // Steps to the end and resets.
  void Run();
  void Reset();

  int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
  std::string Text(int col) const;
  bool IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDb {
 public:
  SqliteDb() = default;
  ~SqliteDb() { Close(); }
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens an existing file (flags as sqlite3_open_v2 takes them). Throws SqliteError.
  void Open(const std::string& path, int flags);
  void Close();
  sqlite3* get() const { return m_db; }
  bool IsOpen() const { return m_db != nullptr; }

  // Runs one or more statements without parameters. Throws SqliteError.
  void Exec(const std::string& sql);
  SqliteStmt Prepare(std::string_view sql) { return SqliteStmt(m_db, sql); }
  // The first column of the first row of a query, as an integer (0 when there is no row).
  int64_t QueryInt(const std::string& sql);

 private:
  sqlite3* m_db = nullptr;
};

// Throws SqliteError for a result code that is not OK / ROW / DONE.
void CheckSqlite(sqlite3* db, int rc);
