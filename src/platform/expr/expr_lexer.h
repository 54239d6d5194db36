// expr_lexer.h: the tokens of a dBase expression text.
//
// Invariants:
//  1. The lexer never reads outside the text it was given; every token's `pos` is the
//     1-based column of its first character, and End carries the column after the text.
//  2. A character that begins no token faults with "Syntax error at <column>".
//  3. Keywords (.T. .F. .Y. .N. .AND. .OR. .NOT.) are recognised without regard to case.
#pragma once

#include <string_view>

namespace qv {

enum class Tok {
  End,
  Number,
  String,
  Name,
  True,
  False,
  And,
  Or,
  Not,
  LParen,
  RParen,
  Comma,
  Arrow,
  At,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Power,
  Equal,
  Exact,
  NotEqual,
  Less,
  Greater,
  LessEq,
  GreaterEq,
  Dollar,
};

struct Token {
  Tok kind = Tok::End;
  int pos = 1;
  std::string_view text;  // a name as written, a string's contents (without its quotes)
  double number = 0;  // Number: its value
  int decimals = 0;  // Number: the digits written after the point
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}
  Token next();

 private:
  Token number(std::size_t start);
  Token dotted(std::size_t start);
  Token string(std::size_t start, char close);
  [[noreturn]] void error(std::size_t at) const;

  std::string_view text_;
  std::size_t i_ = 0;
};

[[noreturn]] void syntax_error(int column);

}  // namespace qv
