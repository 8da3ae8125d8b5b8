// Jet field types in the saved database and the conversion of the writer's value text.
#include "platform/dao_types.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct TypeWord {
  const char* word;
  JetType type;
};

constexpr TypeWord kTypeWords[] = {
    {"YESNO", JetType::YesNo},         {"BIT", JetType::YesNo},
    {"LOGICAL", JetType::YesNo},       {"LOGICAL1", JetType::YesNo},
    {"BYTE", JetType::Byte},           {"INTEGER1", JetType::Byte},
    {"TINYINT", JetType::Byte},        {"INTEGER", JetType::Integer},
    {"SHORT", JetType::Integer},       {"SMALLINT", JetType::Integer},
    {"INTEGER2", JetType::Integer},    {"LONG", JetType::Long},
    {"INT", JetType::Long},            {"INTEGER4", JetType::Long},
    {"COUNTER", JetType::Long},        {"AUTOINCREMENT", JetType::Long},
    {"CURRENCY", JetType::Currency},   {"MONEY", JetType::Currency},
    {"SINGLE", JetType::Single},       {"FLOAT", JetType::Single},
    {"FLOAT4", JetType::Single},       {"IEEESINGLE", JetType::Single},
    {"REAL", JetType::Single},         {"DOUBLE", JetType::Double},
    {"FLOAT8", JetType::Double},       {"IEEEDOUBLE", JetType::Double},
    {"NUMBER", JetType::Double},       {"DATE", JetType::DateTime},
    {"DATETIME", JetType::DateTime},   {"TIME", JetType::DateTime},
    {"TIMESTAMP", JetType::DateTime},  {"BINARY", JetType::Binary},
    {"VARBINARY", JetType::Binary},    {"TEXT", JetType::Text},
    {"CHAR", JetType::Text},           {"VARCHAR", JetType::Text},
    {"CHARACTER", JetType::Text},      {"ALPHANUMERIC", JetType::Text},
    {"STRING", JetType::Text},         {"NCHAR", JetType::Text},
    {"NVARCHAR", JetType::Text},       {"OLEOBJECT", JetType::OleObject},
    {"LONGBINARY", JetType::OleObject}, {"GENERAL", JetType::OleObject},
    {"IMAGE", JetType::OleObject},     {"MEMO", JetType::Memo},
    {"LONGTEXT", JetType::Memo},       {"LONGCHAR", JetType::Memo},
    {"NOTE", JetType::Memo},           {"NTEXT", JetType::Memo},
    {"GUID", JetType::Guid},           {"UNIQUEIDENTIFIER", JetType::Guid},
    {"DECIMAL", JetType::Numeric},     {"NUMERIC", JetType::Numeric},
    {"DEC", JetType::Numeric},         {"BIGINT", JetType::BigInt},
};

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text without surrounding blanks, as ASCII in buf; false when a character is not ASCII.
bool TrimmedAscii(std::u16string_view text, std::string& buf) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  buf.resize(e - b);
  char* w = buf.data();
  for (size_t i = b; i < e; ++i) {
    if (text[i] >= 0x80) return false;
    *w++ = static_cast<char>(text[i]);
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// A whole decimal integer with an optional sign (and an optional fraction of zeros only).
bool ParseInteger(std::string_view s, int64_t& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  if (point != std::string_view::npos) {
    for (char c : s.substr(point + 1))
      if (c != '0') return false;
  }
  if (whole.empty() || whole == "-") return false;
  const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), v);
  return r.ec == std::errc() && r.ptr == whole.data() + whole.size();
}

bool ParseYesNo(std::string_view s, int64_t& v) {
  if (EqualsNoCase(s, "true") || EqualsNoCase(s, "yes") || EqualsNoCase(s, "on")) {
    v = 1;
    return true;
  }
  if (EqualsNoCase(s, "false") || EqualsNoCase(s, "no") || EqualsNoCase(s, "off")) {
    v = 0;
    return true;
  }
  int64_t n;
  if (!ParseInteger(s, n)) return false;
  v = n != 0 ? 1 : 0;
  return true;
}

template <typename F>
bool ParseFloat(std::string_view s, F& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !std::isnan(v);
}

// A plain decimal number: sign, digits, optional point and digits (no exponent).
struct Decimal {
  bool negative = false;
  std::string whole;     // without leading zeros
  std::string fraction;  // as given
};

