// The saved log file: UTF-16LE without byte-order mark, a header line and an empty line, then one line per
// log row, every line ended by CR LF.
#pragma once

#include <functional>
#include <string>

#include "platform/cfile.h"
#include "platform/cstring.h"

// The bytes of text as UTF-16 little-endian.
std::string Utf16LeBytes(const CString& text);
// Writes the log rows [0, count) to file: the header goes out together with the first row, each row in its
// own write; nothing at all when count is 0. Throws CFileException on a write failure.
void WriteLogRows(CFile& file, int count, const std::function<CString(int row)>& rowText);
