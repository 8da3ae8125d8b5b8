// The DAO layer over SQLite: Jet statements and calls against their results and error numbers, the value
// conversions per type read back with plain SQLite, keys and relations in the schema, and a killed writer.
#include "platform/dao.h"
#include "platform/dao_catalog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string TempFile(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("varazi_dao_" + std::to_string(getpid()) + "_" + name + ".sqlite");
  fs::remove(p);
  return p.string();
}

CString U(const std::string& s) { return CString::FromUtf8(s); }

long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CDaoException& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Plain SQLite, read-only: what any other tool sees.
class Reader {
 public:
  explicit Reader(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  }
  ~Reader() { sqlite3_close_v2(m_db); }
  // Every row of a query, each value as text (NULL as "<null>", blobs as their bytes).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(m_db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_NULL) {
          row.emplace_back("<null>");
          continue;
        }
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        row.emplace_back(p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string());
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::string One(const std::string& sql) {
    const auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
  }
  sqlite3* db() const { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

class DaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxDaoInit();
    path = TempFile(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    AfxDaoTerm();
    fs::remove(path);
  }
  std::string path;
};

// ---- statements and calls ---------------------------------------------------------------------------------------

struct Step {
  std::function<void(CDaoDatabase&)> call;
  long expected;  // 0: succeeds
  const char* what;
};

std::function<void(CDaoDatabase&)> Sql(const char* sql) {
  return [sql](CDaoDatabase& db) { db.Execute(U(sql), dbFailOnError); };
}

std::function<void(CDaoDatabase&)> Query(const char* name, const char* sql) {
  return [name, sql](CDaoDatabase& db) {
    CDaoQueryDef q(&db);
    q.Create(U(name), U(sql));
    q.Append();
    q.Close();
  };
}

std::function<void(CDaoDatabase&)> Relation(const char* name, const char* table, const char* foreign,
                                            std::vector<CString> fields, std::vector<CString> foreignFields) {
  return [=](CDaoDatabase& db) { db.CreateRelation(U(name), U(table), U(foreign), 0, fields, foreignFields); };
}

std::function<void(CDaoDatabase&)> AddRows(const char* table, std::vector<std::vector<const char*>> rows) {
  return [=](CDaoDatabase& db) {
    CDaoRecordset rs(&db);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, U(std::string("SELECT * FROM [") + table + "]"), 0);
    for (const auto& row : rows) {
      rs.AddNew();
      for (size_t i = 0; i + 1 < row.size(); i += 2) rs.SetFieldValue(U(row[i]), COleVariant(U(row[i + 1])));
      rs.Update();
    }
    rs.Close();
  };
}

