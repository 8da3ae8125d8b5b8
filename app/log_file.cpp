// Writing the log rows in the log file's format.
#include "app/log_file.h"

#include "app/app_texts.h"

std::string Utf16LeBytes(const CString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.GetLength()) * 2);
  for (char16_t unit : text.str()) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

void WriteLogRows(CFile& file, int count, const std::function<CString(int row)>& rowText) {
  CString buffer = CString(kLogFileHeader) + u"\r\n\r\n";
  for (int row = 0; row < count; ++row) {
    buffer += rowText(row);
    buffer += u"\r\n";
    std::string bytes = Utf16LeBytes(buffer);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    buffer.Empty();
  }
}
