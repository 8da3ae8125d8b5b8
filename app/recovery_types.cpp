// Decimal reading of rendered values.
#include "app/recovery_types.h"

int DecimalValue(const CString& text) {
  const std::u16string& s = text.str();
  size_t i = 0;
  while (i < s.size() && IsTrimSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  uint64_t value = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = value * 10 + static_cast<uint64_t>(s[i] - u'0');
  if (negative) value = ~value + 1;
  return static_cast<int>(static_cast<uint32_t>(value));
}
