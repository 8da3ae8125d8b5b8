#include "platform/cstring.h"

#include <gtest/gtest.h>

TEST(CString, Utf8RoundTripIncludingSurrogates) {
  const char* cases[] = {"", "abc", "Stra\xc3\x9f" "e", "\xe2\x82\xac" "uro", "\xf0\x9f\x98\x80", "\xd0\xba"};
  for (const char* c : cases) EXPECT_EQ(CString(c).ToUtf8(), c) << c;
  EXPECT_EQ(CString("\xf0\x9f\x98\x80").GetLength(), 2);
  EXPECT_EQ(CString(L"\U0001F600").ToUtf8(), "\xf0\x9f\x98\x80");
}

TEST(CString, BrokenUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(CString("a\xff" "b").ToUtf8(), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(CString("a\xe2\x82").ToUtf8(), "a\xef\xbf\xbd");
}

TEST(CString, EditingOperations) {
  CString s(u"  [Order Details].Qty!  ");
  s.Trim();
  EXPECT_EQ(s, u"[Order Details].Qty!");
  EXPECT_EQ(s.Remove(u'.'), 1);
  EXPECT_EQ(s.Find(u'Q'), 15);
  EXPECT_EQ(s.ReverseFind(u'!'), s.GetLength() - 1);
  EXPECT_EQ(s.Left(3), u"[Or");
  EXPECT_EQ(s.Mid(1, 5), u"Order");
  EXPECT_EQ(s.Right(4), u"Qty!");
  EXPECT_EQ(s.Mid(100), u"");
  CString r(u"a,b,,c");
  EXPECT_EQ(r.Replace(u",", u""), 3);
  EXPECT_EQ(r, u"abc");
  CString f;
  f.Format("%d|%s|%.2f", -5, "x", 1.5);
  EXPECT_EQ(f, u"-5|x|1.50");
}