TEST_F(DaoTest, StatementsAndCallsGiveJetResultsAndErrorNumbers) {
  CDaoDatabase db;
  db.Create(U(path), dbLangGeneral, dbVersion40);
  const Step steps[] = {
      {Sql("Create TABLE  [Customers]([ID] Long,[Name] text(50),[Notes] Memo)"), 0, "writer's form"},
      {Sql("CREATE TABLE customers ([x] Long)"), kDaoErrTableExists, "names compare without case"},
      {Sql("create table [Orders] ([OrderID] COUNTER, [CustomerID] long, [Total] MONEY, [Flag] yesno, "
           "[When] DATETIME, [Qty] SHORT, [Price] DECIMAL(18,4), [Pic] LONGBINARY, [Code] CHAR(5) NOT NULL);"),
       0, "other type words, bare keywords, ';'"},
      {Sql("Create TABLE  [T]()"), kDaoErrCreateTableSyntax, "no column"},
      {Sql("Create TABLE  [T]([a] Long,)"), kDaoErrCreateTableSyntax, "trailing comma"},
      {Sql("Create TABLE  [T([a] Long)"), kDaoErrCreateTableSyntax, "unclosed bracket"},
      {Sql("Create TABLE  [T]([a] Widget)"), kDaoErrFieldSyntax, "unknown type word"},
      {Sql("Create TABLE  [T]([a] text(0))"), kDaoErrFieldSyntax, "size 0"},
      {Sql("Create TABLE  [T]([a] Long,[A] text)"), kDaoErrDuplicateField, "duplicate field without case"},
      {Sql("Create TABLE  [msysjetcolumns]([a] Long)"), kDaoErrTableExists, "metadata name"},
      {Sql("Create TABLE  [sqlite_x]([a] Long)"), kDaoErrCreateTableSyntax, "SQLite's reserved names"},
      {Sql("Create TABLE  [Ärger]([a] Long)"), 0, "non-ASCII name"},
      {Sql("Create TABLE  [ärger]([a] Long)"), kDaoErrTableExists, "non-ASCII names compare without case"},
      {Sql("Create TABLE  [a \"quoted\"; DROP TABLE Customers; --]([b\"] Long)"), 0, "hostile name is a name"},
      {Sql("SELECT * FROM Customers"), kDaoErrSyntax, "not a statement the layer runs"},
      {AddRows("Customers", {{"ID", "1", "Name", "Ann"}, {"ID", "2", "Name", "Bob"}, {"ID", "2", "Name", "Bob2"}}),
       0, "rows"},
      {Sql("CREATE INDEX [ByName] ON [Customers] ([Name] DESC, [ID] ASC)"), 0, "index"},
      {Sql("CREATE INDEX [byname] ON [Customers] ([ID])"), kDaoErrIndexExists, "index name per table"},
      {Sql("CREATE INDEX [ByName] ON [Orders] ([CustomerID])"), 0, "the same index name on another table"},
      {Sql("CREATE INDEX [X] ON [Nowhere] ([ID])"), kDaoErrInputTable, "unknown table"},
      {Sql("CREATE INDEX [X] ON [Customers] ([Nope])"), kDaoErrItemNotFound, "unknown field"},
      {Sql("CREATE INDEX [X] ON [Customers] [ID]"), kDaoErrCreateIndexSyntax, "index syntax"},
      {Sql("CREATE UNIQUE INDEX [U] ON [Customers] ([ID])"), kDaoErrDuplicateKey, "unique over duplicates"},
      {Sql("ALTER TABLE [Customers] ADD PRIMARY KEY ([ID])"), kDaoErrDuplicateKey, "key over duplicates"},
      {Sql("DROP TABLE [Customers]"), 0, "drop"},
      {Sql("Create TABLE  [Customers]([ID] Long,[Name] text(50))"), 0, "the name is free again"},
      {AddRows("Customers", {{"ID", "1", "Name", "Ann"}, {"ID", "2", "Name", "Bob"}}), 0, "rows"},
      {Sql("CREATE INDEX [ByName] ON [Customers] ([Name] DESC, [ID] ASC)"), 0, "index before the key"},
      {Sql("CREATE INDEX [PrimaryKey] ON [Customers] ([ID])"), 0, "the primary index first"},
      {Sql("ALTER TABLE [Customers] ADD PRIMARY KEY ([ID])"), 0, "the writer's key statement takes its place"},
      {Sql("Create TABLE  [Lines]([Order] Long,[Line] text(10))"), 0, "table"},
      {AddRows("Lines", {{"Order", "1", "Line", "a"}, {"Order", "1"}}), 0, "a Null in the key's field"},
      {Sql("ALTER TABLE [Lines] ADD CONSTRAINT [LinesKey] PRIMARY KEY ([Order], [Line])"), kDaoErrNullKey, "Null"},
      {Sql("DROP TABLE [Lines]"), 0, "drop"},
      {Sql("Create TABLE  [Lines]([Order] Long,[Line] text(10))"), 0, "table"},
      {Relation("LinesCustomers", "Customers", "Lines", {U("id")}, {U("order")}), 0, "relation, then a key"},
      {Sql("CREATE INDEX [ByLine] ON [Lines] ([Line])"), 0, "index"},
      {Sql("ALTER TABLE [Lines] ADD CONSTRAINT [LinesKey] PRIMARY KEY ([Order], [Line])"), 0, "named key"},
      {AddRows("Lines", {{"Order", "1", "Line", "a"}, {"Order", "1", "Line", "a"}}), kDaoErrDuplicateKey, "row"},
      {Sql("ALTER TABLE [Customers] ADD CONSTRAINT [PK2] PRIMARY KEY ([Name])"), kDaoErrPrimaryKeyExists, "one key"},
      {Sql("ALTER TABLE [Nowhere] ADD PRIMARY KEY ([ID])"), kDaoErrInputTable, "unknown table"},
      {Sql("ALTER TABLE [Orders] ADD PRIMARY KEY ([Nope])"), kDaoErrItemNotFound, "unknown field"},
      {Sql("ALTER TABLE [Orders] ADD PRIMARY KEY [OrderID]"), kDaoErrAlterTableSyntax, "syntax"},
      {Sql("CREATE UNIQUE INDEX [PrimaryKey] ON [Orders] ([OrderID]) WITH PRIMARY"), 0, "key by index"},
      {Relation("OrdersCustomers", "Customers", "Orders", {U("ID")}, {U("CustomerID")}), 0, "relation"},
      {Relation("orderscustomers", "Customers", "Orders", {U("ID")}, {U("CustomerID")}), kDaoErrObjectExists,
       "relation name"},
      {Relation("R2", "Customers", "Nowhere", {U("ID")}, {U("CustomerID")}), kDaoErrInputTable, "unknown table"},
      {Relation("R2", "Customers", "Orders", {U("ID")}, {U("Nope")}), kDaoErrItemNotFound, "unknown field"},
      {Relation("R2", "Customers", "Orders", {U("ID"), U("Name")}, {U("CustomerID")}), kDaoErrRelationFields,
       "field count"},
      {Relation("R3", "Orders", "Orders", {U("OrderID"), U("Qty")}, {U("CustomerID"), U("Qty")}), 0,
       "two fields, no key on the primary side"},
      {Sql("DROP TABLE [Customers]"), kDaoErrInRelation, "primary side of a relation"},
      {Query("Big orders", "SELECT * FROM [Orders] WHERE [Total] > 100;"), 0, "query and view"},
      {Query("BIG ORDERS", "SELECT 1"), kDaoErrObjectExists, "query names compare without case"},
      {Query("Customers", "SELECT 1"), kDaoErrObjectExists, "a table's name"},
      {Query("", "SELECT 1"), kDaoErrInvalidName, "empty name"},
      {Query("Jet only", "TRANSFORM Sum(Total) SELECT Qty FROM Orders GROUP BY Qty PIVOT Flag;"), 0,
       "stored without a view"},
      {Query("Sneaky", "SELECT 1; DROP TABLE [Orders]"), 0, "one statement only"},
      {Sql("Create TABLE  [big orders]([a] Long)"), kDaoErrTableExists, "a query's name"},
      {Sql("DROP INDEX [ByName] ON [Orders]"), 0, "drop index"},
      {Sql("DROP INDEX [ByName] ON [Orders]"), kDaoErrItemNotFound, "dropped index"},
      {Sql("DROP TABLE [Nowhere]"), kDaoErrInputTable, "drop unknown"},
  };
  for (const Step& s : steps) EXPECT_EQ(ErrorOf([&] { s.call(db); }), s.expected) << s.what;
  db.Close();

  Reader r(path);
  EXPECT_EQ(r.One("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(r.One("SELECT count(*) FROM \"Orders\""), "0");
  EXPECT_EQ(r.One("SELECT count(*) FROM sqlite_schema WHERE name = 'a \"quoted\"; DROP TABLE Customers; --'"), "1");
  EXPECT_EQ(r.One("SELECT group_concat(\"Name\") FROM \"Customers\""), "Ann,Bob");
  // Keys and relations are part of the schema.
  EXPECT_NE(r.One("SELECT sql FROM sqlite_schema WHERE name = 'Customers'").find("CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"ID\")"),
            std::string::npos);
  EXPECT_EQ(r.Rows("SELECT name FROM pragma_table_info('Orders') WHERE pk > 0"),
            (std::vector<std::vector<std::string>>{{"OrderID"}}));
  EXPECT_EQ(r.Rows("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('Orders') ORDER BY id DESC, seq"),
            (std::vector<std::vector<std::string>>{
                {"Customers", "CustomerID", "ID"}, {"Orders", "CustomerID", "OrderID"}, {"Orders", "Qty", "Qty"}}));
  EXPECT_EQ(r.Rows("SELECT name, \"unique\", origin FROM pragma_index_list('Lines') ORDER BY origin"),
            (std::vector<std::vector<std::string>>{{"Lines_ByLine", "0", "c"}, {"sqlite_autoindex_Lines_1", "1", "pk"}}));
  EXPECT_EQ(r.Rows("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('Lines')"),
            (std::vector<std::vector<std::string>>{{"Customers", "Order", "ID"}}));
  EXPECT_EQ(r.Rows("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Customers'"),
            (std::vector<std::vector<std::string>>{{"Customers_ByName"}}));
  EXPECT_EQ(r.Rows("SELECT name, \"desc\" FROM pragma_index_xinfo('Customers_ByName') WHERE key"),
            (std::vector<std::vector<std::string>>{{"Name", "1"}, {"ID", "0"}}));
  // The metadata.
  EXPECT_EQ(r.One("SELECT \"Value\" FROM \"MSysJetDatabase\" WHERE \"Property\" = 'Version'"), "64");
  EXPECT_EQ(r.One("SELECT \"Value\" FROM \"MSysJetDatabase\" WHERE \"Property\" = 'Locale'"),
            ";LANGID=0x0409;CP=1252;COUNTRY=0");
  EXPECT_EQ(r.Rows("SELECT \"ColumnName\", \"TypeWord\", \"TypeCode\", \"Size\", quote(\"Precision\"), quote(\"Scale\")"
                   " FROM \"MSysJetColumns\" WHERE \"TableName\" = 'Orders' ORDER BY \"Ordinal\""),
            (std::vector<std::vector<std::string>>{{"OrderID", "COUNTER", "4", "4", "NULL", "NULL"},
                                                   {"CustomerID", "long", "4", "4", "NULL", "NULL"},
                                                   {"Total", "MONEY", "5", "8", "NULL", "NULL"},
                                                   {"Flag", "yesno", "1", "1", "NULL", "NULL"},
                                                   {"When", "DATETIME", "8", "8", "NULL", "NULL"},
                                                   {"Qty", "SHORT", "3", "2", "NULL", "NULL"},
                                                   {"Price", "DECIMAL", "16", "17", "18", "4"},
                                                   {"Pic", "LONGBINARY", "11", "0", "NULL", "NULL"},
                                                   {"Code", "CHAR", "10", "5", "NULL", "NULL"}}));
  EXPECT_EQ(r.Rows("SELECT \"Name\", \"Sql\", \"IsView\" FROM \"MSysJetQueries\" ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{
                {"Big orders", "SELECT * FROM [Orders] WHERE [Total] > 100;", "1"},
                {"Jet only", "TRANSFORM Sum(Total) SELECT Qty FROM Orders GROUP BY Qty PIVOT Flag;", "0"},
                {"Sneaky", "SELECT 1; DROP TABLE [Orders]", "0"}}));
  EXPECT_EQ(r.One("SELECT count(*) FROM \"Big orders\""), "0");
  EXPECT_EQ(r.Rows("SELECT \"Name\", \"Ordinal\", \"TableName\", \"ColumnName\", \"ForeignTableName\","
                   " \"ForeignColumnName\" FROM \"MSysJetRelations\" ORDER BY \"Name\", \"Ordinal\""),
            (std::vector<std::vector<std::string>>{{"LinesCustomers", "1", "Customers", "ID", "Lines", "Order"},
                                                   {"OrdersCustomers", "1", "Customers", "ID", "Orders", "CustomerID"},
                                                   {"R3", "1", "Orders", "OrderID", "Orders", "CustomerID"},
                                                   {"R3", "2", "Orders", "Qty", "Orders", "Qty"}}));
}

