// INI file reading and writing for CSettingsStore.
#include "platform/settings_store.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A registry-style name made safe as one path component.
std::string PathComponent(const CString& name) {
  // Each slash or backslash becomes '_', so a name never adds a folder level: "A/B" gives "A_B".
  // An empty name, "." and ".." get a leading underscore ("_", "_.", "_..") so they never name the
  // current or parent folder.
  std::string s = name.ToUtf8();
  for (char& c : s) {
    if (c == '/' || c == '\\') c = '_';
  }
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return s;
}

// Strips spaces, tabs and carriage returns at both ends; a line of only those gives an empty
// string.
std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // ASCII comparison without regard to case; the cast to unsigned char keeps bytes above 127
    // valid for tolower.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A missing or unreadable file gives no lines, so reads fall back to defaults and writes start a
// new file. A trailing '\r' is dropped so files with CRLF endings parse the same.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Section header name of a line, or false.
bool SectionOf(const std::string& line, std::string* name) {
  std::string t = Trimmed(line);
  // "[ Name ]" gives "Name"; the brackets must be the first and last characters after trimming.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trimmed(t.substr(1, t.size() - 2));
  return true;
}

// Key of an entry line "key=value", or false.
bool EntryOf(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trimmed(line);
  // Lines starting with ';' or '#' are comments. The split is at the first '=', so "a = b=c" gives
  // key "a" and value "b=c".
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trimmed(t.substr(0, eq));
  *value = Trimmed(t.substr(eq + 1));
  return true;
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  // Creates every prefix that ends before a '/', then the whole path; starting at 1 skips the
  // empty prefix of a leading '/'. "/h/.config/K" tries "/h", "/h/.config", then "/h/.config/K". A
  // folder that already exists is not an error.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == '/') {
      std::string part = dir.substr(0, pos);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

}  // namespace

std::string CSettingsStore::ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.config";
  return std::string();
}

CSettingsStore::CSettingsStore(const CString& registryKey, const CString& applicationName) {
  std::string home = ConfigHome();
  // Without a config home m_path stays empty: reads then return the default and writes return
  // false.
  if (!home.empty()) m_path = home + "/" + PathComponent(registryKey) + "/" + PathComponent(applicationName) + ".ini";
}

int CSettingsStore::GetProfileInt(const CString& section, const CString& entry, int def) const {
  if (m_path.empty()) return def;
  std::string wantSection = section.ToUtf8(), wantEntry = entry.ToUtf8();
  bool inSection = false;
  // The file is read again on every call. A section header may appear more than once; each copy is
  // searched, and the first matching entry wins.
  for (const std::string& line : ReadLines(m_path)) {
    std::string name, key, value;
    if (SectionOf(line, &name)) {
      inSection = EqualNoCase(name, wantSection);
    } else if (inSection && EntryOf(line, &key, &value) && EqualNoCase(key, wantEntry)) {
      errno = 0;
      char* end = nullptr;
      long v = std::strtol(value.c_str(), &end, 10);
      // The value must be a whole base-10 number within 32 bits. "", "12abc" or an overflow give
      // def; the range check matters where long is 64 bits.
      if (end == value.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return def;
      return static_cast<int>(v);
    }
  }
  return def;
}

bool CSettingsStore::WriteProfileInt(const CString& section, const CString& entry, int value) const {
  if (m_path.empty()) return false;
  size_t slash = m_path.rfind('/');
  if (!MakeDirs(m_path.substr(0, slash))) return false;
  std::string wantSection = section.ToUtf8(), wantEntry = entry.ToUtf8();
  std::string newLine = wantEntry + "=" + std::to_string(value);

  std::vector<std::string> lines = ReadLines(m_path);
  bool inSection = false, written = false;
  size_t sectionEnd = std::string::npos;  // where a missing entry goes
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::string name, key, v;
    if (SectionOf(lines[i], &name)) {
      // Stops at the first header after the matching section, so a later copy of that section is
      // never changed.
      if (inSection) break;
      inSection = EqualNoCase(name, wantSection);
      // Right after the header, so an entry for an empty section goes directly below it.
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (EntryOf(lines[i], &key, &v) && EqualNoCase(key, wantEntry)) {
        lines[i] = newLine;
        written = true;
      } else if (!Trimmed(lines[i]).empty()) {
        // Moves to just after the section's last non-blank line, so blank lines before the next
        // header stay in front of it.
        sectionEnd = i + 1;
      }
    }
  }
  if (!written) {
    if (sectionEnd == std::string::npos) {
      // Separates a new section from the previous text with one blank line, unless the file
      // already ends in one.
      if (!lines.empty() && !Trimmed(lines.back()).empty()) lines.push_back(std::string());
      lines.push_back("[" + wantSection + "]");
      lines.push_back(newLine);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), newLine);
    }
  }

  // Write beside the file and rename over it, so a crash never leaves half a file.
  std::string temp = m_path + ".tmp" + std::to_string(getpid());
  {
    // The temp name holds the process id, so two processes writing at once never share a temp
    // file.
    std::ofstream out(temp, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    // The stream is checked after flushing; on failure the temp file is removed and the original
    // is left as it was.
    if (!out) {
      unlink(temp.c_str());
      return false;
    }
  }
  if (rename(temp.c_str(), m_path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}
