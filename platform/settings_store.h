// CSettingsStore: the program's per-user settings as an INI file, in place of the registry. The registry
// key and the application name become the path $XDG_CONFIG_HOME/<key>/<application>.ini (default
// ~/.config), the registry section an INI section, the value an INI entry.
#pragma once

#include <string>

#include "platform/cstring.h"

class CSettingsStore {
 public:
  CSettingsStore(const CString& registryKey, const CString& applicationName);

  // The integer stored under section/entry, or def when missing or not a number.
  int GetProfileInt(const CString& section, const CString& entry, int def) const;
  // Stores value, keeping every other line of the file; false when the file cannot be written.
  bool WriteProfileInt(const CString& section, const CString& entry, int value) const;

  const std::string& FilePath() const { return m_path; }
  // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (empty without a home).
  static std::string ConfigHome();

 private:
  std::string m_path;
};
