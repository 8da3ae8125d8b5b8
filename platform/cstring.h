// CString: the program's UTF-16 string (wchar_t is 32 bits on this platform, so the code units are char16_t).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  CString(const char16_t* s) : m_s(s ? s : u"") {}               // NOLINT(google-explicit-constructor)
  CString(const char16_t* s, int n) : m_s(s, n > 0 ? static_cast<size_t>(n) : 0) {}
  CString(std::u16string s) : m_s(std::move(s)) {}                // NOLINT(google-explicit-constructor)
  CString(std::u16string_view s) : m_s(s) {}                      // NOLINT(google-explicit-constructor)
  CString(char16_t ch, int repeat) : m_s(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
  // UTF-8 text (ASCII literals in particular).
  CString(const char* utf8);                                      // NOLINT(google-explicit-constructor)
  // UTF-32 text as wchar_t holds it here; characters above U+FFFF become surrogate pairs.
  CString(const wchar_t* s);                                      // NOLINT(google-explicit-constructor)

  static CString FromUtf8(std::string_view utf8);
  // ASCII text of n bytes (numbers and other program-made text).
  static CString FromAscii(const char* s, size_t n) { return FromLatin1(reinterpret_cast<const unsigned char*>(s), n); }
  // Every byte becomes the character of the same number (U+0000 to U+00FF).
  static CString FromLatin1(const unsigned char* bytes, size_t n);
  std::string ToUtf8() const;

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  char16_t GetAt(int i) const { return m_s[static_cast<size_t>(i)]; }
  char16_t operator[](int i) const { return m_s[static_cast<size_t>(i)]; }
  void SetAt(int i, char16_t ch) { m_s[static_cast<size_t>(i)] = ch; }
  const char16_t* GetString() const { return m_s.c_str(); }
  operator std::u16string_view() const { return m_s; }            // NOLINT(google-explicit-constructor)
  const std::u16string& str() const { return m_s; }
  std::u16string& str() { return m_s; }

  CString& operator+=(const CString& o) { m_s += o.m_s; return *this; }
  CString& operator+=(const char16_t* o) { m_s += o; return *this; }
  CString& operator+=(char16_t ch) { m_s += ch; return *this; }
  friend CString operator+(CString a, const CString& b) { a.m_s += b.m_s; return a; }
  friend CString operator+(CString a, const char16_t* b) { a.m_s += b; return a; }
  friend CString operator+(const char16_t* a, const CString& b) { return CString(std::u16string(a) + b.m_s); }
  friend CString operator+(CString a, char16_t b) { a.m_s += b; return a; }
  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const char16_t* b) { return a.m_s == b; }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

  int Compare(const CString& o) const { return m_s.compare(o.m_s); }
  int CompareNoCase(const CString& o) const;
  int Find(char16_t ch, int start = 0) const;
  int Find(const CString& sub, int start = 0) const;
  int ReverseFind(char16_t ch) const;
  CString Left(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int n) const;
  CString Right(int n) const;
  // Removes every occurrence of ch; returns how many were removed.
  int Remove(char16_t ch);
  int Replace(const CString& from, const CString& to);
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& MakeUpper();
  CString& MakeLower();
  void Truncate(int n) { if (n >= 0 && static_cast<size_t>(n) < m_s.size()) m_s.resize(static_cast<size_t>(n)); }

  // printf-style formatting; the format and any %s arguments are UTF-8.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::u16string m_s;
};

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};

// True for the characters CString::Trim removes.
bool IsTrimSpace(char16_t ch);
