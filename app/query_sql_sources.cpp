// The sources of a rebuilt query: its tables, the joins between them and the database they are read from.
// Joins nest as the query's joins connect the tables: each join takes the two groups of sources that hold its
// two sides, so that its ON condition names only tables joined before it, and keeps the sides' order so that a
// LEFT or RIGHT join keeps its meaning. Tables in no join come first, separated by commas.
#include <algorithm>

#include "app/query_sql.h"
#include "app/query_sql_names.h"
#include "app/query_sql_parts.h"

using namespace querysql;

namespace {

// Joins beyond this many (far more than a query can hold) are not read: the nesting depth stays bounded.
constexpr size_t kMaxJoins = 256;

struct Source {
  CString Text;  // as written in the FROM clause
  CString Key;   // how joins name it: its alias, else its name
  CString Name;  // the table name (empty for a subquery)
};

// A table (Table >= 0) or a join of two earlier nodes.
struct Node {
  int Table = -1;
  int Left = -1, Right = -1;
  int Flag = 1;
  std::vector<CString> Conditions;
};

struct JoinRows {
  CString Left, Right;
  int Flag = 1;
  std::vector<CString> Conditions;
};

const char16_t* JoinWord(int flag) {
  switch (flag) {
    case 2: return u"LEFT JOIN";
    case 3: return u"RIGHT JOIN";
    default: return u"INNER JOIN";  // 1, and a damaged kind
  }
}

class SourceGraph {
 public:
  explicit SourceGraph(std::vector<Source> sources) : sources_(std::move(sources)) {
    for (size_t i = 0; i < sources_.size(); ++i) AddLeaf(static_cast<int>(i));
  }

  void Join(const JoinRows& join) {
    if (join.Conditions.empty() || join.Left.IsEmpty() || join.Right.IsEmpty()) return;
    const int a = Find(join.Left), b = Find(join.Right);
    const int ra = owner_[static_cast<size_t>(a)], rb = owner_[static_cast<size_t>(b)];
    if (ra == rb) {
      // Both sides are joined already (a cycle of joins): the condition joins the group's last join.
      Node& root = nodes_[static_cast<size_t>(ra)];
      if (root.Table < 0) root.Conditions.insert(root.Conditions.end(), join.Conditions.begin(), join.Conditions.end());
      return;
    }
    Node n;
    n.Left = ra;
    n.Right = rb;
    n.Flag = join.Flag;
    n.Conditions = join.Conditions;
    nodes_.push_back(std::move(n));
    const int joined = static_cast<int>(nodes_.size()) - 1;
    for (int& o : owner_)
      if (o == ra || o == rb) o = joined;
  }

  // The source list: tables in no join, then each group of joined tables.
  CString Text() const {
    std::vector<CString> alone, joined;
    std::vector<int> written;
    for (size_t t = 0; t < sources_.size(); ++t) {
      const int root = owner_[t];
      if (nodes_[static_cast<size_t>(root)].Table >= 0) {
        alone.push_back(sources_[t].Text);
      } else if (std::find(written.begin(), written.end(), root) == written.end()) {
        written.push_back(root);
        joined.push_back(Render(root, false));
      }
    }
    alone.insert(alone.end(), joined.begin(), joined.end());
    return Joined(alone, u", ");
  }

 private:
  void AddLeaf(int table) {
    Node n;
    n.Table = table;
    nodes_.push_back(std::move(n));
    owner_.push_back(static_cast<int>(nodes_.size()) - 1);
  }

  // The source a join names: by alias or name, exactly, then ignoring ASCII case; a name no table row
  // holds (a row lost to damage) becomes a table of that name.
  int Find(const CString& name) {
    for (size_t i = 0; i < sources_.size(); ++i)
      if (sources_[i].Key == name) return static_cast<int>(i);
    for (size_t i = 0; i < sources_.size(); ++i)
      if (sources_[i].Key.CompareNoCase(name) == 0) return static_cast<int>(i);
    for (size_t i = 0; i < sources_.size(); ++i)
      if (sources_[i].Name.CompareNoCase(name) == 0) return static_cast<int>(i);
    sources_.push_back(Source{QuotedSqlName(name), name, name});
    AddLeaf(static_cast<int>(sources_.size()) - 1);
    return static_cast<int>(sources_.size()) - 1;
  }

  CString Render(int index, bool nested) const {
    const Node& n = nodes_[static_cast<size_t>(index)];
    if (n.Table >= 0) return sources_[static_cast<size_t>(n.Table)].Text;
    CString text = Render(n.Left, true) + u" " + JoinWord(n.Flag) + u" " + Render(n.Right, true) + u" ON " +
                   AllOf(n.Conditions);
    return nested ? u"(" + text + u")" : text;
  }

  std::vector<Source> sources_;
  std::vector<Node> nodes_;
  std::vector<int> owner_;  // per source: the node of the group it is in
};

}  // namespace

// The IN part naming another database: its path in quotes and its connection type in brackets.
CString querysql::InDatabase(const CString& path, const CString& type) {
  if (path.IsEmpty() && type.IsEmpty()) return CString();
  CString quotedPath = path;
  quotedPath.Replace(u"'", u"''");
  CString text = u" IN '" + quotedPath + u"'";
  if (!type.IsEmpty()) {
    CString t = type;
    t.Remove(u']');
    text += u" [" + t + u"]";
  }
  return text;
}


CString CQuerySqlBuilder::BuildFromClause(int queryType) {
  if (queryType == kUnion) return CString();
  std::vector<Source> sources;
  for (const QueryRow& r : Group(kAttrTable)) {
    const CString name = Clean(r.Name1), alias = Clean(r.Name2), expression = Clean(r.Expression);
    const CString as = alias.IsEmpty() ? CString() : u" AS " + QuotedSqlName(alias);
    if (!name.IsEmpty())
      sources.push_back(Source{QuotedSqlName(name) + as, alias.IsEmpty() ? name : alias, name});
    else if (!expression.IsEmpty())
      sources.push_back(Source{u"(" + expression + u")" + as, alias, CString()});
  }

  // A join's conditions: every row that joins the same two names.
  std::vector<JoinRows> joins;
  for (const QueryRow& r : Group(kAttrJoin)) {
    const CString left = Clean(r.Name1), right = Clean(r.Name2), condition = Clean(r.Expression);
    auto same = std::find_if(joins.begin(), joins.end(),
                             [&](const JoinRows& j) { return j.Left == left && j.Right == right; });
    if (same == joins.end()) {
      if (joins.size() == kMaxJoins) continue;
      joins.push_back(JoinRows{left, right, r.Flag, {}});
      same = joins.end() - 1;
    }
    if (!condition.IsEmpty()) same->Conditions.push_back(condition);
  }

  SourceGraph graph(std::move(sources));
  for (const JoinRows& j : joins) graph.Join(j);
  const CString list = graph.Text();
  if (list.IsEmpty()) return CString();

  CString remote;
  const std::vector<QueryRow> databases = Group(kAttrRemoteDb);
  if (!databases.empty()) remote = InDatabase(Clean(databases.front().Name1), Clean(databases.front().Expression));
  return (queryType == kUpdate ? CString() : CString(u"FROM ")) + list + remote;
}
