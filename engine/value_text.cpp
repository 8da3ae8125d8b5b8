// Value text: how every recovered value of a row becomes text (numbers, dates, text, binary, GUIDs, long values).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/mdb_parent.h"
#include "engine/page_bytes.h"

namespace {

// What code page 1252 puts at 0x80..0x9F. The five bytes it leaves undefined keep their own number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char16_t Cp1252Char(BYTE b) { return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b); }

bool StartsWithCompressionMark(const BYTE* bytes, int length) {
  return length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
}

// Jet 3 text: single bytes in code page 1252, a leading FF FE pair skipped, up to the first zero byte.
CString Jet3Text(const BYTE* bytes, int length) {
  const int from = StartsWithCompressionMark(bytes, length) ? 2 : 0;
  int end = from;
  while (end < length && bytes[end] != 0) ++end;
  std::u16string s(static_cast<size_t>(end - from), u'\0');
  for (int i = from; i < end; ++i) s[static_cast<size_t>(i - from)] = Cp1252Char(bytes[i]);
  return CString(std::move(s));
}


// Number of elements of a cracked row: the loaded table's column count.
int CellCount(const MdbParent& engine) {
  return engine.IsJet3() ? engine.TdefHeader3.ColumnCount : engine.TdefHeader4.ColumnCount;
}

bool CellInRange(const MdbParent& engine, const CellValue* cells, int column) {
  return cells != nullptr && column >= 0 && column < CellCount(engine);
}

// "0x" and every byte as two upper-case hex digits.
CString HexText(const BYTE* bytes, int length) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string s = u"0x";
  s.reserve(2 + 2 * static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    s += kHex[bytes[i] >> 4];
    s += kHex[bytes[i] & 0x0F];
  }
  return CString(std::move(s));
}

// Registry form of a GUID stored little-endian: {33221100-5544-7766-8899-AABBCCDDEEFF}.
CString GuidText(const BYTE* b) {
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string s = u"{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += u'-';
    const BYTE v = b[kOrder[i]];
    s += kHex[v >> 4];
    s += kHex[v & 0x0F];
  }
  s += u'}';
  return CString(std::move(s));
}

// Decimal text of an integer.
template <typename I>
CString IntegerText(I v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return CString::FromAscii(buf, static_cast<size_t>(r.ptr - buf));
}

// printf's "%f": six digits after the point, exactly rounded.
CString FixedText(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) {
    CString out;
    out.Format("%f", v);
    return out;
  }
  return CString::FromAscii(buf, static_cast<size_t>(r.ptr - buf));
}

// Export and insertion text of a Single or Double: the "%f" text when it reads back as the same value (the same
// float for a Single), otherwise the fewest decimals that read back exactly, still in fixed notation. NaN and
// infinity keep the "%f" text.
template <typename F>
CString ExactFixedText(F v) {
  if (!std::isfinite(v)) return FixedText(static_cast<double>(v));
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
  if (r.ec == std::errc()) {
    F back{};
    const auto read = std::from_chars(buf, r.ptr, back);
    if (read.ec == std::errc() && std::memcmp(&back, &v, sizeof v) == 0)
      return CString::FromAscii(buf, static_cast<size_t>(r.ptr - buf));
  }
  // The shortest fixed text that reads back: at most 309 integer digits, or 325 decimals for the smallest double.
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return FixedText(static_cast<double>(v));
  return CString::FromAscii(buf, static_cast<size_t>(r.ptr - buf));
}

