// CString conversions, searching and formatting.
#include "platform/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    out += u'\uFFFD';
  }
}

std::string VFormat(const char* fmt, va_list ap) {
  char small[256];
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  return std::string(big.data(), static_cast<size_t>(n));
}

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

bool IsTrimSpace(char16_t ch) {
  return ch == u' ' || (ch >= 0x09 && ch <= 0x0D) || ch == 0x85 || ch == 0xA0 || ch == 0x1680 ||
         (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
         ch == 0x3000;
}

CString::CString(const char* utf8) : CString(FromUtf8(utf8 ? std::string_view(utf8) : std::string_view())) {}

CString::CString(const wchar_t* s) {
  if (!s) return;
  for (; *s; ++s) AppendCodePoint(m_s, static_cast<char32_t>(*s));
}

CString CString::FromUtf8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out += u'\uFFFD'; ++i; continue; }
    if (i + static_cast<size_t>(extra) >= in.size()) {
      out += u'\uFFFD';
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { out += u'\uFFFD'; ++i; continue; }
    AppendCodePoint(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return CString(std::move(out));
}

CString CString::FromLatin1(const unsigned char* bytes, size_t n) {
  std::u16string out(n, u'\0');
  for (size_t i = 0; i < n; ++i) out[i] = bytes[i];
  return CString(std::move(out));
}

std::string CString::ToUtf8() const {
  std::string out;
  out.reserve(m_s.size());
  for (size_t i = 0; i < m_s.size(); ++i) {
    char32_t cp = m_s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < m_s.size() && m_s[i + 1] >= 0xDC00 && m_s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (m_s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

int CString::CompareNoCase(const CString& o) const {
  size_t n = std::min(m_s.size(), o.m_s.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = AsciiLower(m_s[i]), b = AsciiLower(o.m_s[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (m_s.size() == o.m_s.size()) return 0;
  return m_s.size() < o.m_s.size() ? -1 : 1;
}

int CString::Find(char16_t ch, int start) const {
  if (start < 0) start = 0;
  size_t p = m_s.find(ch, static_cast<size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const CString& sub, int start) const {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) > m_s.size()) return -1;
  size_t p = m_s.find(sub.m_s, static_cast<size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char16_t ch) const {
  size_t p = m_s.rfind(ch);
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int n) const {
  if (n <= 0) return CString();
  return CString(m_s.substr(0, static_cast<size_t>(n)));
}

CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  if (static_cast<size_t>(first) >= m_s.size()) return CString();
  return CString(m_s.substr(static_cast<size_t>(first)));
}

CString CString::Mid(int first, int n) const {
  if (first < 0) first = 0;
  if (n <= 0 || static_cast<size_t>(first) >= m_s.size()) return CString();
  return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
  if (n <= 0) return CString();
  if (static_cast<size_t>(n) >= m_s.size()) return *this;
  return CString(m_s.substr(m_s.size() - static_cast<size_t>(n)));
}

int CString::Remove(char16_t ch) {
  size_t before = m_s.size();
  std::erase(m_s, ch);
  return static_cast<int>(before - m_s.size());
}

int CString::Replace(const CString& from, const CString& to) {
  if (from.m_s.empty()) return 0;
  int count = 0;
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = m_s.find(from.m_s, pos);
    if (hit == std::u16string::npos) break;
    out.append(m_s, pos, hit - pos);
    out += to.m_s;
    pos = hit + from.m_s.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(m_s, pos, std::u16string::npos);
  m_s.swap(out);
  return count;
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_s.size() && IsTrimSpace(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_s.size();
  while (n > 0 && IsTrimSpace(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::MakeUpper() {
  for (auto& c : m_s) c = AsciiUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (auto& c : m_s) c = AsciiLower(c);
  return *this;
}

void CString::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  *this = FromUtf8(s);
}

void CString::AppendFormat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  *this += FromUtf8(s);
}
