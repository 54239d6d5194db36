// size_request_test.cpp: the grow and restore requests for the sizes users start in.
#include "size_request.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SizeRequest, GrowsAShortTerminalAndGivesItsSizeBackOnlyWhenItGrewAsAsked) {
  const struct {
    TerminalSize start, end;
    std::string grow, restore;
  } cases[] = {
      {{25, 80}, {25, 80}, "", ""},  // already 80 x 25: nothing either way
      {{50, 132}, {50, 132}, "", ""},
      {{24, 80}, {25, 80}, "\x1b[8;25;80t", "\x1b[8;24;80t"},  // grew as asked
      {{24, 80}, {24, 80}, "\x1b[8;25;80t", ""},  // ignored the request
      {{24, 80}, {30, 100}, "\x1b[8;25;80t", ""},  // the user resized it since
      {{24, 120}, {25, 120}, "\x1b[8;25;120t", "\x1b[8;24;120t"},  // wide: columns kept
      {{30, 70}, {30, 80}, "\x1b[8;30;80t", "\x1b[8;30;70t"},  // narrow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start.rows) + "x" + std::to_string(c.start.columns));
    EXPECT_EQ(grow_request(c.start), c.grow);
    EXPECT_EQ(restore_request(c.start, c.end), c.restore);
  }
}

}  // namespace
}  // namespace qv