bool ParseDecimal(std::string_view s, Decimal& d) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
  const size_t digitsStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  d.whole.assign(s.substr(digitsStart, i - digitsStart));
  size_t fracStart = i;
  if (i < s.size() && s[i] == '.') {
    fracStart = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    d.fraction.assign(s.substr(fracStart, i - fracStart));
  }
  if (i != s.size() || (d.whole.empty() && d.fraction.empty())) return false;
  const size_t nz = d.whole.find_first_not_of('0');
  d.whole.erase(0, nz == std::string::npos ? d.whole.size() : nz);
  return true;
}

// Adds one unit in the last place of whole.fraction.
void IncrementLast(Decimal& d) {
  for (size_t k = d.fraction.size(); k-- > 0;) {
    if (d.fraction[k] != '9') {
      ++d.fraction[k];
      return;
    }
    d.fraction[k] = '0';
  }
  for (size_t k = d.whole.size(); k-- > 0;) {
    if (d.whole[k] != '9') {
      ++d.whole[k];
      return;
    }
    d.whole[k] = '0';
  }
  d.whole.insert(d.whole.begin(), '1');
}

// Brings the fraction to exactly `scale` digits, rounding half to even as Jet's decimal conversions do.
void RoundToScale(Decimal& d, size_t scale) {
  if (d.fraction.size() <= scale) {
    d.fraction.append(scale - d.fraction.size(), '0');
    return;
  }
  const std::string rest = d.fraction.substr(scale);
  d.fraction.resize(scale);
  const char first = rest[0];
  const bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
  bool up = first > '5' || (first == '5' && beyondHalf);
  if (first == '5' && !beyondHalf) {
    const char last = !d.fraction.empty() ? d.fraction.back() : (!d.whole.empty() ? d.whole.back() : '0');
    up = (last - '0') % 2 == 1;
  }
  if (up) IncrementLast(d);
}

bool IsZero(const Decimal& d) {
  return d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos;
}

void AppendDecimal(std::string& out, const Decimal& d) {
  if (d.negative && !IsZero(d)) out += '-';
  out += d.whole.empty() ? "0" : d.whole;
  if (!d.fraction.empty()) {
    out += '.';
    out += d.fraction;
  }
}

// Currency: units of 1/10,000 in 64 bits, written with its four decimals ("-922337203685477.5808".."12.5000").
bool ConvertCurrency(std::string_view s, std::string& out) {
  // The usual text: at most 15 whole digits and 4 decimals, no rounding needed.
  {
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative || (i < s.size() && s[i] == '+')) ++i;
    uint64_t whole = 0, fraction = 0;
    int wholeDigits = 0, fractionDigits = 0;
    while (i < s.size() && IsDigit(s[i]) && wholeDigits < 19) whole = whole * 10 + static_cast<uint64_t>(s[i++] - '0'), ++wholeDigits;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i]) && fractionDigits < 4) fraction = fraction * 10 + static_cast<uint64_t>(s[i++] - '0'), ++fractionDigits;
    }
    if (i == s.size() && wholeDigits + fractionDigits > 0 && whole < 1000000000000000ull) {
      for (int k = fractionDigits; k < 4; ++k) fraction *= 10;
      const uint64_t units = whole * 10000 + fraction;
      if (units > (negative ? 9223372036854775808ull : 9223372036854775807ull)) return false;
      char buf[32];
      char* w = buf;
      if (negative && units != 0) *w++ = '-';
      w = std::to_chars(w, buf + sizeof buf, whole).ptr;
      *w++ = '.';
      for (uint64_t div = 1000; div > 0; div /= 10) *w++ = static_cast<char>('0' + fraction / div % 10);
      out.assign(buf, static_cast<size_t>(w - buf));
      return true;
    }
  }
  Decimal d;
  if (!ParseDecimal(s, d)) return false;
  RoundToScale(d, 4);
  if (d.whole.size() > 15) return false;
  const std::string digits = d.whole + d.fraction;
  uint64_t units = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), units);
  const uint64_t limit = d.negative ? 9223372036854775808ull : 9223372036854775807ull;
  if (units > limit) return false;
  out.clear();
  AppendDecimal(out, d);
  return true;
}

