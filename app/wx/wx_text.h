// Conversions between the program's CString and wxString.
#pragma once

#include <wx/string.h>

#include "platform/cstring.h"

inline wxString ToWx(const CString& s) { return wxString::FromUTF8(s.ToUtf8()); }
inline CString FromWx(const wxString& s) { return CString::FromUtf8(s.utf8_string()); }
