// A reader for the Jet SQL data-definition statements the recovered-database writer runs.
#include "platform/jet_sql.h"

#include <string>

#include "platform/dao.h"

namespace {

struct Token {
  enum Kind { Word, Bracketed, Number, Punct, End };
  Kind kind = End;
  std::u16string_view text;
  size_t position = 0;
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }
bool IsPunct(char16_t c) { return c == u'(' || c == u')' || c == u',' || c == u';'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

class Lexer {
 public:
  explicit Lexer(std::u16string_view sql) : m_sql(sql) {}

  // Splits the text; false for an unclosed bracket or a stray ']' (the tokens before it are kept, then End).
  bool Run(std::vector<Token>& out) {
    size_t i = 0;
    while (true) {
      while (i < m_sql.size() && IsSpace(m_sql[i])) ++i;
      Token t;
      t.position = i;
      if (i >= m_sql.size()) {
        out.push_back(t);
        return true;
      }
      const char16_t c = m_sql[i];
      if (c == u'[') {
        const size_t close = m_sql.find(u']', i + 1);
        if (close == std::u16string_view::npos) {
          out.push_back(Token());
          return false;
        }
        t.kind = Token::Bracketed;
        t.text = m_sql.substr(i + 1, close - i - 1);
        i = close + 1;
      } else if (IsPunct(c)) {
        t.kind = Token::Punct;
        t.text = m_sql.substr(i, 1);
        ++i;
      } else {
        const size_t start = i;
        while (i < m_sql.size() && !IsSpace(m_sql[i]) && !IsPunct(m_sql[i]) && m_sql[i] != u'[' && m_sql[i] != u']')
          ++i;
        if (i == start) {  // a stray ']'
          out.push_back(Token());
          return false;
        }
        t.text = m_sql.substr(start, i - start);
        bool digits = true;
        for (char16_t d : t.text) digits = digits && IsDigit(d);
        t.kind = digits ? Token::Number : Token::Word;
      }
      out.push_back(t);
    }
  }

 private:
  std::u16string_view m_sql;
};

// Walks the tokens of one statement; every failure throws the statement kind's syntax error.
class Parser {
 public:
  Parser(std::vector<Token> tokens, long error) : m_tokens(std::move(tokens)), m_error(error) {}

  void SetError(long error) { m_error = error; }
  [[noreturn]] void Fail(long error = 0) const {
    const long code = error ? error : m_error;
    const char* what = "Syntax error in the statement.";
    switch (code) {
      case kDaoErrCreateTableSyntax: what = "Syntax error in CREATE TABLE statement."; break;
      case kDaoErrFieldSyntax: what = "Syntax error in field definition."; break;
      case kDaoErrCreateIndexSyntax: what = "Syntax error in CREATE INDEX statement."; break;
      case kDaoErrAlterTableSyntax: what = "Syntax error in ALTER TABLE statement."; break;
      case kDaoErrDropSyntax: what = "Syntax error in DROP TABLE or DROP INDEX."; break;
      default: break;
    }
    throw CDaoException(code, CString(what));
  }

  const Token& Peek() const { return m_tokens[m_pos]; }
  const Token& Next() {
    const Token& t = m_tokens[m_pos];
    if (t.kind != Token::End) ++m_pos;
    return t;
  }

  bool IsKeyword(const Token& t, const char* word) const {
    if (t.kind != Token::Word) return false;
    size_t n = 0;
    for (; word[n]; ++n)
      if (n >= t.text.size() || AsciiUpper(t.text[n]) != static_cast<char16_t>(word[n])) return false;
    return n == t.text.size();
  }
  bool AcceptKeyword(const char* word) {
    if (!IsKeyword(Peek(), word)) return false;
    Next();
    return true;
  }
  void ExpectKeyword(const char* word, long error = 0) {
    if (!AcceptKeyword(word)) Fail(error);
  }
  bool AcceptPunct(char16_t c) {
    if (Peek().kind != Token::Punct || Peek().text[0] != c) return false;
    Next();
    return true;
  }
  void ExpectPunct(char16_t c, long error = 0) {
    if (!AcceptPunct(c)) Fail(error);
  }

  // A bare or bracketed name; never empty.
  CString Name(long error = 0) {
    const Token& t = Next();
    if ((t.kind != Token::Word && t.kind != Token::Bracketed && t.kind != Token::Number) || t.text.empty())
      Fail(error);
    return CString(t.text);
  }

  int Integer(long error) {
    const Token& t = Next();
    if (t.kind != Token::Number || t.text.size() > 9) Fail(error);
    int v = 0;
    for (char16_t d : t.text) v = v * 10 + (d - u'0');
    return v;
  }

  // The end: an optional ';' and nothing after it.
  void End() {
    AcceptPunct(u';');
    if (Peek().kind != Token::End) Fail();
  }

  // "(" name [ASC|DESC] {, name [ASC|DESC]} ")"
  std::vector<JetKeyColumn> KeyList(bool allowOrder) {
    std::vector<JetKeyColumn> keys;
    ExpectPunct(u'(');
    do {
      JetKeyColumn k;
      k.name = Name();
      if (allowOrder) {
        if (AcceptKeyword("DESC")) k.descending = true;
        else AcceptKeyword("ASC");
      }
      keys.push_back(std::move(k));
    } while (AcceptPunct(u','));
    ExpectPunct(u')');
    return keys;
  }

 private:
  std::vector<Token> m_tokens;
  size_t m_pos = 0;
  long m_error;
};

JetColumnDef ColumnDef(Parser& p) {
  JetColumnDef c;
  c.name = p.Name(kDaoErrCreateTableSyntax);
  const Token& word = p.Next();
  if (word.kind != Token::Word) p.Fail(kDaoErrFieldSyntax);
  c.typeWord = CString(word.text);
  std::string ascii;
  for (char16_t ch : word.text) ascii += ch < 0x80 ? static_cast<char>(ch) : '?';
  if (!JetTypeFromWord(ascii, c.type.type)) p.Fail(kDaoErrFieldSyntax);
  c.type.size = JetDefaultSize(c.type.type);
  if (p.AcceptPunct(u'(')) {
    if (JetTypeTakesSize(c.type.type)) {
      c.type.size = p.Integer(kDaoErrFieldSyntax);
      if (c.type.size <= 0) p.Fail(kDaoErrFieldSyntax);
    } else if (JetTypeTakesPrecision(c.type.type)) {
      c.type.precision = p.Integer(kDaoErrFieldSyntax);
      c.type.scale = p.AcceptPunct(u',') ? p.Integer(kDaoErrFieldSyntax) : 0;
      if (c.type.precision < 1 || c.type.precision > 28 || c.type.scale > c.type.precision)
        p.Fail(kDaoErrFieldSyntax);
    } else {
      p.Fail(kDaoErrFieldSyntax);
    }
    p.ExpectPunct(u')', kDaoErrFieldSyntax);
  }
  if (p.AcceptKeyword("NOT")) {
    p.ExpectKeyword("NULL", kDaoErrFieldSyntax);
    c.notNull = true;
  }
  return c;
}

JetStatement CreateTable(Parser& p) {
  p.SetError(kDaoErrCreateTableSyntax);
  JetStatement s;
  s.kind = JetStatement::CreateTable;
  s.table = p.Name();
  p.ExpectPunct(u'(');
  do {
    s.columns.push_back(ColumnDef(p));
  } while (p.AcceptPunct(u','));
  p.ExpectPunct(u')');
  p.End();
  return s;
}

JetStatement CreateIndex(Parser& p, bool unique) {
  p.SetError(kDaoErrCreateIndexSyntax);
  JetStatement s;
  s.kind = JetStatement::CreateIndex;
  s.unique = unique;
  p.ExpectKeyword("INDEX");
  s.name = p.Name();
  p.ExpectKeyword("ON");
  s.table = p.Name();
  s.keys = p.KeyList(true);
  if (p.AcceptKeyword("WITH")) {
    do {
      if (p.AcceptKeyword("PRIMARY")) {
        s.primary = true;
      } else if (p.AcceptKeyword("DISALLOW")) {
        p.ExpectKeyword("NULL");
        s.disallowNull = true;
      } else if (p.AcceptKeyword("IGNORE")) {
        p.ExpectKeyword("NULL");
        s.ignoreNull = true;
      } else {
        p.Fail();
      }
    } while (p.Peek().kind == Token::Word);
  }
  p.End();
  return s;
}

JetStatement AlterTable(Parser& p) {
  p.SetError(kDaoErrAlterTableSyntax);
  JetStatement s;
  s.kind = JetStatement::AddPrimaryKey;
  p.ExpectKeyword("TABLE");
  s.table = p.Name();
  p.ExpectKeyword("ADD");
  if (p.AcceptKeyword("CONSTRAINT")) s.name = p.Name();
  p.ExpectKeyword("PRIMARY");
  p.ExpectKeyword("KEY");
  s.keys = p.KeyList(false);
  p.End();
  return s;
}

JetStatement Drop(Parser& p) {
  p.SetError(kDaoErrDropSyntax);
  JetStatement s;
  if (p.AcceptKeyword("TABLE")) {
    s.kind = JetStatement::DropTable;
    s.table = p.Name();
  } else {
    p.ExpectKeyword("INDEX");
    s.kind = JetStatement::DropIndex;
    s.name = p.Name();
    p.ExpectKeyword("ON");
    s.table = p.Name();
  }
  p.End();
  return s;
}

}  // namespace

JetStatement ParseJetStatement(std::u16string_view sql) {
  std::vector<Token> tokens;
  Lexer lexer(sql);
  const bool lexed = lexer.Run(tokens);
  Parser p(std::move(tokens), kDaoErrSyntax);
  if (p.AcceptKeyword("CREATE")) {
    if (p.AcceptKeyword("TABLE")) {
      if (!lexed) p.Fail(kDaoErrCreateTableSyntax);
      return CreateTable(p);
    }
    const bool unique = p.AcceptKeyword("UNIQUE");
    if (!lexed) p.Fail(kDaoErrCreateIndexSyntax);
    return CreateIndex(p, unique);
  }
  if (p.AcceptKeyword("ALTER")) {
    if (!lexed) p.Fail(kDaoErrAlterTableSyntax);
    return AlterTable(p);
  }
  if (p.AcceptKeyword("DROP")) {
    if (!lexed) p.Fail(kDaoErrDropSyntax);
    return Drop(p);
  }
  p.Fail(kDaoErrSyntax);
}

bool ParseSelectAllFrom(std::u16string_view sql, CString& table) {
  std::vector<Token> tokens;
  if (!Lexer(sql).Run(tokens)) return false;
  Parser p(std::move(tokens), kDaoErrSyntax);
  if (!p.AcceptKeyword("SELECT") || p.Peek().kind != Token::Word || p.Peek().text != u"*") return false;
  p.Next();
  if (!p.AcceptKeyword("FROM")) return false;
  const Token& name = p.Next();
  if ((name.kind != Token::Word && name.kind != Token::Bracketed && name.kind != Token::Number) || name.text.empty())
    return false;
  table = CString(name.text);
  p.AcceptPunct(u';');
  return p.Peek().kind == Token::End;
}
