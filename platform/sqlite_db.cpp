// Small owners of SQLite handles.
#include "platform/sqlite_db.h"

// Wraps the name in double quotes: a"b becomes "a""b".
std::string QuoteIdent(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void CheckSqlite(sqlite3* db, int rc) {
  // ROW and DONE count as success as well.
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  // With a connection, the extended code and message come from it; without one, the raw code and
  // SQLite's generic text for it.
  const int extended = db ? sqlite3_extended_errcode(db) : rc;
  throw SqliteError(extended, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

SqliteStmt::SqliteStmt(sqlite3* db, std::string_view sql) {
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
  if (rc != SQLITE_OK) {
    // The partial handle is finalized and nulled before CheckSqlite throws.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    CheckSqlite(db, rc);
  }
}

SqliteStmt& SqliteStmt::Bind(int i, std::string_view text) {
  CheckSqlite(sqlite3_db_handle(m_stmt),
              sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

SqliteStmt& SqliteStmt::Bind(int i, int64_t v) {
  CheckSqlite(sqlite3_db_handle(m_stmt), sqlite3_bind_int64(m_stmt, i, v));
  return *this;
}

SqliteStmt& SqliteStmt::BindNull(int i) {
  CheckSqlite(sqlite3_db_handle(m_stmt), sqlite3_bind_null(m_stmt, i));
  return *this;
}

bool SqliteStmt::Step() {
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Code and message are read before the reset, so the exception reports this step's failure; the
  // reset makes the statement usable again.
  sqlite3* db = sqlite3_db_handle(m_stmt);
  const int extended = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  sqlite3_reset(m_stmt);
  throw SqliteError(extended, message);
}

void SqliteStmt::Run() {
  while (Step()) {
  }
  // Reset also clears the bindings, so the next run needs fresh Bind calls.
  Reset();
}

void SqliteStmt::Reset() {
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
}

std::string SqliteStmt::Text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
  if (p == nullptr) return {};
  // The length is taken after the text pointer, so it is the length of that UTF-8 text; a NULL
  // column gives an empty string.
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col)));
}

void SqliteDb::Open(const std::string& path, int flags) {
  // Any earlier connection is closed first, so after a failure the object is closed.
  Close();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A failed open can still return a handle, which must be closed.
    sqlite3_close_v2(db);
    throw SqliteError(rc, message);
  }
  // Extended result codes are enabled so later errors report the extended code.
  sqlite3_extended_result_codes(db, 1);
  m_db = db;
}

void SqliteDb::Close() {
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
}

void SqliteDb::Exec(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    // The error text comes from sqlite3_exec and must be freed with sqlite3_free.
    sqlite3_free(error);
    throw SqliteError(sqlite3_extended_errcode(m_db), message);
  }
}

int64_t SqliteDb::QueryInt(const std::string& sql) {
  SqliteStmt st(m_db, sql);
  // Only the first row is read; the statement is finalized when st goes out of scope.
  return st.Step() ? st.Int(0) : 0;
}
