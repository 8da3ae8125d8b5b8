// Query-table rows made from arbitrary bytes, for fuzzing the query SQL rebuild. Most fields are drawn from a
// small vocabulary of names and expressions, so that joins find their tables and clauses combine; the rest are
// raw text. Shared by the fuzz target and the randomized test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/recovery_types.h"

namespace queryfuzz {

// The query the rows are built for; about one row in four belongs to another query.
constexpr int kObjectId = 7;

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The vocabulary: table names and aliases (plain, with spaces, reserved, holding brackets), then expressions
// and other texts. Without parentheses in names, and with balanced ones in expressions.
inline const char16_t* const kNames[] = {u"T1", u"T2", u"T3", u"Order Details", u"Order", u"a]b", u"x`]y",
                                         u"T2_1", u"2020", u"", u" ", u"Ünïcode"};
inline const char16_t* const kTexts[] = {
    u"T1.A",        u"T2.K = T1.K",   u"Sum(T1.B)",          u"[T3].[c d] Is Null", u"(((T1.A)>\"x\"))",
    u"SELECT A FROM X", u"SELECT B FROM Y;", u"10",          u"D",                  u"ODBC;DSN=x",
    u"*",           u"Count(*)",      u"CREATE TABLE Q (A TEXT)", u"C:\\a's.mdb",   u"",
    u" ",           u"T1.*",          u"[prm]"};

inline CString RawText(ByteReader& in) {
  const int length = in.Next() % 24;
  std::u16string s;
  for (int i = 0; i < length; ++i) {
    const uint8_t b = in.Next();
    s += b < 0xF0 ? static_cast<char16_t>(b) : static_cast<char16_t>(0xD800 + (b & 0x0F) * 0x80);  // lone surrogates too
  }
  return CString(s);
}

inline CString Name(ByteReader& in) {
  const uint8_t b = in.Next();
  const size_t n = sizeof kNames / sizeof kNames[0];
  return b % 16 < n ? CString(kNames[b % 16]) : RawText(in);
}

inline CString Text(ByteReader& in) {
  const uint8_t b = in.Next();
  const size_t n = sizeof kTexts / sizeof kTexts[0];
  if (b % 24 < n) return CString(kTexts[b % 24]);
  return b % 2 ? Name(in) : RawText(in);
}

// Up to maxRows rows from the bytes.
inline std::vector<QueryRow> QueryRowsFromBytes(const uint8_t* data, size_t size, size_t maxRows = 512) {
  static const int kAttributes[] = {0, 1, 2, 3, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 255};
  static const int kFlags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 24, 48, -32768};
  ByteReader in(data, size);
  std::vector<QueryRow> rows;
  while (!in.Done() && rows.size() < maxRows) {
    QueryRow r;
    const uint8_t a = in.Next();
    r.Attribute = a < 0xF0 ? kAttributes[a % 16] : a;
    const uint8_t f = in.Next();
    if (f < 0xF0) {
      r.Flag = kFlags[f % 15];
    } else {
      const int high = in.Next();
      r.Flag = static_cast<int16_t>(high << 8 | in.Next());
    }
    r.Expression = Text(in);
    r.Name1 = Name(in);
    r.Name2 = Name(in);
    const uint8_t extra = in.Next();
    r.LvExtra = extra & 0x80 ? static_cast<int>(extra * 0x01010101u) : extra;
    r.Order = in.Next() % 8;
    r.ObjectId = extra % 4 == 3 ? kObjectId + 1 : kObjectId;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace queryfuzz
