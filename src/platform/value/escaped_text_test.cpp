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

}  // namespace
}  // namespace qv
