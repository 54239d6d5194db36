// Tests of the quoting of file bytes in messages.
#include "escaped_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(EscapedText, EveryByteShowsAndNoneIsLost) {
  using namespace std::string_literals;
  EXPECT_EQ(escaped_bytes("Ab 1~"), "Ab 1~");
  EXPECT_EQ(escaped_bytes("12\0\0"s), "12\\x00\\x00");
  EXPECT_EQ(escaped_bytes("\x1A\x7F\x82\xFF"), "\\x1A\\x7F\\x82\\xFF");
  EXPECT_EQ(escaped_bytes("a\\x00"), "a\\\\x00");  // a backslash typed is not an escape
  EXPECT_EQ(escaped_controls("caf\xC3\xA9\t\0."s), "caf\xC3\xA9\\x09\\x00.");
}

TEST(EscapedText, TerminalTextHoldsNoControl) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool utf8;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1B[2J", true, "\\x1B[2J"},  // clear the screen
      {"\x1B]52;c;aGk=\x07", true, "\\x1B]52;c;aGk=\\x07"},  // set the clipboard
      {"a\r\nb\nc\rd\r", true, "a\r\nb\nc\\x0Dd\\x0D"},  // a CR alone moves back over text
      {"\t\b\x7F\0"s, true, "\\x09\\x08\\x7F\\x00"},
      {"\xC2\x9B"
       "2J \xC2\x80\xC2\x9F \xC2\xA0\xC3\xA9\\x1B",
       true, "\\x9B2J \\x80\\x9F \xC2\xA0\xC3\xA9\\x1B"},  // C1 in UTF-8; letters and '\\' stay
      {"\x9B"
       "2J\x82\xA0\xC2",
       false, "\\x9B2J\\x82\xA0\xC2"},  // C1 bytes of a code page
      {"\xC2", true, "\xC2"},
  };
  for (const Case& c : cases) EXPECT_EQ(inert_for_terminal(c.text, c.utf8), c.shown) << c.text;
}

}  // namespace
}  // namespace qv