template <typename T>
T ReadLittle(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Renders one cell of a type the engine knows; returns false for a type code it does not handle.
// `out` holds " " on entry. Binary and Text values may be `maxVarLength` bytes long at most.
bool RenderKnownType(MdbParent& engine, CString& out, int type, int column, CellValue* cells, int page, int mode,
                     int maxVarLength, int numericScale) {
  CellValue& cell = cells[column];
  const bool value = cell.Data != nullptr && cell.IsNull == 0;
  const int length = cell.Length;
  const bool jet3 = engine.IsJet3();
  switch (type) {
    case 1:  // Yes/No: the null-mask bit is the value, IsNull 0 = True
      if (mode == 1)
        out = cell.IsNull == 1 ? u"0" : u"-1";
      else
        out = cell.IsNull == 1 ? u"False" : u"True";
      return true;
    case 2:  // Byte
      if (value && length >= 1) out = IntegerText(static_cast<int>(cell.Data[0]));
      return true;
    case 3:  // Integer
      if (value && length == 2) out = IntegerText(static_cast<long>(ReadLittle<int16_t>(cell.Data)));
      return true;
    case 4:  // Long
      if (value && length == 4) out = IntegerText(static_cast<long>(ReadLittle<int32_t>(cell.Data)));
      return true;
    case 5:  // Currency
      if (value && length == 8) engine.FormatCurrency(out, cells, column);
      return true;
    case 6:  // Single
      // Display shows six decimals; the export and the new database keep every digit.
      if (value && length == 4) {
        const float v = ReadLittle<float>(cell.Data);
        out = mode == 1 || mode == 2 ? ExactFixedText(v) : FixedText(static_cast<double>(v));
      }
      return true;
    case 7:  // Double
      if (value && length == 8) {
        const double v = ReadLittle<double>(cell.Data);
        out = mode == 1 || mode == 2 ? ExactFixedText(v) : FixedText(v);
      }
      return true;
    case 8:  // Date/Time
      if (value && length == 8) engine.FormatDate(out, cells, column);
      return true;
    case 9:  // Binary
      if (value && length >= 0 && length <= maxVarLength) out = HexText(cell.Data, length);
      return true;
    case 10:  // Text
      if (value && length <= maxVarLength) engine.DecodeText(out, cells, column, page);
      return true;
    case 11:  // OLE object
      if (jet3) {
        if (value && length >= 0) {
          out = u"OLE";
          if (mode == 1) engine.ReadLongBinary(column, cells, page);
        }
      } else {
        out = u"OLE";
        if (value && mode == 1) engine.ReadLongBinary(column, cells, page);
      }
      return true;
    case 12:  // Memo
      if (value && length >= 0) engine.ReadMemoText(out, column, cells, page);
      return true;
    case 15:  // GUID (Replication ID; Jet 3 files hold them as well)
      if (value && length == 16) out = GuidText(cell.Data);
      return true;
    case 16:  // Numeric (Jet 4): 17 bytes; a shorter value would be read past its end
      if (jet3) return false;
      if (value && length >= 17) Mdb_Info::FormatNumeric(out, cell.Data, numericScale);
      return true;
    case 18:  // Attachment
      if (value) out = u"Attachement";
      return true;
    case 19:  // Large Number (ACE): a signed 64-bit integer
      if (jet3) return false;
      if (value && length == 8) out = IntegerText(static_cast<long long>(ReadLittle<int64_t>(cell.Data)));
      return true;
    default:
      return false;
  }
}

// Frame shared by both engines once the column is known to exist: renders, rewrites an unhandled type code to
// Text in the column list, and releases the cell's bytes (an OLE value's stay for the writer in mode 1).
void RenderCell(MdbParent& engine, CString& out, BYTE& typeInList, int column, CellValue* cells, int page, int mode,
                int maxVarLength, int numericScale) {
  out = kNoValueText;
  const int type = static_cast<int8_t>(typeInList);
  if (!RenderKnownType(engine, out, type, column, cells, page, mode, maxVarLength, numericScale)) {
    typeInList = 10;
    if (cells[column].Data != nullptr && cells[column].IsNull == 0) out.Empty();
  }
  if (type == 11 && mode == 1) return;
  CellValue& cell = cells[column];
  if (cell.Data) {
    engine.FreeBuffer(cell.Data);
    cell.Data = nullptr;
  }
}

}  // namespace

// ---- FormatValue --------------------------------------------------------------------------------------------

CString& Mdb3_Info::FormatValue(CString& out, int column, CellValue* cells, int page, int mode) {
  out.Empty();
  if (!CellInRange(*this, cells, column) || column >= static_cast<int>(Columns3.size())) return out;
  BYTE& type = Columns3[static_cast<size_t>(column)].Desc.Type;
  if (cells[column].Data == nullptr && type != 1) return out;
  RenderCell(*this, out, type, column, cells, page, mode, 255, 0);
  return out;
}

CString& Mdb_Info::FormatValue(CString& out, int column, CellValue* cells, int page, int mode) {
  out.Empty();
  if (!CellInRange(*this, cells, column) || column >= static_cast<int>(Columns4.size())) return out;
  ColumnDef4& def = Columns4[static_cast<size_t>(column)];
  RenderCell(*this, out, def.Desc.Type, column, cells, page, mode, 510, def.Desc.Scale);
  return out;
}

// ---- text ---------------------------------------------------------------------------------------------------

