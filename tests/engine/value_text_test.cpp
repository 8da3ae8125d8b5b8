// Tests of value text: every column type rendered from hand-built cells, for both engines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/mdb_parent.h"

namespace {

using Bytes = std::vector<BYTE>;

// Engines whose long-value readers are replaced by probes, and whose text decoder is reachable.
class Jet3Engine : public Mdb3_Info {
 public:
  using MdbParent::TextFromBytes;
  CString& ReadMemoText(CString& out, int column, CellValue* cells, int page) override {
    ++memoCalls;
    out = u"memo";
    return out;
  }
  void ReadLongBinary(int column, CellValue* cells, int page) override { ++binaryCalls; }
  int memoCalls = 0;
  int binaryCalls = 0;
};

class Jet4Engine : public Mdb_Info {
 public:
  using MdbParent::TextFromBytes;
  CString& ReadMemoText(CString& out, int column, CellValue* cells, int page) override {
    ++memoCalls;
    out = u"memo";
    return out;
  }
  void ReadLongBinary(int column, CellValue* cells, int page) override { ++binaryCalls; }
  int memoCalls = 0;
  int binaryCalls = 0;
};

// One column of the given type as the table's whole column list.
void OneColumn(Jet3Engine& e, BYTE type) {
  ColumnDef3 def;
  def.Desc.Type = type;
  e.Columns3.assign(1, def);
  e.TdefHeader3.ColumnCount = 1;
}

void OneColumn(Jet4Engine& e, BYTE type, BYTE scale = 0) {
  ColumnDef4 def;
  def.Desc.Type = type;
  def.Desc.Scale = scale;
  e.Columns4.assign(1, def);
  e.TdefHeader4.ColumnCount = 1;
}

// A cell as the row cracker leaves it: exactly the value's bytes plus the zero bytes behind them, so any read
// past them trips the address sanitizer.
CellValue* OneCell(const Bytes& bytes, int pad, BYTE isNull = 0, bool withData = true) {
  auto* cells = static_cast<CellValue*>(std::calloc(1, sizeof(CellValue)));
  cells[0].Length = static_cast<int32_t>(bytes.size());
  cells[0].IsNull = isNull;
  if (withData) {
    cells[0].Data = static_cast<BYTE*>(std::calloc(bytes.size() + static_cast<size_t>(pad), 1));
    if (!bytes.empty()) std::memcpy(cells[0].Data, bytes.data(), bytes.size());
  }
  return cells;
}

std::string Utf8(const CString& s) { return s.ToUtf8(); }

// Renders one value of `type` and checks that the cell's bytes were released.
template <typename Engine>
std::string Render(Engine& e, const Bytes& bytes, int mode = 0, BYTE isNull = 0, bool withData = true) {
  CellValue* cells = OneCell(bytes, e.IsJet3() ? 1 : 2, isNull, withData);
  CString out;
  e.FormatValue(out, 0, cells, 7, mode);
  EXPECT_EQ(cells[0].Data, nullptr) << "the rendered cell keeps its bytes";
  std::free(cells[0].Data);
  std::free(cells);
  return Utf8(out);
}

template <typename T>
Bytes Le(T v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

Bytes Fill(size_t n, BYTE v) { return Bytes(n, v); }

struct TypedCase {
  BYTE type;
  Bytes bytes;
  const char* expected;
};

// Cases that render the same in both engines, display mode.
const std::vector<TypedCase>& SharedCases() {
  static const std::vector<TypedCase> cases = {
      {2, {0xFF}, "255"},
      {2, {0x00}, "0"},
      {3, {0xFF, 0xFF}, "-1"},
      {3, {0x39, 0x30}, "12345"},
      {3, {0x01, 0x02, 0x03}, " "},  // wrong length
      {4, Le<int32_t>(-2147483647 - 1), "-2147483648"},
      {4, {0x01, 0x00}, " "},
      {6, Le<float>(1.5f), "1.500000"},
      {6, Le<double>(1.5), " "},
      {7, Le<double>(-2.25), "-2.250000"},
      {7, Le<float>(1.0f), " "},
      {5, Le<int64_t>(1234567), "123.4567"},
      {5, Le<int64_t>(-1), "-0.0001"},
      {5, Le<int64_t>(0), "0.0000"},
      {5, Le<int64_t>(INT64_MAX), "922337203685477.5807"},
      {5, Le<int64_t>(INT64_MIN), "-922337203685477.5808"},
      {5, {1, 2, 3, 4}, " "},
      {8, Le<double>(0.0), "12/30/1899"},
      {8, {0, 0, 0}, " "},
      {9, {0x41, 0x80, 0xFF}, "0x4180FF"},
      {9, Fill(255, 0xAB), nullptr},  // checked for its length below
      {18, {0x01}, "Attachement"},
  };
  return cases;
}

TEST(ValueText, NumbersBinaryAndCurrencyRenderAlikeInBothEngines) {
  for (const TypedCase& c : SharedCases()) {
    Jet3Engine e3;
    OneColumn(e3, c.type);
    Jet4Engine e4;
    OneColumn(e4, c.type);
    const std::string t3 = Render(e3, c.bytes);
    const std::string t4 = Render(e4, c.bytes);
    if (c.expected) {
      EXPECT_EQ(t3, c.expected) << "Jet 3 type " << int(c.type);
      EXPECT_EQ(t4, c.expected) << "Jet 4 type " << int(c.type);
    } else {
      EXPECT_EQ(t3.size(), 2u + 2 * c.bytes.size());
      EXPECT_EQ(t3, t4);
    }
  }
}

// Single and Double: display keeps printf's six decimals; export (2) and insertion (1) keep that text only when it
// reads back as the same value, else they write the fewest decimals that do, never with an exponent.
TEST(ValueText, SingleAndDoubleKeepEveryDigitForExportAndInsertion) {
  auto printfText = [](double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", v);
    return std::string(buf);
  };
  struct Case {
    BYTE type;
    Bytes bytes;
    std::string display;
    std::string exact;
  };
  const std::vector<Case> cases = {
      {6, Le<float>(0.1f), "0.100000", "0.100000"},
      {6, Le<float>(0.1234567f), "0.123457", "0.1234567"},
      {6, Le<float>(-0.00035134f), "-0.000351", "-0.00035134"},
      {6, Le<float>(16777216.0f), "16777216.000000", "16777216.000000"},
      {6, Le<float>(std::numeric_limits<float>::denorm_min()), "0.000000", "0." + std::string(44, '0') + "1"},
      {7, Le<double>(0.1), "0.100000", "0.100000"},
      {7, Le<double>(1e-7), "0.000000", "0.0000001"},
      {7, Le<double>(3.14159265358979), "3.141593", "3.14159265358979"},
      {7, Le<double>(-2.5e-10), "-0.000000", "-0.00000000025"},
      {7, Le<double>(1e300), printfText(1e300), printfText(1e300)},
      {7, Le<double>(-0.0), "-0.000000", "-0.000000"},
      {7, Le<double>(std::numeric_limits<double>::denorm_min()), "0.000000", "0." + std::string(323, '0') + "5"},
      {7, Le<double>(std::numeric_limits<double>::quiet_NaN()), printfText(NAN), printfText(NAN)},
      {7, Le<double>(-std::numeric_limits<double>::infinity()), "-inf", "-inf"},
      {6, Le<float>(std::numeric_limits<float>::infinity()), "inf", "inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exact.substr(0, 40));
    for (int mode : {0, 1, 2}) {
      Jet3Engine e3;
      OneColumn(e3, c.type);
      Jet4Engine e4;
      OneColumn(e4, c.type);
      const std::string want = mode == 0 ? c.display : c.exact;
      EXPECT_EQ(Render(e3, c.bytes, mode), want) << "Jet 3, mode " << mode;
      EXPECT_EQ(Render(e4, c.bytes, mode), want) << "Jet 4, mode " << mode;
    }
    // The exact text reads back bit for bit (finite values), in the column's own precision.
    if (c.exact.find_first_of("ni") != std::string::npos) continue;
    EXPECT_EQ(c.exact.find_first_of("eE"), std::string::npos);
    if (c.type == 6) {
      const float v = std::strtof(c.exact.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&v, c.bytes.data(), 4), 0);
    } else {
      const double v = std::strtod(c.exact.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&v, c.bytes.data(), 8), 0);
    }
  }
}

TEST(ValueText, YesNoIsTheNullMaskBit) {
  struct Case {
    BYTE isNull;
    int mode;
    const char* expected;
  };
  const Case cases[] = {{0, 0, "True"}, {1, 0, "False"}, {0, 2, "True"}, {1, 2, "False"}, {0, 1, "-1"}, {1, 1, "0"}};
  for (const Case& c : cases) {
    Jet3Engine e3;
    OneColumn(e3, 1);
    Jet4Engine e4;
    OneColumn(e4, 1);
    // Yes/No values have no bytes in the row.
    EXPECT_EQ(Render(e3, {}, c.mode, c.isNull, false), c.expected);
    EXPECT_EQ(Render(e4, {}, c.mode, c.isNull, false), c.expected);
  }
}

TEST(ValueText, VariableLengthLimitsDifferByFormat) {
  Jet3Engine e3;
  OneColumn(e3, 9);
  EXPECT_EQ(Render(e3, Fill(256, 1)), " ");
  Jet4Engine e4;
  OneColumn(e4, 9);
  EXPECT_EQ(Render(e4, Fill(510, 1)).size(), 2u + 1020);
  EXPECT_EQ(Render(e4, Fill(511, 1)), " ");

  OneColumn(e3, 10);
  EXPECT_EQ(Render(e3, Fill(255, 'a')), std::string(255, 'a'));
  EXPECT_EQ(Render(e3, Fill(256, 'a')), " ");
  OneColumn(e4, 10);
  Bytes wide;
  for (int i = 0; i < 255; ++i) wide.insert(wide.end(), {'b', 0});
  EXPECT_EQ(Render(e4, wide), std::string(255, 'b'));
  wide.push_back('c');
  EXPECT_EQ(Render(e4, wide), " ");
}

TEST(ValueText, Jet3TextIsCodePage1252) {
  struct Case {
    Bytes bytes;
    const char* expected;
  };
  const Case cases[] = {
      {{0xFF, 0xFE, 0x41, 0x42, 0x43}, "ABC"},
      {{0x41, 0x42, 0x00, 0x43}, "AB"},  // up to the first zero byte
      {{0x80, 0x82, 0x8A, 0x99, 0x9C, 0x9F}, "\u20AC\u201A\u0160\u2122\u0153\u0178"},
      {{0x81, 0x8D, 0x8F, 0x90, 0x9D}, "\u0081\u008D\u008F\u0090\u009D"},  // undefined in 1252
      {{0xA0, 0xC4, 0xE9, 0xFF}, "\u00A0\u00C4\u00E9\u00FF"},
      {{0xFF}, "\u00FF"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Jet3Engine e;
    OneColumn(e, 10);
    if (!c.bytes.empty()) {
      EXPECT_EQ(Render(e, c.bytes), c.expected);
    }
    EXPECT_EQ(Utf8(e.TextFromBytes(c.bytes.data(), static_cast<int>(c.bytes.size()))), c.expected);
  }
}

TEST(ValueText, Jet4TextIsUtf16OrCompressedUnicode) {
  struct Case {
    Bytes bytes;
    const char* expected;
  };
  const Case cases[] = {
      {{0x41, 0x00, 0x3A, 0x04}, "A\u043A"},
      {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, "A"},  // up to the first zero character
      {{0x41, 0x00, 0x42}, "AB"},                   // an odd last byte pairs with zero
      {{0xFF, 0xFE, 0x48, 0x69, 0x00, 0x3A, 0x04, 0x00}, "Hi\u043A"},
      {{0xFF, 0xFE, 0x48, 0x69}, "Hi"},
      {{0xFF, 0xFE}, ""},
      // Compressed text switches mode at every zero byte; in UTF-16 mode a pair may end in a zero byte.
      {{0xFF, 0xFE, 0x41, 0x00, 0x2D, 0x4E, 0x20, 0x00, 0x87, 0x65, 0x00, 0x42}, "A\u4E2D \u6587B"},
      {{0xFF, 0xFE, 0x00, 0x01, 0x01, 0x41, 0x01, 0x00, 0x7A}, "\u0101\u0141z"},
      {{0xFF, 0xFE, 0x00, 0x00, 0x43}, "C"},       // two switches in a row
      {{0xFF, 0xFE, 0x41, 0x00, 0x42}, "A"},       // an odd byte left in UTF-16 mode is dropped
      {{0xFF, 0xFE, 0xE9, 0xFF}, "\u00E9\u00FF"},  // compressed bytes reach U+00FF
  };
  for (const Case& c : cases) {
    Jet4Engine e;
    OneColumn(e, 10);
    EXPECT_EQ(Render(e, c.bytes), c.expected);
    EXPECT_EQ(Utf8(e.TextFromBytes(c.bytes.data(), static_cast<int>(c.bytes.size()))), c.expected);
  }
}

TEST(ValueText, DatesFollowTheDayCountFrom1899) {
  struct Case {
    double v;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "12/30/1899"},
      {0.5, "12:00:00"},
      {1.25, "12/31/1899 06:00:00"},
      {36526.0, "01/01/2000"},
      {-1.5, "12/29/1899 12:00:00"},
      {-0.25, "06:00:00"},
      {60.0, "02/28/1900"},
      {61.0, "03/01/1900"},
      {2958465.0 + 0.5, "12/31/9999 12:00:00"},
      {2958466.0, ""},  // 1 January 10000
      {36526.0 + 13.0 / 86400 + 0.4 / 86400, "01/01/2000 00:00:13"},
      {-657434.0, "01/01/0100"},  // four-digit year
      {-700000.0, ""},
      {1e300, ""},
      {-1e300, ""},
      // A time that rounds up to midnight is midnight of the next day.
      {36526.0 + 86399.6 / 86400, "01/02/2000"},
      {0.9999999, "12/31/1899"},
      {-1.9999999, "12/30/1899"},
  };
  for (const Case& c : cases) {
    Jet3Engine e3;
    OneColumn(e3, 8);
    Jet4Engine e4;
    OneColumn(e4, 8);
    EXPECT_EQ(Render(e3, Le(c.v)), c.expected) << c.v;
    EXPECT_EQ(Render(e4, Le(c.v)), c.expected) << c.v;
  }
  Jet4Engine e;
  OneColumn(e, 8);
  const double nan = std::nan("");
  EXPECT_EQ(Render(e, Le(nan)), "");
}

// A Numeric value: sign byte and the magnitude's four 32-bit words, the most significant first.
Bytes Numeric(bool negative, uint32_t w3, uint32_t w2, uint32_t w1, uint32_t w0) {
  Bytes b{static_cast<BYTE>(negative ? 0x80 : 0x00)};
  for (uint32_t w : {w3, w2, w1, w0}) {
    const Bytes le = Le(w);
    b.insert(b.end(), le.begin(), le.end());
  }
  return b;
}

TEST(ValueText, NumericHasTheColumnsScale) {
  struct Case {
    Bytes bytes;
    BYTE scale;
    const char* expected;
  };
  const Case cases[] = {
      {Numeric(false, 0, 0, 0, 12345), 2, "123.45"},
      {Numeric(false, 0, 0, 0, 12345), 0, "12345"},
      {Numeric(false, 0, 0, 0, 5), 3, "0.005"},
      {Numeric(true, 0, 0, 0, 5), 0, "-5"},
      {Numeric(true, 0, 0, 0, 0), 0, "-0"},
      {Numeric(false, 0, 0, 1, 0), 0, "4294967296"},
      {Numeric(false, 0, 1, 0, 0), 0, "18446744073709551616"},
      // 10^28 - 1, the largest 28-digit value, and 10^28, whose digits beyond 28 are dropped.
      {Numeric(false, 0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF), 0, "9999999999999999999999999999"},
      {Numeric(false, 0, 0x204FCE5E, 0x3E250261, 0x10000000), 0, "0"},
      {Numeric(false, 0, 0, 0, 5), 28, ".0000000000000000000000000005"},
      {Numeric(false, 0, 0, 0, 5), 200, ".0000000000000000000000000005"},
      {Numeric(false, 0, 0, 0, 5), 0, "5"},
  };
  for (const Case& c : cases) {
    Jet4Engine e;
    OneColumn(e, 16, c.scale);
    EXPECT_EQ(Render(e, c.bytes), c.expected);
  }
  Jet4Engine e;
  OneColumn(e, 16, 2);
  Bytes shortValue = Numeric(false, 0, 0, 0, 1);
  shortValue.pop_back();
  EXPECT_EQ(Render(e, shortValue), " ");
}

TEST(ValueText, GuidIsTheRegistryFormInBothEngines) {
  Bytes b;
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<BYTE>(i));
  Jet4Engine e;
  OneColumn(e, 15);
  Jet3Engine e3;
  OneColumn(e3, 15);
  EXPECT_EQ(Render(e, b), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
  EXPECT_EQ(Render(e3, b), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
  b.pop_back();
  EXPECT_EQ(Render(e, b), " ");
  EXPECT_EQ(Render(e3, b), " ");
  EXPECT_EQ(e.Columns4[0].Desc.Type, 15);
  EXPECT_EQ(e3.Columns3[0].Desc.Type, 15);
}

TEST(ValueText, LargeNumberIsA64BitInteger) {
  Jet4Engine e;
  OneColumn(e, 19);
  EXPECT_EQ(Render(e, Le<int64_t>(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(Render(e, Le<int64_t>(42)), "42");
  EXPECT_EQ(Render(e, Le<int32_t>(42)), " ");
  EXPECT_EQ(e.Columns4[0].Desc.Type, 19);
}

TEST(ValueText, UnhandledTypeCodesBecomeTextForGood) {
  struct Case {
    BYTE type;
    bool jet3;
  };
  const Case cases[] = {{13, false}, {0, false}, {17, false}, {20, false}, {0x80, false},
                        {13, true},  {16, true}, {19, true},  {0xFF, true}};
  for (const Case& c : cases) {
    if (c.jet3) {
      Jet3Engine e;
      OneColumn(e, c.type);
      EXPECT_EQ(Render(e, {0x41, 0x42}), "");
      EXPECT_EQ(e.Columns3[0].Desc.Type, 10);
      EXPECT_EQ(Render(e, {0x41, 0x42}), "AB");
    } else {
      Jet4Engine e;
      OneColumn(e, c.type);
      EXPECT_EQ(Render(e, {0x41, 0x42}), "");
      EXPECT_EQ(e.Columns4[0].Desc.Type, 10);
      EXPECT_EQ(Render(e, {0x41, 0x00, 0x42, 0x00}), "AB");
      // Without a value the column is still rewritten and nothing is rendered.
      OneColumn(e, c.type);
      EXPECT_EQ(Render(e, {}, 0, 1, false), " ");
      EXPECT_EQ(e.Columns4[0].Desc.Type, 10);
    }
  }
}

TEST(ValueText, LongValuesGoThroughTheirReaders) {
  Jet4Engine e4;
  OneColumn(e4, 11);
  EXPECT_EQ(Render(e4, {}, 0, 1, false), "OLE");
  EXPECT_EQ(Render(e4, Fill(12, 0)), "OLE");
  EXPECT_EQ(e4.binaryCalls, 0);
  Jet3Engine e3;
  OneColumn(e3, 11);
  EXPECT_EQ(Render(e3, {}, 0, 1, false), "");
  EXPECT_EQ(Render(e3, Fill(12, 0)), "OLE");

  // Insertion mode loads the object's bytes and leaves them to the writer.
  for (MdbParent* e : std::initializer_list<MdbParent*>{&e3, &e4}) {
    CellValue* cells = OneCell(Fill(12, 0), 2);
    CString out;
    e->FormatValue(out, 0, cells, 3, 1);
    EXPECT_EQ(out, u"OLE");
    EXPECT_NE(cells[0].Data, nullptr);
    std::free(cells[0].Data);
    std::free(cells);
  }
  EXPECT_EQ(e3.binaryCalls, 1);
  EXPECT_EQ(e4.binaryCalls, 1);

  OneColumn(e3, 12);
  OneColumn(e4, 12);
  EXPECT_EQ(Render(e3, Fill(12, 0)), "memo");
  EXPECT_EQ(Render(e4, Fill(12, 0), 1), "memo");
  EXPECT_EQ(Render(e4, {}, 0, 1, false), " ");
  EXPECT_EQ(e3.memoCalls, 1);
  EXPECT_EQ(e4.memoCalls, 1);
}

TEST(ValueText, HostileCellsRenderNothing) {
  Jet3Engine e3;
  OneColumn(e3, 10);
  Jet4Engine e4;
  OneColumn(e4, 10);
  CString out = u"x";
  CellValue* cells = OneCell({0x41, 0x00}, 2);
  for (MdbParent* e : std::initializer_list<MdbParent*>{&e3, &e4}) {
    EXPECT_EQ(e->FormatValue(out, 1, cells, 0, 0), u"");
    EXPECT_EQ(e->FormatValue(out, -1, cells, 0, 0), u"");
    EXPECT_EQ(e->FormatValue(out, 0, nullptr, 0, 0), u"");
  }
  // A column list longer than the row's cells.
  e4.TdefHeader4.ColumnCount = 0;
  EXPECT_EQ(e4.FormatValue(out, 0, cells, 0, 0), u"");
  EXPECT_NE(cells[0].Data, nullptr);
  e4.TdefHeader4.ColumnCount = 1;

  // Negative lengths read nothing.
  cells[0].Length = -4;
  EXPECT_EQ(e4.FormatValue(out, 0, cells, 0, 0), u" ");
  EXPECT_EQ(cells[0].Data, nullptr);
  std::free(cells);

  // Jet 3: a missing value renders as empty text, Jet 4 as " ".
  EXPECT_EQ(Render(e3, {}, 0, 0, false), "");
  EXPECT_EQ(Render(e4, {}, 0, 0, false), " ");
  OneColumn(e3, 9);
  EXPECT_EQ(Render(e3, {0x41}, 0, 1), " ");  // bytes but the null bit
}

TEST(ValueText, DigitArraysCarryExactly) {
  Jet3Engine e;
  BYTE dest[43] = {};
  BYTE src[43] = {};
  src[0] = 9;
  src[1] = 9;
  src[27] = 9;  // 9 x 10^27 + 99
  MdbParent::MulAddDigits28(dest, 999, src);
  // 99 x 999 = 98901; 9 x 10^27 x 999 overflows the 28 digits and is dropped except its low part.
  char* text = MdbParent::DigitsToText(dest, 0, 28);
  EXPECT_STREQ(text, "1000000000000000000000098901");
  std::free(text);

  BYTE digits[43] = {};
  digits[0] = 25;
  digits[1] = 19;
  MdbParent::NormalizeDigits28(digits);
  EXPECT_EQ(digits[0], 5);
  EXPECT_EQ(digits[1], 1);
  EXPECT_EQ(digits[2], 2);

  BYTE twenty[43] = {};
  twenty[19] = 12;
  e.NormalizeDigits(twenty);
  EXPECT_EQ(twenty[19], 2);
  EXPECT_EQ(twenty[20], 1);  // the spare byte

  BYTE d20[43] = {};
  BYTE s20[43] = {};
  s20[0] = 5;
  e.MulAddDigits(d20, 250, s20);
  text = MdbParent::DigitsToText(d20, 2, 20);
  EXPECT_STREQ(text, "12.50");
  std::free(text);

  BYTE zero[43] = {};
  text = MdbParent::DigitsToText(zero, 4, 20);
  EXPECT_STREQ(text, "0.0000");
  std::free(text);
}

TEST(ValueText, UncalledRoutinesOfTheInterface) {
  Jet4Engine e;
  struct TrimCase {
    const char* in;
    const char* expected;
  };
  const TrimCase trims[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"0.0", "0"}, {"100", "100"}, {"", ""}};
  for (const TrimCase& c : trims) {
    char buf[16] = {};
    std::strcpy(buf, c.in);
    e.TrimDecimalZeros(buf, static_cast<int>(std::strlen(buf)));
    EXPECT_STREQ(buf, c.expected);
  }

  BYTE digits[43] = {};
  digits[0] = 5;
  digits[2] = 1;  // 105
  char buffer[32];
  CString out;
  EXPECT_EQ(e.FormatMoneyDigits(out, digits, 2, buffer), u"$1.05");
  EXPECT_STREQ(buffer, "$1.05");
  EXPECT_EQ(e.FormatMoneyDigits(out, digits, 4, nullptr), u"$0.0105");

  const BYTE a[] = {1, 2, 3};
  const BYTE b[] = {1, 2, 4};
  EXPECT_TRUE(e.CompareBytes(a, b, 2));
  EXPECT_FALSE(e.CompareBytes(a, b, 3));
  EXPECT_TRUE(e.CompareBytes(nullptr, nullptr, 0));

  OneColumn(e, 10);
  struct WideCase {
    Bytes bytes;
    bool expected;
  };
  const WideCase wides[] = {{{0x41, 0x00, 0x42, 0x00}, true}, {{0x41, 0x42}, false}, {{0x41, 0x00, 0x42}, true}};
  for (const WideCase& c : wides) {
    CellValue* cells = OneCell(c.bytes, 2);
    EXPECT_EQ(e.IsSingleByteUnicode(0, cells), c.expected);
    EXPECT_FALSE(e.IsSingleByteUnicode(1, cells));
    std::free(cells[0].Data);
    std::free(cells);
  }
}

}  // namespace