TEST_F(DaoTest, CreateRefusesAnExistingFileAndReopenKeepsTheCatalog) {
  {
    CDaoDatabase db;
    db.Create(U(path), dbLangGeneral, dbVersion30);
    db.Execute(U("Create TABLE  [T]([a] Long,[b] YesNO)"));
    db.Close();
  }
  CDaoDatabase again;
  EXPECT_EQ(ErrorOf([&] { again.Create(U(path), dbLangGeneral, 0); }), kDaoErrDatabaseExists);
  EXPECT_EQ(ErrorOf([&] { again.Create(U("/nonexistent-dir/x.sqlite"), dbLangGeneral, 0); }), kDaoErrFileNotFound);
  EXPECT_FALSE(again.IsOpen());
  again.Open(U(path));
  EXPECT_EQ(ErrorOf([&] { again.Execute(U("CREATE TABLE t ([x] Long)")); }), kDaoErrTableExists);
  EXPECT_EQ(ErrorOf([&] { again.Execute(U("CREATE INDEX i ON t ([B])")); }), 0);
  CDaoRecordset rs(&again);
  EXPECT_EQ(ErrorOf([&] { rs.Open(-1, U("SELECT * FROM [Nope]"), 0); }), kDaoErrInputTable);
  rs.Open(-1, U("SELECT * FROM [t]"), 0);
  rs.AddNew();
  EXPECT_EQ(ErrorOf([&] { rs.SetFieldValue(U("zz"), COleVariant(U("1"))); }), kDaoErrItemNotFound);
  rs.SetFieldValue(U("A"), COleVariant(U("7")));
  rs.Update();
  again.Close();  // closes the recordset too
  EXPECT_FALSE(rs.IsOpen());
  Reader r(path);
  EXPECT_EQ(r.Rows("SELECT a, b FROM t"), (std::vector<std::vector<std::string>>{{"7", "0"}}));
  EXPECT_EQ(r.One("SELECT \"Value\" FROM \"MSysJetDatabase\" WHERE \"Property\" = 'Version'"), "32");
  // The catalog as tools read it back.
  DaoCatalog catalog = ReadDaoCatalog(path);
  const DaoTable* t = catalog.FindTable(u"T");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->columns.size(), 2u);
  EXPECT_EQ(t->columns[1].type.type, JetType::YesNo);
  ASSERT_NE(t->FindIndex(u"I"), nullptr);
  EXPECT_EQ(t->FindIndex(u"I")->sqliteName, "T_i");
}