// Numeric: at most 28 digits (and the declared precision); the declared scale when there is one, else the
// digits as given.
bool ConvertNumeric(const JetColumnType& column, std::string_view s, std::string& out) {
  Decimal d;
  if (!ParseDecimal(s, d)) return false;
  if (column.scale >= 0) RoundToScale(d, static_cast<size_t>(column.scale));
  const int maxDigits = column.precision > 0 && column.precision < 28 ? column.precision : 28;
  const size_t wholeRoom = column.scale >= 0 ? static_cast<size_t>(maxDigits - std::min(column.scale, maxDigits))
                                             : static_cast<size_t>(maxDigits);
  if (d.whole.size() > wholeRoom || d.whole.size() + d.fraction.size() > 28) return false;
  out.clear();
  AppendDecimal(out, d);
  return true;
}

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads 1 to maxDigits digits at s[i].
bool ReadNumber(std::string_view s, size_t& i, int minDigits, int maxDigits, int& v) {
  const size_t start = i;
  v = 0;
  while (i < s.size() && IsDigit(s[i]) && i - start < static_cast<size_t>(maxDigits)) v = v * 10 + (s[i++] - '0');
  return i - start >= static_cast<size_t>(minDigits) && (i == s.size() || !IsDigit(s[i]));
}

bool ReadTime(std::string_view s, size_t& i, int& h, int& mi, int& se) {
  se = 0;
  if (!ReadNumber(s, i, 1, 2, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 2, 2, mi)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, 2, se)) return false;
  }
  return h <= 23 && mi <= 59 && se <= 59;
}

// "MM/DD/YYYY", "MM/DD/YYYY HH:MM:SS", "HH:MM:SS" (day 1899-12-30) or "YYYY-MM-DD[ HH:MM:SS]" to
// "YYYY-MM-DD HH:MM:SS"; years 100 to 9999.
bool ConvertDate(std::string_view s, std::string& out) {
  int y = 1899, m = 12, d = 30, h = 0, mi = 0, se = 0;
  size_t i = 0;
  const size_t colon = s.find(':');
  const size_t slash = s.find('/');
  const size_t dash = s.find('-');
  if (slash != std::string_view::npos && (colon == std::string_view::npos || slash < colon)) {
    if (!ReadNumber(s, i, 1, 2, m) || i >= s.size() || s[i++] != '/') return false;
    if (!ReadNumber(s, i, 1, 2, d) || i >= s.size() || s[i++] != '/') return false;
    if (!ReadNumber(s, i, 3, 4, y)) return false;
  } else if (dash != std::string_view::npos && (colon == std::string_view::npos || dash < colon)) {
    if (!ReadNumber(s, i, 3, 4, y) || i >= s.size() || s[i++] != '-') return false;
    if (!ReadNumber(s, i, 1, 2, m) || i >= s.size() || s[i++] != '-') return false;
    if (!ReadNumber(s, i, 1, 2, d)) return false;
  } else {
    if (!ReadTime(s, i, h, mi, se)) return false;
    if (i != s.size()) return false;
  }
  if (i < s.size()) {
    if (s[i] != ' ' && s[i] != 'T') return false;
    while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
    if (!ReadTime(s, i, h, mi, se) || i != s.size()) return false;
  }
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  char buf[19];
  auto put = [&buf](int at, int v, int digits) {
    for (int k = digits - 1; k >= 0; --k, v /= 10) buf[at + k] = static_cast<char>('0' + v % 10);
  };
  put(0, y, 4);
  buf[4] = '-';
  put(5, m, 2);
  buf[7] = '-';
  put(8, d, 2);
  buf[10] = ' ';
  put(11, h, 2);
  buf[13] = ':';
  put(14, mi, 2);
  buf[16] = ':';
  put(17, se, 2);
  out.assign(buf, sizeof buf);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" and pairs of hex digits to their bytes.
bool ConvertHex(std::string_view s, std::string& out) {
  if (s.size() < 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 2; i < s.size(); i += 2) {
    const int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) in upper case with braces.
bool ConvertGuid(std::string_view s, std::string& out) {
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36) return false;
  out.assign(1, '{');
  for (size_t i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : HexValue(s[i]) < 0) return false;
    out += AsciiUpper(s[i]);
  }
  out += '}';
  return true;
}

}  // namespace