CString Utf16LeText(const BYTE* bytes, int length) {
  std::u16string s(static_cast<size_t>(length > 0 ? (length + 1) / 2 : 0), u'\0');
  size_t n = 0;
  for (int i = 0; i < length; i += 2) {
    const unsigned lo = bytes[i];
    const unsigned hi = i + 1 < length ? bytes[i + 1] : 0u;
    const char16_t ch = static_cast<char16_t>(lo | (hi << 8));
    if (ch == 0) break;
    s[n++] = ch;
  }
  s.resize(n);
  return CString(std::move(s));
}

CString MdbParent::TextFromBytes(const BYTE* bytes, int length) const {
  if (bytes == nullptr || length <= 0) return CString();
  if (IsJet3()) return Jet3Text(bytes, length);
  if (StartsWithCompressionMark(bytes, length)) {
    CString text;
    Mdb_Info::DecompressUnicode(text, bytes + 2, length - 2);
    return text;
  }
  return Utf16LeText(bytes, length);
}

namespace {
// Both engines' text of a Text or memo cell; they differ only in how TextFromBytes reads the bytes.
CString& CellText(const MdbParent& engine, CString& out, const CellValue* cells, int column) {
  out = kNoValueText;
  if (!CellInRange(engine, cells, column)) return out;
  const CellValue& cell = cells[column];
  if (cell.Length < 0 || cell.Data == nullptr) return out;
  out = engine.TextFromBytes(cell.Data, cell.Length);
  return out;
}
}  // namespace

CString& Mdb3_Info::DecodeText(CString& out, CellValue* cells, int column, int) {
  return CellText(*this, out, cells, column);
}

CString& Mdb_Info::DecodeText(CString& out, CellValue* cells, int column, int) {
  return CellText(*this, out, cells, column);
}

// Compressed Unicode: the text starts in compressed mode, where one byte is one character U+0001..U+00FF;
// a zero byte switches to plain UTF-16LE pairs, and a pair whose first byte is zero switches back (only that
// zero byte is consumed). An odd byte left at the end of a UTF-16 run is dropped.
CString& Mdb_Info::DecompressUnicode(CString& out, const BYTE* bytes, int count) {
  std::u16string s;
  if (bytes != nullptr && count > 0) {
    s.reserve(static_cast<size_t>(count));
    bool compressed = true;
    int i = 0;
    while (i < count) {
      if (compressed) {
        if (bytes[i] == 0) {
          compressed = false;
        } else {
          s += static_cast<char16_t>(bytes[i]);
        }
        i += 1;
      } else if (bytes[i] == 0) {
        compressed = true;
        i += 1;
      } else if (i + 1 < count) {
        s += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        i += 2;
      } else {
        break;
      }
    }
  }
  out = CString(std::move(s));
  return out;
}

bool MdbParent::IsSingleByteUnicode(int column, const CellValue* cells) {
  if (!CellInRange(*this, cells, column)) return false;
  const CellValue& cell = cells[column];
  if (cell.Length < 0 || (cell.Length > 0 && cell.Data == nullptr)) return false;
  int zeros = 0;
  for (int i = 1; i < cell.Length; i += 2)
    if (cell.Data[i] == 0) ++zeros;
  return zeros == cell.Length / 2;
}

bool MdbParent::CompareBytes(const BYTE* a, const BYTE* b, int count) {
  if (count <= 0) return true;
  if (a == nullptr || b == nullptr) return false;
  return std::memcmp(a, b, static_cast<size_t>(count)) == 0;
}

// ---- dates --------------------------------------------------------------------------------------------------

