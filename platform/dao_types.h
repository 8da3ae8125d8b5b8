// Jet field types in the saved database: the type words the Jet SQL reader knows, the SQLite column each type
// becomes, and the conversion of the writer's value text into that column's stored value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Jet's type codes (the numbers a table definition stores).
enum class JetType : uint8_t {
  YesNo = 1,
  Byte = 2,
  Integer = 3,
  Long = 4,
  Currency = 5,
  Single = 6,
  Double = 7,
  DateTime = 8,
  Binary = 9,
  Text = 10,
  OleObject = 11,
  Memo = 12,
  Guid = 15,
  Numeric = 16,
  BigInt = 19,
};

// One column's type as declared: size for Text and Binary, precision and scale for Numeric (-1: not given).
struct JetColumnType {
  JetType type = JetType::Text;
  int size = 0;
  int precision = -1;
  int scale = -1;
};

// The type of a Jet type word (any case: "YesNO", "LONG", "float", "text", "LONGBINARY", ...); false when the
// word names no type.
bool JetTypeFromWord(std::string_view word, JetType& out);
// The column type SQLite is told ("INTEGER", "REAL", "TEXT" or "BLOB"), never a Jet word.
const char* SqliteDeclaredType(JetType type);
// The size Jet gives a field of the type when the statement names none (Text 255, Long 4, Memo 0, ...).
int JetDefaultSize(JetType type);
// Whether the word may carry "(n)" (Text, Binary) or "(p[,s])" (Numeric).
bool JetTypeTakesSize(JetType type);
bool JetTypeTakesPrecision(JetType type);

// The stored value a conversion yields. Text and Blob point into the caller's buffer.
struct StoredValue {
  enum Kind { Null, Int, Real, Text, Blob };
  Kind kind = Null;
  int64_t i = 0;
  double d = 0;
  std::string_view bytes;
};

// Converts the writer's text for a field of the given type, without loss: false when it does not convert
// (a number out of the field's range, a date that does not exist, text where a number belongs, ...).
// `buffer` is scratch space the result's bytes may live in until the next call.
bool ConvertFieldText(const JetColumnType& column, std::u16string_view text, std::string& buffer, StoredValue& out);

// Appends text as UTF-8 (an unpaired surrogate becomes U+FFFD).
void AppendUtf8(std::string& out, std::u16string_view text);