bool JetTypeFromWord(std::string_view word, JetType& out) {
  for (const TypeWord& w : kTypeWords)
    if (EqualsNoCase(word, w.word)) {
      out = w.type;
      return true;
    }
  return false;
}

const char* SqliteDeclaredType(JetType type) {
  switch (type) {
    case JetType::YesNo:
    case JetType::Byte:
    case JetType::Integer:
    case JetType::Long:
    case JetType::BigInt:
      return "INTEGER";
    case JetType::Single:
    case JetType::Double:
      return "REAL";
    case JetType::Binary:
    case JetType::OleObject:
      return "BLOB";
    default:
      return "TEXT";
  }
}

int JetDefaultSize(JetType type) {
  switch (type) {
    case JetType::YesNo:
    case JetType::Byte:
      return 1;
    case JetType::Integer:
      return 2;
    case JetType::Long:
    case JetType::Single:
      return 4;
    case JetType::Currency:
    case JetType::Double:
    case JetType::DateTime:
    case JetType::BigInt:
      return 8;
    case JetType::Binary:
    case JetType::Text:
      return 255;
    case JetType::Guid:
      return 16;
    case JetType::Numeric:
      return 17;
    default:
      return 0;
  }
}

bool JetTypeTakesSize(JetType type) { return type == JetType::Text || type == JetType::Binary; }
bool JetTypeTakesPrecision(JetType type) { return type == JetType::Numeric; }

void AppendUtf8(std::string& out, std::u16string_view text) {
  // At most three bytes per UTF-16 unit; written through a pointer, then cut to size.
  const size_t start = out.size();
  out.resize(start + 3 * text.size());
  char* w = out.data() + start;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    char32_t cp = *p++;
    if (cp < 0x80) {
      *w++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*p++ - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (cp >> 18));
      *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

bool ConvertFieldText(const JetColumnType& column, std::u16string_view text, std::string& buffer, StoredValue& out) {
  out = StoredValue();
  switch (column.type) {
    case JetType::Text:
    case JetType::Memo:
      buffer.clear();
      AppendUtf8(buffer, text);
      out.kind = StoredValue::Text;
      out.bytes = buffer;
      return true;
    default:
      break;
  }
  if (!TrimmedAscii(text, buffer)) return false;
  const std::string_view s = buffer;
  switch (column.type) {
    case JetType::YesNo:
      out.kind = StoredValue::Int;
      return ParseYesNo(s, out.i);
    case JetType::Byte:
    case JetType::Integer:
    case JetType::Long:
    case JetType::BigInt: {
      if (!ParseInteger(s, out.i)) return false;
      out.kind = StoredValue::Int;
      if (column.type == JetType::Byte) return out.i >= 0 && out.i <= 255;
      if (column.type == JetType::Integer) return out.i >= -32768 && out.i <= 32767;
      if (column.type == JetType::Long) return out.i >= INT32_MIN && out.i <= INT32_MAX;
      return true;
    }
    case JetType::Single: {
      float f;
      if (!ParseFloat(s, f)) return false;
      out.kind = StoredValue::Real;
      out.d = static_cast<double>(f);
      return true;
    }
    case JetType::Double:
      out.kind = StoredValue::Real;
      return ParseFloat(s, out.d);
    case JetType::Currency:
    case JetType::Numeric:
    case JetType::DateTime:
    case JetType::Guid:
    case JetType::Binary:
    case JetType::OleObject: {
      // The result goes to a second string: `s` still reads the trimmed text in `buffer`.
      thread_local std::string result;
      bool ok = false;
      if (column.type == JetType::Currency) ok = ConvertCurrency(s, result);
      else if (column.type == JetType::Numeric) ok = ConvertNumeric(column, s, result);
      else if (column.type == JetType::DateTime) ok = ConvertDate(s, result);
      else if (column.type == JetType::Guid) ok = ConvertGuid(s, result);
      else ok = ConvertHex(s, result);
      if (!ok) return false;
      buffer.swap(result);
      const bool bytes = column.type == JetType::Binary || column.type == JetType::OleObject;
      out.kind = bytes ? StoredValue::Blob : StoredValue::Text;
      out.bytes = buffer;
      return true;
    }
    default:
      return false;
  }
}