// A date is a double counting days since 1899-12-30; its fraction is the time of day (for negative values the
// integer part toward zero is the day and the fraction's absolute value the time).
CString& MdbParent::FormatDate(CString& out, CellValue* cells, int column) {
  out.Empty();
  if (!CellInRange(*this, cells, column)) return out;
  const CellValue& cell = cells[column];
  if (cell.Data == nullptr || cell.Length < 8) return out;
  const double v = ReadLittle<double>(cell.Data);
  // Outside a 32-bit day count no date can come out valid; this also keeps the conversion defined.
  if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0) return out;
  int64_t day = static_cast<int32_t>(v);
  int64_t seconds = static_cast<int64_t>(std::fabs(v - static_cast<double>(day)) * 86400.0 + 0.5);
  if (seconds >= 86400) {  // rounded up to midnight: the next day at 00:00:00
    seconds -= 86400;
    day += 1;
  }
  const int64_t hour = seconds / 3600;
  const int64_t minute = (seconds / 60) % 60;
  const int64_t second = seconds % 60;

  int64_t n = day + 693593;  // days since 0001-01-01
  const int64_t weekday = (n + 1) % 7;
  int64_t year = 1 + 400 * (n / 146097);
  n %= 146097;
  int64_t c = n / 36524;
  if (c > 3) c = 3;
  year += 100 * c;
  n -= 36524 * c;
  year += 4 * (n / 1461);
  n %= 1461;
  int64_t y = n / 365;
  if (y > 3) y = 3;
  year += y;
  n -= 365 * y;

  static const int kStarts[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  static const int kLeapStarts[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
  const bool leap = year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0);
  const int* starts = leap ? kLeapStarts : kStarts;
  int month = 0;
  for (int m = 1; m <= 12; ++m)
    if (starts[m] <= n) month = m;
  const int64_t dayOfMonth = n - starts[month] + 1;

  if (year < 0 || year > 9999 || weekday < 0 || weekday > 6 || month > 11 || second < 0 || second > 59 ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || dayOfMonth < 0 || dayOfMonth > 31 || n < 0 || n > 365)
    return out;

  const int mm = month + 1, dd = static_cast<int>(dayOfMonth), yyyy = static_cast<int>(year);
  const int h = static_cast<int>(hour), mi = static_cast<int>(minute), se = static_cast<int>(second);
  char buf[20];
  char* w = buf;
  auto put = [&w](int v, int digits) {
    for (int div = digits == 4 ? 1000 : 10; div > 0; div /= 10) *w++ = static_cast<char>('0' + v / div % 10);
  };
  const bool timeOnly = seconds != 0 && yyyy == 1899 && mm == 12 && dd == 30;
  if (!timeOnly) {
    put(mm, 2);
    *w++ = '/';
    put(dd, 2);
    *w++ = '/';
    put(yyyy, 4);
  }
  if (seconds != 0) {
    if (!timeOnly) *w++ = ' ';
    put(h, 2);
    *w++ = ':';
    put(mi, 2);
    *w++ = ':';
    put(se, 2);
  }
  out = CString::FromAscii(buf, static_cast<size_t>(w - buf));
  return out;
}

// ---- exact decimals -----------------------------------------------------------------------------------------

namespace {

constexpr int kDigitRoom = 43;

// dest += src x factor over `digits` digits, then carry normalisation; the carry out of the top digit lands in the
// spare byte above it. Worked in ints so that no intermediate sum wraps a byte.
void MulAddDigitsN(BYTE* dest, int factor, const BYTE* src, int digits) {
  if (dest == nullptr || src == nullptr) return;
  if (factor < 0) factor = 0;
  const int f[3] = {factor % 10, (factor / 10) % 10, (factor / 100) % 10};
  int top = -1;
  for (int i = digits - 1; i >= 0; --i)
    if (src[i] != 0) {
      top = i;
      break;
    }
  int work[kDigitRoom];
  for (int i = 0; i < kDigitRoom; ++i) work[i] = dest[i];
  for (int i = 0; i <= top; ++i)
    for (int j = 0; j < 3; ++j) work[i + j] += src[i] * f[j];
  int carry = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = work[i] + carry;
    dest[i] = static_cast<BYTE>(v % 10);
    carry = v / 10;
  }
  work[digits] += carry;
  for (int i = digits; i < kDigitRoom; ++i) dest[i] = static_cast<BYTE>(work[i] & 0xFF);
}

void NormalizeDigitsN(BYTE* digits, int count) {
  if (digits == nullptr) return;
  int carry = 0;
  for (int i = 0; i < count; ++i) {
    const int v = digits[i] + carry;
    digits[i] = static_cast<BYTE>(v % 10);
    carry = v / 10;
  }
  digits[count] = static_cast<BYTE>((digits[count] + carry) & 0xFF);
}

// Builds the magnitude of little-endian `bytes` (taken in the given order) as 28 decimal digits.
void BytesToDigits(BYTE* digits, const BYTE* const* bytes, int count) {
  BYTE power[kDigitRoom] = {1};
  std::memset(digits, 0, kDigitRoom);
  for (int i = 0; i < count; ++i) {
    MdbParent::MulAddDigits28(digits, *bytes[i], power);
    BYTE next[kDigitRoom] = {};
    MdbParent::MulAddDigits28(next, 256, power);
    std::memset(next + 28, 0, kDigitRoom - 28);
    std::memcpy(power, next, kDigitRoom);
  }
}


}  // namespace

