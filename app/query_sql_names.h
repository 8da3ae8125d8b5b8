// How a rebuilt query writes the names it takes from the query table: a table, alias, target table or target
// column is written bare when the SQL parser reads it as one name, and in brackets otherwise (spaces,
// punctuation, a leading digit, a reserved word). Expressions are not names: they are written as stored.
#pragma once

#include "platform/cstring.h"

// True when name, written bare, would not read back as that one name.
bool SqlNameNeedsQuotes(const CString& name);
// The name as it goes into a statement: bare, in brackets, or (when it holds a bracket, which brackets cannot
// carry) in back quotes. A name already written in brackets stays as it is. Empty stays empty.
CString QuotedSqlName(const CString& name);
// True for a reserved word of the SQL dialect (ASCII case ignored).
bool IsSqlReservedWord(const CString& word);
// The part of an output column expression that names its column when it has no alias: "col" of "T.col",
// "[T].[col]", "[col]" or "col"; empty for any other expression.
CString NaturalColumnName(const CString& expression);
