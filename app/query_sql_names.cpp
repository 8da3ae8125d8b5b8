// Names in rebuilt statements: when they need quoting, and how they are quoted.
#include "app/query_sql_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The dialect's reserved words, upper case and sorted (binary search below).
constexpr std::u16string_view kReservedWords[] = {
    u"ADD",       u"ALL",          u"ALPHANUMERIC", u"ALTER",      u"AND",         u"ANY",         u"AS",
    u"ASC",        u"AUTOINCREMENT", u"AVG",         u"BETWEEN",    u"BINARY",      u"BIT",         u"BOOLEAN",
    u"BY",         u"BYTE",         u"CHAR",         u"CHARACTER",  u"COLUMN",      u"CONSTRAINT",  u"COUNT",
    u"COUNTER",    u"CREATE",       u"CURRENCY",     u"DATABASE",   u"DATE",        u"DATETIME",    u"DELETE",
    u"DESC",       u"DISALLOW",     u"DISTINCT",     u"DISTINCTROW", u"DOUBLE",     u"DROP",        u"EXISTS",
    u"FALSE",      u"FLOAT",        u"FLOAT4",       u"FLOAT8",     u"FOREIGN",     u"FROM",        u"FULL",
    u"GENERAL",    u"GROUP",        u"GUID",         u"HAVING",     u"IEEEDOUBLE",  u"IEEESINGLE",  u"IGNORE",
    u"IMP",        u"IN",           u"INDEX",        u"INNER",      u"INSERT",      u"INT",         u"INTEGER",
    u"INTEGER1",   u"INTEGER2",     u"INTEGER4",     u"INTO",       u"IS",          u"JOIN",        u"KEY",
    u"LEFT",       u"LEVEL",        u"LIKE",         u"LOGICAL",    u"LOGICAL1",    u"LONG",        u"LONGBINARY",
    u"LONGTEXT",   u"MAX",          u"MEMO",         u"MIN",        u"MOD",         u"MONEY",       u"NOT",
    u"NULL",       u"NUMBER",       u"NUMERIC",      u"OLEOBJECT",  u"ON",          u"OPTION",      u"OR",
    u"ORDER",      u"OUTER",        u"OWNERACCESS",  u"PARAMETERS", u"PASSWORD",    u"PERCENT",     u"PIVOT",
    u"PRIMARY",    u"PROCEDURE",    u"REAL",         u"REFERENCES", u"RIGHT",       u"SELECT",      u"SET",
    u"SHORT",      u"SINGLE",       u"SMALLINT",     u"SOME",       u"STDEV",       u"STDEVP",      u"STRING",
    u"SUM",        u"TABLE",        u"TEXT",         u"TIME",       u"TIMESTAMP",   u"TOP",         u"TRANSFORM",
    u"TRUE",       u"UNION",        u"UNIQUE",       u"UPDATE",     u"VALUE",       u"VALUES",      u"VAR",
    u"VARBINARY",  u"VARCHAR",      u"VARP",         u"WHERE",      u"WITH",        u"XOR",         u"YESNO",
};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters of other scripts read as part of a name; spaces, punctuation and symbols of those ranges do not.
bool IsNameCharacter(char16_t c) {
  if (IsAsciiLetter(c) || IsDigit(c) || c == u'_') return true;
  if (c < 0xC0) return false;  // ASCII punctuation, controls, and the Latin-1 spaces and symbols
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, box drawing
  if (c >= 0x3000 && c <= 0x303F) return false;  // ideographic space and punctuation
  if (c >= 0xD800 && c <= 0xDFFF) return false;  // surrogates (characters beyond the first plane)
  if (c >= 0xE000 && c <= 0xF8FF) return false;  // private use
  if (c >= 0xFE30 && c <= 0xFE4F) return false;  // compatibility forms
  if (c >= 0xFF00 && c <= 0xFF0F) return false;  // full-width punctuation
  if (c >= 0xFFF0) return false;
  return true;
}

// "[...]" with no bracket inside: a name the query table already holds in its quoted form.
bool IsBracketed(const CString& name) {
  const int n = name.GetLength();
  if (n < 3 || name[0] != u'[' || name[n - 1] != u']') return false;
  for (int i = 1; i < n - 1; ++i)
    if (name[i] == u'[' || name[i] == u']') return false;
  return true;
}

}  // namespace

bool IsSqlReservedWord(const CString& word) {
  if (word.IsEmpty() || word.GetLength() > 16) return false;
  CString upper = word;
  upper.MakeUpper();
  return std::binary_search(std::begin(kReservedWords), std::end(kReservedWords), std::u16string_view(upper));
}

bool SqlNameNeedsQuotes(const CString& name) {
  if (name.IsEmpty()) return false;
  if (IsDigit(name[0])) return true;
  for (int i = 0; i < name.GetLength(); ++i)
    if (!IsNameCharacter(name[i])) return true;
  return IsSqlReservedWord(name);
}

CString QuotedSqlName(const CString& name) {
  if (!SqlNameNeedsQuotes(name) || IsBracketed(name)) return name;
  if (name.Find(u'[') < 0 && name.Find(u']') < 0) return u"[" + name + u"]";
  if (name.Find(u'`') < 0) return u"`" + name + u"`";
  // Neither quote can carry this name whole: the brackets inside it go.
  CString inner = name;
  inner.Remove(u'[');
  inner.Remove(u']');
  return u"[" + inner + u"]";
}

CString NaturalColumnName(const CString& expression) {
  CString e = expression;
  e.Trim();
  // The last part after a dot that is not inside brackets.
  int start = 0;
  bool inBrackets = false;
  for (int i = 0; i < e.GetLength(); ++i) {
    const char16_t c = e[i];
    if (c == u'[') inBrackets = true;
    else if (c == u']') inBrackets = false;
    else if (c == u'.' && !inBrackets) start = i + 1;
  }
  CString last = e.Mid(start);
  if (IsBracketed(last)) return last.Mid(1, last.GetLength() - 2);
  if (last.IsEmpty() || last == u"*" || SqlNameNeedsQuotes(last)) return CString();
  // Every part before it must be a name too, or this was an expression such as "a+b.c".
  for (int i = 0; i < start; ++i) {
    const char16_t c = e[i];
    if (c != u'.' && c != u'[' && c != u']' && c != u' ' && !IsNameCharacter(c)) return CString();
  }
  return last;
}
