// terminal_glyph.h: what the terminal is sent for one character of the screen, by the
// character set of the locale it runs under.
//
// A terminal under a UTF-8 locale gets every character as itself. Under any other charset
// (LANG=C's ASCII, ISO-8859-1, ...) the box lines, corners, tees, crosses and block and shade
// characters go out as the terminal's own line-drawing characters (curses' alternate
// character set, which falls back to + - | # where the terminal has none), and every other
// character as itself where the charset holds it, else as a visible stand-in.
//
// | Characters (code page 437)          | Line glyph   | curses     |
// |-------------------------------------|--------------|------------|
// | ─ ═                                 | kHorizontal  | ACS_HLINE  |
// | │ ║                                 | kVertical    | ACS_VLINE  |
// | ┌ ╔ ╒ ╓  / ┐ ╗ ╕ ╖                  | kTopLeft / kTopRight       |
// | └ ╚ ╘ ╙  / ┘ ╝ ╛ ╜                  | kBottomLeft / kBottomRight |
// | ├ ╠ ╞ ╟  / ┤ ╣ ╡ ╢                  | kTeeRight / kTeeLeft (ACS_LTEE / ACS_RTEE) |
// | ┬ ╦ ╤ ╥  / ┴ ╩ ╧ ╨                  | kTeeDown / kTeeUp (ACS_TTEE / ACS_BTEE)    |
// | ┼ ╬ ╪ ╫                             | kCross       | ACS_PLUS   |
// | ░ ▒ ▓                               | kShade       | ACS_CKBOARD|
// | █ ▄ ▌ ▐ ▀                           | kBlock       | ACS_BLOCK  |
//
// Double and mixed lines take the single line of their shape: terminals have no double set.
// Invariants:
//  1. Under UTF-8 the choice is the character itself, never a line glyph.
//  2. Otherwise a character of the table above is its line glyph; any other is itself when
//     the charset holds it (and, for the locale's charset, the locale gives it one column),
//     a blank for the no-break space, else kStandIn. The choice is never a character the
//     charset cannot show, so no cell is drawn as an empty one in its place.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

enum class LineGlyph : std::uint8_t {
  kNone,
  kHorizontal,
  kVertical,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kTeeRight,
  kTeeLeft,
  kTeeDown,
  kTeeUp,
  kCross,
  kShade,
  kBlock,
};

// The character shown for one the charset cannot show.
constexpr char32_t kStandIn = U'?';

struct TerminalGlyph {
  char32_t ch = U' ';  // sent as this character when line is kNone
  LineGlyph line = LineGlyph::kNone;  // else as this line-drawing character
  bool operator==(const TerminalGlyph&) const = default;
};

// The line glyph of a box-drawing, block or shade character; kNone for any other.
LineGlyph line_glyph(char32_t code_point);

// The character set of a terminal, named as nl_langinfo(CODESET) names it ("UTF-8",
// "ANSI_X3.4-1968", "ISO-8859-1").
class TerminalCharset {
 public:
  // check_width: a character counts as held only where wcwidth() in the current locale gives
  // it one column (the locale's own charset; a wide one would push the row out of line).
  explicit TerminalCharset(const std::string& codeset, bool check_width = false);
  // The charset of the current locale (after setlocale(LC_ALL, "")).
  static TerminalCharset of_locale();
  ~TerminalCharset();
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;
  TerminalCharset(TerminalCharset&& other) noexcept;
  TerminalCharset& operator=(TerminalCharset&&) = delete;

  bool utf8() const { return utf8_; }
  bool holds(char32_t code_point) const;
  TerminalGlyph glyph(char32_t code_point) const;

 private:
  bool utf8_ = false;
  bool check_width_ = false;
  void* to_charset_ = nullptr;  // iconv descriptor from UTF-32LE; null: ASCII only
};

}  // namespace qv