// ---- values -----------------------------------------------------------------------------------------------------

struct ValueCase {
  const char* type;
  std::string input;
  int storage;           // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL; 0: refused (3421)
  std::string expected;  // text, blob bytes, or the integer's decimal text
  double real = 0;
};

CString Col(size_t i) {
  std::string name = "c";
  name += std::to_string(i);
  return U(name);
}

TEST_F(DaoTest, ValuesConvertWithoutLossOrAreRefusedForTheirFieldAlone) {
  const double dmax = std::numeric_limits<double>::max();
  const double dmin = std::numeric_limits<double>::denorm_min();
  const std::string memo(70000, 'x');
  const std::string nulBytes("0x00FF0041", 10);
  const std::vector<ValueCase> cases = {
      {"YesNO", "-1", SQLITE_INTEGER, "1"},
      {"YesNO", "0", SQLITE_INTEGER, "0"},
      {"YesNO", "True", SQLITE_INTEGER, "1"},
      {"YesNO", "no", SQLITE_INTEGER, "0"},
      {"YesNO", "maybe", 0, ""},
      {"Byte", "255", SQLITE_INTEGER, "255"},
      {"Byte", "256", 0, ""},
      {"Byte", "-1", 0, ""},
      {"Integer", "-32768", SQLITE_INTEGER, "-32768"},
      {"Integer", "32768", 0, ""},
      {"Long", "-2147483648", SQLITE_INTEGER, "-2147483648"},
      {"Long", "2147483648", 0, ""},
      {"Long", "12.5", 0, ""},
      {"Long", "12.000", SQLITE_INTEGER, "12"},
      {"Long", " 42 ", SQLITE_INTEGER, "42"},
      {"BIGINT", "-9223372036854775808", SQLITE_INTEGER, "-9223372036854775808"},
      {"Currency", "-922337203685477.5808", SQLITE_TEXT, "-922337203685477.5808"},
      {"Currency", "922337203685477.5807", SQLITE_TEXT, "922337203685477.5807"},
      {"Currency", "922337203685477.5808", 0, ""},
      {"Currency", "12.5", SQLITE_TEXT, "12.5000"},
      {"Currency", "-0.00005", SQLITE_TEXT, "0.0000"},
      {"Currency", "0.00015", SQLITE_TEXT, "0.0002"},
      {"Currency", "1e5", 0, ""},
      {"float", "0.1", SQLITE_FLOAT, "", static_cast<double>(0.1f)},
      {"float", "340282346638528859811704183484516925440.000000", SQLITE_FLOAT, "",
       static_cast<double>(std::numeric_limits<float>::max())},
      {"float", "1e39", 0, ""},
      {"double", "0.1", SQLITE_FLOAT, "", 0.1},
      {"double", "-1.7976931348623157e308", SQLITE_FLOAT, "", -dmax},
      {"double", "4.9406564584124654e-324", SQLITE_FLOAT, "", dmin},
      {"double", "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878"
                 "171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075"
                 "868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026"
                 "184124858368.000000",
       SQLITE_FLOAT, "", dmax},
      {"double", "nan", 0, ""},
      {"double", "12abc", 0, ""},
      {"DECIMAL(28,0)", "-9999999999999999999999999999", SQLITE_TEXT, "-9999999999999999999999999999"},
      {"DECIMAL(28,10)", "123456789012345678.0123456789", SQLITE_TEXT, "123456789012345678.0123456789"},
      {"DECIMAL(18,4)", "00012.5", SQLITE_TEXT, "12.5000"},
      {"DECIMAL(5,2)", "1234.5", 0, ""},
      {"NUMERIC", "-0.000123", SQLITE_TEXT, "-0.000123"},
      {"NUMERIC", "12345678901234567890123456789", 0, ""},
      {"date", "01/01/0100", SQLITE_TEXT, "0100-01-01 00:00:00"},
      {"date", "12/31/9999 23:59:59", SQLITE_TEXT, "9999-12-31 23:59:59"},
      {"date", "13:45:10", SQLITE_TEXT, "1899-12-30 13:45:10"},
      {"date", "02/29/2000", SQLITE_TEXT, "2000-02-29 00:00:00"},
      {"date", "02/29/1900", 0, ""},
      {"date", "2024-05-06 07:08:09", SQLITE_TEXT, "2024-05-06 07:08:09"},
      {"date", "12/31/99", 0, ""},
      {"date", "24:00:00", 0, ""},
      {"text", "00123", SQLITE_TEXT, "00123"},
      {"text(3)", "longer than three", SQLITE_TEXT, "longer than three"},
      {"text", "Grüße — 日本 😀", SQLITE_TEXT, "Grüße — 日本 😀"},
      {"Memo", memo, SQLITE_TEXT, memo},
      {"Memo", "1e5", SQLITE_TEXT, "1e5"},
      {"binary", nulBytes, SQLITE_BLOB, std::string("\x00\xFF\x00\x41", 4)},
      {"binary", "0x0", 0, ""},
      {"binary", "OLE", 0, ""},
      {"GUID", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", SQLITE_TEXT, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"},
      {"GUID", "{0a1b2c3d}", 0, ""},
  };
  CDaoDatabase db;
  db.Create(U(path), dbLangGeneral, dbVersion40);
  std::string ddl = "Create TABLE  [V]([Row] Long";
  for (size_t i = 0; i < cases.size(); ++i) ddl += ",[c" + std::to_string(i) + "] " + cases[i].type;
  db.Execute(U(ddl + ")"));
  CDaoRecordset rs(&db);
  rs.Open(-1, U("SELECT * FROM [V]"), 0);
  rs.AddNew();
  rs.SetFieldValue(U("Row"), COleVariant(U("1")));
  for (size_t i = 0; i < cases.size(); ++i) {
    const long error = ErrorOf([&] { rs.SetFieldValue(Col(i), COleVariant(U(cases[i].input))); });
    EXPECT_EQ(error, cases[i].storage ? 0 : kDaoErrConversion) << cases[i].type << " " << cases[i].input;
  }
  rs.Update();
  // Bytes, Null and a refused value over an accepted one.
  rs.AddNew();
  rs.SetFieldValue(U("Row"), COleVariant(U("2")));
  const BYTE ole[] = {0, 1, 0, 2, 0};
  auto first = [&](const char* type) {
    size_t i = 0;
    while (i < cases.size() && std::string(cases[i].type) != type) ++i;
    return i;
  };
  const size_t binary = first("binary"), yesNo = first("YesNO"), text = first("text");
  rs.SetFieldValue(Col(binary), COleVariant(ole, sizeof ole));
  rs.SetFieldValue(Col(yesNo), COleVariant());
  EXPECT_EQ(ErrorOf([&] { rs.SetFieldValue(Col(text), COleVariant(ole, sizeof ole)); }),
            kDaoErrConversion);
  rs.SetFieldValue(U("c5"), COleVariant(U("7")));
  EXPECT_EQ(ErrorOf([&] { rs.SetFieldValue(U("C5"), COleVariant(U("700"))); }), kDaoErrConversion);
  rs.Update();
  db.Close();

  Reader r(path);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(r.db(), "SELECT * FROM V ORDER BY Row", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  for (size_t i = 0; i < cases.size(); ++i) {
    const ValueCase& c = cases[i];
    const int col = static_cast<int>(i + 1);
    const int type = sqlite3_column_type(st, col);
    SCOPED_TRACE(std::string(c.type) + " " + c.input.substr(0, 60));
    if (c.storage == 0) {
      EXPECT_EQ(type, std::string(c.type) == "YesNO" ? SQLITE_INTEGER : SQLITE_NULL);
      continue;
    }
    ASSERT_EQ(type, c.storage);
    if (type == SQLITE_FLOAT) {
      EXPECT_EQ(sqlite3_column_double(st, col), c.real);
    } else {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
      EXPECT_EQ(std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))), c.expected);
    }
  }
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, static_cast<int>(yesNo + 1)), 0);  // Yes/No set to Null stays false
  EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(st, static_cast<int>(binary + 1))),
                        static_cast<size_t>(sqlite3_column_bytes(st, static_cast<int>(binary + 1)))),
            std::string(reinterpret_cast<const char*>(ole), sizeof ole));
  EXPECT_EQ(sqlite3_column_type(st, static_cast<int>(text + 1)), SQLITE_NULL);
  EXPECT_EQ(sqlite3_column_int(st, 6), 7);  // the refused 700 left the earlier 7
  sqlite3_finalize(st);
  // SQLite's affinity never reads the text back as a number.
  EXPECT_EQ(r.Rows("SELECT typeof(" + Col(text).ToUtf8() + "), typeof(c16) FROM V WHERE Row = 1"),
            (std::vector<std::vector<std::string>>{{"text", "text"}}));
}

