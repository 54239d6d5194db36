// Tests of the type-ahead buffer, timed waits, key bindings and the headless script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless.h"
#include "keys.h"

namespace qv {
namespace {

TEST(Keyboard, PushedKeysComeFirstInOrderAndCanBePeekedAt) {
  Headless h;
  Console& c = h.console();
  h.keys({'x'});
  c.push_keys({K_DOWN, K_ENTER});
  EXPECT_EQ(c.next_key(), K_DOWN);
  EXPECT_EQ(c.next_key(), K_DOWN);  // looking does not take it
  EXPECT_EQ(c.inkey(0).key, K_DOWN);
  EXPECT_EQ(c.inkey_now(), K_ENTER);
  EXPECT_EQ(c.last_key(), K_ENTER);
  EXPECT_EQ(c.inkey_now(), 0);  // the script is used only by a waiting read
  EXPECT_EQ(c.inkey(0).key, 'x');
  // Without the clear, next_key would give 'a'; 0 means that no key is waiting.
  c.push_text("ab");
  c.clear_type_ahead();
  EXPECT_EQ(c.next_key(), 0);
}

// Alt+1 .. Alt+9, Alt+0 typed are F1 .. F10, bound keys included; other Alt keys stay.
TEST(Keyboard, AltAndADigitIsAFunctionKey) {
  Headless h;
  Console& c = h.console();
  int helped = 0;
  c.bind_key(K_F1, [&](const WaitContext&) { ++helped; });
  // K_ALT('2') is 377 and comes back as K_F(2), -1; K_ALT('x') is 301, outside 376..385, and
  // stays. Alt-1 comes after the four plain waits because only wait_state_key runs the binding; it
  // then waits on, so Enter is what it returns.
  h.keys({K_ALT('2'), K_ALT('9'), K_ALT('0'), K_ALT('x'), K_ALT('1'), K_ENTER});
  for (const int want : {K_F2, K_F9, K_F10, K_ALT('x')}) EXPECT_EQ(c.inkey(0).key, want);
  EXPECT_EQ(c.wait_state_key({}), K_ENTER);
  EXPECT_EQ(helped, 1);
}

TEST(Keyboard, ATimedWaitExpiresOnTheVirtualClock) {
  Headless h;
  Console& c = h.console();
  std::optional<std::int64_t> limit;
  // The pushed 'a' answers the first wait, so the check and the time-out both fall on the second.
  // Waits are given in seconds, limit and clock in milliseconds: 30 becomes 30000.
  h.then([&](const Screen& s) { limit = s.wait_limit_ms(); }).time_out().keys({'k'});
  c.push_keys({'a'});
  EXPECT_EQ(c.inkey(30).key, 'a');
  const KeyWait w = c.inkey(30);
  EXPECT_TRUE(w.timed_out);
  EXPECT_EQ(w.key, 0);
  EXPECT_EQ(limit, 30000);
  EXPECT_EQ(h.clock().now_ms(), 30000);
  EXPECT_EQ(c.last_key(), 'a');  // a time-out takes no key
  const KeyWait k = c.inkey(10);
  EXPECT_FALSE(k.timed_out);
  EXPECT_EQ(k.key, 'k');
  EXPECT_EQ(h.clock().now_ms(), 30000);  // a key in time costs no time
}

TEST(Keyboard, BindingsRunInWaitStatesOnly) {
  Headless h;
  Console& c = h.console();
  std::vector<std::string> calls;
  c.bind_key(K_F1, [&](const WaitContext& w) {
    calls.push_back(w.procedure + ":" + std::to_string(w.line) + ":" + w.variable);
  });
  // The first F1 is used up by the binding and 'a' ends that wait, which leaves the second F1 for
  // the plain wait below.
  h.keys({K_F1, 'a', K_F1});
  EXPECT_EQ(c.wait_state_key({"FILESELECT", 42, "ANS"}), 'a');
  EXPECT_EQ(calls, std::vector<std::string>{"FILESELECT:42:ANS"});
  EXPECT_EQ(c.inkey(20).key, K_F1);  // the plain timed wait ignores the binding
  EXPECT_EQ(calls.size(), 1u);
}

TEST(Keyboard, ABindingIsNotHonouredAgainWhileItRuns) {
  Headless h;
  Console& c = h.console();
  int depth = 0, deepest = 0, seen_inside = 0;
  c.bind_key(K_F1, [&](const WaitContext&) {
    ++depth;
    deepest = std::max(deepest, depth);
    seen_inside = c.wait_state_key({"HELP", 1, ""});  // F1 here ends the inner wait
    EXPECT_EQ(c.last_key(), seen_inside);
    --depth;
  });
  // The outer wait takes the first F1 and runs the binding; the wait inside it gets the second F1
  // as an ordinary key, so depth stays at 1. Esc is left to end the outer wait.
  h.keys({K_F1, K_F1, K_ESC});
  EXPECT_EQ(c.wait_state_key({"MAIN", 1, ""}), K_ESC);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(seen_inside, K_F1);
  c.unbind_key(K_F1);
  h.keys({K_F1});
  EXPECT_EQ(c.wait_state_key({"MAIN", 1, ""}), K_F1);
}

TEST(Headless, ChecksSeeTheScreenAtEachWaitAndTheScriptEnds) {
  Headless h;
  std::vector<std::string> seen;
  // The checks run at the first and third waits, before and after both K_DOWN, so "row 1" is drawn
  // but not recorded.
  h.then([&](const Screen& s) { seen.push_back(s.text(0, 0, 5)); })
      .keys({K_DOWN, K_DOWN})
      .then([&](const Screen& s) { seen.push_back(s.text(0, 0, 5)); });
  int moves = 0;
  // The body loops for ever: run gets out of it at the wait that finds the script used up, and
  // returns false. A body that ends by itself gives true, as the last line shows.
  const bool returned = h.run([&] {
    Console& c = h.console();
    for (;;) {
      c.write(0, 0, "row " + std::to_string(moves));
      if (c.inkey(0).key == K_DOWN) ++moves;
    }
  });
  EXPECT_FALSE(returned);
  EXPECT_TRUE(h.script_done());
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"row 0", "row 2"}));
  EXPECT_TRUE(h.run([] {}));
}

TEST(Headless, ATimeOutStepAtAWaitWithoutALimitIsAScriptError) {
  Headless h;
  h.time_out();
  EXPECT_THROW(h.console().inkey(0), ScriptError);
}

TEST(Headless, CountsBellsAndDumpsTheScreen) {
  Headless h;
  h.console().bell();
  h.console().write(2, 0, "\xC9\xCD\xBB");
  const Screen s = h.screen();
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(s.utf8(2, 0, 3), "╔═╗");
  // A dumped row of 80 blanks takes 81 bytes with its line end, so row 2 starts at byte 162; the
  // three box characters are three UTF-8 bytes each, hence 9.
  EXPECT_EQ(s.dump().substr(2 * 81, 9), "╔═╗");
  EXPECT_EQ(s.find("\xCD\xBB"), (std::pair<int, int>{2, 1}));
  EXPECT_FALSE(s.contains("absent"));
}

}  // namespace
}  // namespace qv