void MdbParent::MulAddDigits28(BYTE* dest, int factor, const BYTE* src) { MulAddDigitsN(dest, factor, src, 28); }
void MdbParent::NormalizeDigits28(BYTE* digits) { NormalizeDigitsN(digits, 28); }
void MdbParent::MulAddDigits(BYTE* dest, int factor, const BYTE* src) { MulAddDigitsN(dest, factor, src, 20); }
void MdbParent::NormalizeDigits(BYTE* digits) { NormalizeDigitsN(digits, 20); }

char* MdbParent::DigitsToText(const BYTE* digits, int scale, int digitCount) {
  char* text = static_cast<char*>(std::calloc(50, 1));
  if (text == nullptr || digits == nullptr) return text;
  if (digitCount < 1) digitCount = 1;
  if (digitCount > 28) digitCount = 28;
  if (scale < 0) scale = 0;
  if (scale > digitCount) scale = digitCount;
  int start = 0;
  for (int i = digitCount - 1; i >= 0; --i)
    if (digits[i] != 0) {
      start = i;
      break;
    }
  if (start < scale) start = scale;
  if (start > digitCount - 1) start = digitCount - 1;
  int w = 0;
  for (int i = start; i >= 0; --i) {
    if (i + 1 == scale) text[w++] = '.';
    text[w++] = static_cast<char>('0' + digits[i] % 10);
  }
  return text;
}

// Currency: a signed 64-bit count of 1/10,000 units.
CString& MdbParent::FormatCurrency(CString& out, CellValue* cells, int column) {
  out = kNoValueText;
  if (!CellInRange(*this, cells, column)) return out;
  const CellValue& cell = cells[column];
  if (cell.Data == nullptr || cell.Length < 8) return out;
  uint64_t raw;
  std::memcpy(&raw, cell.Data, 8);
  const bool negative = (raw >> 63) != 0;
  // Two's complement negation of the magnitude (the most negative value stays 2^63), then units of 1/10,000:
  // the same digits the decimal digit arrays give, as 64 bits never reach their 20 digits.
  const uint64_t magnitude = negative ? ~raw + 1 : raw;
  char buf[32];
  char* w = buf;
  if (negative) *w++ = '-';
  w = std::to_chars(w, buf + sizeof buf, magnitude / 10000).ptr;
  *w++ = '.';
  const unsigned fraction = static_cast<unsigned>(magnitude % 10000);
  for (unsigned div = 1000; div > 0; div /= 10) *w++ = static_cast<char>('0' + fraction / div % 10);
  out = CString::FromAscii(buf, static_cast<size_t>(w - buf));
  return out;
}

// Numeric: a sign byte and a 16-byte magnitude of four little-endian 32-bit words, the most significant first.
CString& Mdb_Info::FormatNumeric(CString& out, const BYTE* value17, int scale) {
  out = kNoValueText;
  if (value17 == nullptr) return out;
  const bool negative = (value17[0] & 0x80) != 0;
  const BYTE* order[16];
  for (int i = 0; i < 16; ++i) order[i] = &value17[1 + 12 - 4 * (i / 4) + (i % 4)];
  BYTE digits[kDigitRoom];
  BytesToDigits(digits, order, 16);
  char* text = DigitsToText(digits, scale, 28);
  CString result = text ? CString(text) : CString();
  std::free(text);
  out = negative ? u"-" + result : result;
  return out;
}

// Trims the zeros after a decimal point, then the point itself when nothing follows it. A text without a
// decimal point is left alone ("100" stays "100").
void MdbParent::TrimDecimalZeros(char* text, int length) {
  if (text == nullptr || length <= 0) return;
  const int n = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
  if (std::memchr(text, '.', static_cast<size_t>(n)) == nullptr) return;
  int end = n;
  while (end > 0 && text[end - 1] == '0') text[--end] = '\0';
  if (end > 0 && text[end - 1] == '.') text[--end] = '\0';
}

// "$" and the 20-digit amount; `buffer`, when given, receives the same text zero-terminated (24 bytes suffice).
CString& MdbParent::FormatMoneyDigits(CString& out, const BYTE* digits, int scale, char* buffer) {
  char* text = DigitsToText(digits, scale, 20);
  std::string money = "$";
  if (text) money += text;
  FreeBuffer(text);
  if (buffer != nullptr) std::memcpy(buffer, money.c_str(), money.size() + 1);
  out = CString(money.c_str());
  return out;
}