// ---- transactions -----------------------------------------------------------------------------------------------

// Adds rows until the process is killed.
void WriteForever(const std::string& path) {
  CDaoDatabase db;
  db.Create(U(path), dbLangGeneral, dbVersion40);
  db.Execute(U("Create TABLE  [T]([a] Long,[b] text(50),[c] Memo,[d] double)"));
  CDaoRecordset rs(&db);
  rs.Open(-1, U("SELECT * FROM [T]"), 0);
  const COleVariant text(U("some text")), memo(U(std::string(200, 'm'))), real(U("3.25"));
  for (long i = 0;; ++i) {
    rs.AddNew();
    rs.SetFieldValue(U("a"), COleVariant(CString::FromUtf8(std::to_string(i % 1000000))));
    rs.SetFieldValue(U("b"), text);
    rs.SetFieldValue(U("c"), memo);
    rs.SetFieldValue(U("d"), real);
    rs.Update();
  }
}

TEST_F(DaoTest, AKilledWriterLeavesAValidDatabaseWithTheCommittedRows) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      WriteForever(path);
    } catch (const CDaoException& e) {
      std::fprintf(stderr, "writer: %s\n", e.GetErrorMessage().ToUtf8().c_str());
    }
    _exit(1);
  }
  // Wait until at least one batch is committed, then kill the writer in the middle of the next.
  for (int i = 0; i < 400; ++i) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && size > (8u << 20)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  CDaoDatabase db;  // opening rolls the interrupted batch back
  db.Open(U(path));
  db.Close();
  Reader r(path);
  EXPECT_EQ(r.One("PRAGMA integrity_check"), "ok");
  const long rows = std::stol(r.One("SELECT count(*) FROM T"));
  EXPECT_GT(rows, 0);
  EXPECT_EQ(rows % 20000, 0);
  EXPECT_EQ(r.One("SELECT count(*) FROM \"MSysJetColumns\" WHERE \"TableName\" = 'T'"), "4");
}

}  // namespace
