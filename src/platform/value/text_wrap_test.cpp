// text_wrap_test.cpp: lines of a width, broken at blanks, nothing lost.
#include "text_wrap.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WrapText, BreaksAtTheLastBlankThatFitsAndKeepsEveryCharacter) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"exactly 10", 10, {"exactly 10"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},  // the blank at the width ends the line
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},  // a word longer than the line
      {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace qv
