// expr_lexer.cpp: splitting an expression text into tokens.
#include "expr_lexer.h"

#include <charconv>
#include <string>

#include "fault.h"

namespace qv {
namespace {

// Turns an expression text into tokens, one for each call of next. That call skips blanks, looks
// at one character and the one after it, and either returns a name or operator itself or hands
// over to the scanner for numbers, dotted words or strings. The position i_ is the only state kept
// between calls, and it ends up just past the token returned. Token texts are views into the
// source text, which must therefore outlive them. Bad input leaves as a thrown fault, so there is
// no error token.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the first argument is folded, so the second must already be in upper case: a lower-case
// letter there could not match.
bool same_word(std::string_view a, std::string_view upper_b) {
  if (a.size() != upper_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper_b[i]) return false;
  return true;
}

}  // namespace

void syntax_error(int column) {
  throw Fault(FaultKind::Syntax, "Syntax error at " + std::to_string(column));
}

void Lexer::error(std::size_t at) const { syntax_error(static_cast<int>(at) + 1); }

Token Lexer::next() {
  while (i_ < text_.size() &&
         (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\r' || text_[i_] == '\n'))
    ++i_;
  const std::size_t start = i_;
  Token t;
  t.pos = static_cast<int>(start) + 1;
  // The token still has its default kind End, and i_ stays at the end, so further calls give End
  // again with the same column.
  if (i_ >= text_.size()) return t;
  const char c = text_[i_];
  // At the last character n is a zero byte, which matches no second half below, so a final '-'
  // becomes Minus.
  const char n = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
  auto op = [&](Tok kind, std::size_t len) {
    i_ += len;
    t.kind = kind;
    t.text = text_.substr(start, len);
    return t;
  };
  // Tested before the dotted words because both may begin with a point: .5 is a number, .AND. is
  // not.
  if (is_digit(c) || (c == '.' && is_digit(n))) return number(start);
  if (c == '.') return dotted(start);
  if (is_letter(c)) {
    while (i_ < text_.size() && (is_letter(text_[i_]) || is_digit(text_[i_]))) ++i_;
    t.kind = Tok::Name;
    t.text = text_.substr(start, i_ - start);
    return t;
  }
  switch (c) {
    case '\'': return string(start, '\'');
    case '"': return string(start, '"');
    case '[': return string(start, ']');
    case '(': return op(Tok::LParen, 1);
    case ')': return op(Tok::RParen, 1);
    case ',': return op(Tok::Comma, 1);
    case '@': return op(Tok::At, 1);
    case '+': return op(Tok::Plus, 1);
    case '-': return n == '>' ? op(Tok::Arrow, 2) : op(Tok::Minus, 1);
    case '*': return n == '*' ? op(Tok::Power, 2) : op(Tok::Star, 1);
    case '^': return op(Tok::Power, 1);
    case '/': return op(Tok::Slash, 1);
    case '%': return op(Tok::Percent, 1);
    case '$': return op(Tok::Dollar, 1);
    case '#': return op(Tok::NotEqual, 1);
    case '=': return n == '=' ? op(Tok::Exact, 2) : op(Tok::Equal, 1);
    case '!': return n == '=' ? op(Tok::NotEqual, 2) : op(Tok::Not, 1);
    case '<':
      if (n == '=') return op(Tok::LessEq, 2);
      if (n == '>') return op(Tok::NotEqual, 2);
      return op(Tok::Less, 1);
    case '>': return n == '=' ? op(Tok::GreaterEq, 2) : op(Tok::Greater, 1);
    default: break;
  }
  error(start);
}

// Digits, then a point and more digits. A point right after the digits belongs to the
// number unless a letter follows it: in 5.AND.X the point opens the operator.
Token Lexer::number(std::size_t start) {
  while (i_ < text_.size() && is_digit(text_[i_])) ++i_;
  int decimals = 0;
  if (i_ < text_.size() && text_[i_] == '.') {
    const char after = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
    if (!is_letter(after)) {
      ++i_;
      // Counts the digits as written: 12.50 gives 2 decimals, 5. gives 0.
      while (i_ < text_.size() && is_digit(text_[i_])) {
        ++i_;
        ++decimals;
      }
    }
  }
  Token t;
  t.kind = Tok::Number;
  t.pos = static_cast<int>(start) + 1;
  t.text = text_.substr(start, i_ - start);
  t.decimals = decimals;
  const char* first = t.text.data();
  const auto [ptr, ec] = std::from_chars(first, first + t.text.size(), t.number);
  // Tested first, since the general check below would report a well-formed number as a syntax
  // error.
  if (ec == std::errc::result_out_of_range) throw Fault("Numeric overflow");
  if (ec != std::errc() || ptr != first + t.text.size()) error(start);
  return t;
}

// .T. .F. .Y. .N. .AND. .OR. .NOT.
Token Lexer::dotted(std::size_t start) {
  std::size_t j = start + 1;
  while (j < text_.size() && is_letter(text_[j])) ++j;
  // The closing point is required directly after the letters; the fault names the column of the
  // opening one.
  if (j >= text_.size() || text_[j] != '.') error(start);
  const std::string_view word = text_.substr(start + 1, j - start - 1);
  Token t;
  t.pos = static_cast<int>(start) + 1;
  if (same_word(word, "T") || same_word(word, "Y"))
    t.kind = Tok::True;
  else if (same_word(word, "F") || same_word(word, "N"))
    t.kind = Tok::False;
  else if (same_word(word, "AND"))
    t.kind = Tok::And;
  else if (same_word(word, "OR"))
    t.kind = Tok::Or;
  else if (same_word(word, "NOT"))
    t.kind = Tok::Not;
  else
    error(start);
  i_ = j + 1;
  t.text = text_.substr(start, i_ - start);
  return t;
}

Token Lexer::string(std::size_t start, char close) {
  // The first closing character ends the string, as there is no escape; a text holding one kind of
  // quote must be written with another delimiter.
  const std::size_t end = text_.find(close, start + 1);
  if (end == std::string_view::npos) error(start);
  Token t;
  t.kind = Tok::String;
  t.pos = static_cast<int>(start) + 1;
  t.text = text_.substr(start + 1, end - start - 1);
  i_ = end + 1;
  return t;
}

}  // namespace qv
