// value_literals.h: a field's stored text as the output formats of quorvel-db dump write it:
// without its padding, dates in ISO form, numbers and logicals as JSON and SQL literals, text
// as JSON strings and SQL string literals, names as SQL identifiers, fields as SQL types.
//
// The text given is the field's bytes converted to UTF-8 (a memo: its text).
//   | Type | trimmed_value drops           | JSON / SQL value                           |
//   |------|-------------------------------|--------------------------------------------|
//   | C    | trailing blanks and NULs      | string                                     |
//   | M    | nothing                       | string                                     |
//   | N    | blanks around                 | number, written as stored (below); null    |
//   |      |                               | when blank or not a number                 |
//   | D    | blanks around                 | "YYYY-MM-DD"; null when blank or no real day |
//   | L    | blanks around                 | true (T t Y y), false (F f N n), else null |
// Invariants:
//  1. number_literal gives text that is both a JSON number and an SQL numeric literal:
//     an optional "-", the integer digits without leading zeros ("0" when none), and the
//     stored fraction digits after a point when there are any ("-.50" gives "-0.50").
//     Anything else (an exponent, "***", two points, a stray character) gives nullopt.
//  2. put_json_string writes a JSON string of any UTF-8 text: the quote, the backslash and
//     every byte below 0x20 and 0x7F escaped (\n \r \t \b \f, else \u00XX); other bytes as
//     they are.
//  3. put_sql_string writes an SQL string expression that sqlite3 and psql read back as the
//     text: quotes doubled, every other character as it is except NUL, which neither can
//     hold in text and is left out. A backslash is an ordinary character in both (psql's
//     standard_conforming_strings, on since PostgreSQL 9.1). A CR is never the last byte
//     of a line of the output, since the sqlite3 shell drops a CR before a line end: text
//     with CR LF is written as two literals joined, 'a<CR>' || '<LF>b'.
//  4. sql_identifier quotes a name in double quotes, a double quote inside doubled, NULs
//     left out; it never gives an empty identifier ("_" for an empty name).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbf_header.h"

namespace qv {

// The value without the field's padding (the table above).
std::string_view trimmed_value(const FieldInfo& field, std::string_view text);

// "YYYY-MM-DD" of a stored date "YYYYMMDD" (blanks around allowed); nullopt when the text
// is not a real day (blank included).
std::optional<std::string> iso_date(std::string_view stored);

// Invariant 1.
std::optional<std::string> number_literal(std::string_view stored);

// true, false, or nullopt for a blank, '?' or any other byte.
std::optional<bool> logical_value(std::string_view stored);

void put_json_string(std::string& out, std::string_view utf8);  // invariant 2
void put_sql_string(std::string& out, std::string_view utf8);  // invariant 3
std::string sql_identifier(std::string_view name);  // invariant 4

// C, M: text; N with decimals: numeric(W,D); N without: integer up to 9 digits, bigint up
// to 18, numeric(W) beyond; D: date; L: boolean; any other type: text.
std::string sql_type(const FieldInfo& field);

}  // namespace qv
