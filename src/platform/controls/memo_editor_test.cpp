// Tests of the memo editing model (keys in, text, cursor and window out) and of its run on
// the headless console.
#include "memo_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "headless.h"
#include "keys.h"

namespace qv {
namespace {

using Lines = std::vector<std::string_view>;

MemoOutcome play(MemoEditor& e, const std::vector<int>& codes) {
  MemoOutcome last = MemoOutcome::Edited;
  for (int c : codes) last = e.key(c);
  return last;
}

void type(MemoEditor& e, std::string_view s) {
  for (char c : s) e.key(static_cast<unsigned char>(c));
}

TEST(MemoTextTest, StoredBreaksBecomeLineBreaksAndBack) {
  struct Case {
    std::string stored, text;
  } cases[] = {
      {"one\r\ntwo", "one\ntwo"},
      {"soft\x8D\nwrapped", "softwrapped"},  // another program's soft break
      {"end\x1A", "end"},
      {"lone\rCR", "lone\rCR"},
      {"\r\n\r\n", "\n\n"},
      {"", ""},
  };
  for (const Case& c : cases) { EXPECT_EQ(memo_text_from_stored(c.stored), c.text) << c.stored; }
  EXPECT_EQ(memo_text_to_stored("one\ntwo\n"), "one\r\ntwo\r\n");
  EXPECT_EQ(memo_text_from_stored(memo_text_to_stored("a\nb c\n\nd")), "a\nb c\n\nd");
}

TEST(MemoEditorTest, LongLinesWrapAfterTheirLastBlankOrAtTheWidth) {
  MemoEditor words("aaa bbb ccc", 5, 8);
  EXPECT_EQ(words.window(), (Lines{"aaa bbb ", "ccc"}));
  MemoEditor solid("abcdefghij", 5, 4);
  EXPECT_EQ(solid.window(), (Lines{"abcd", "efgh", "ij"}));
  MemoEditor exact("abcd\nef", 5, 4);  // a line of exactly the width stays one line
  EXPECT_EQ(exact.window(), (Lines{"abcd", "ef"}));
  MemoEditor empty("", 5, 4);
  EXPECT_EQ(empty.window(), (Lines{""}));
  EXPECT_EQ(empty.cursor_row(), 0);
  EXPECT_EQ(empty.cursor_col(), 0);
}

TEST(MemoEditorTest, TypingEnterAndDeletionEditAtTheCursor) {
  MemoEditor e("", 5, 20);
  type(e, "abc");
  EXPECT_EQ(play(e, {K_LEFT, K_ENTER, K_BS, K_BS, 'X', K_DEL, 'Y'}), MemoOutcome::Edited);
  EXPECT_EQ(e.text(), "aXY");
  EXPECT_EQ(e.cursor(), 3u);
  play(e, {K_ENTER, 'z'});
  EXPECT_EQ(e.text(), "aXY\nz");
  EXPECT_EQ(e.cursor_row(), 1);
  EXPECT_EQ(e.cursor_col(), 1);
  // Neither end deletes past itself; DEL (127), function keys and control codes type
  // nothing; a character above 127 is typed.
  play(e, {K_DEL, K_HOME, K_UP, K_HOME, K_BS, 127, K_F2, 2, 0xE9});
  EXPECT_EQ(e.text(),
            "\xE9"
            "aXY\nz");
}

TEST(MemoEditorTest, VerticalMovesKeepTheColumnOrStopAtALineEnd) {
  MemoEditor e("long line\nab\nanother line", 5, 40);
  play(e, {K_END});
  EXPECT_EQ(e.cursor(), 9u);
  play(e, {K_DOWN});  // "ab" is shorter: its end
  EXPECT_EQ(e.cursor(), 12u);
  play(e, {K_DOWN});
  EXPECT_EQ(e.cursor(), 15u);  // column 2 of the third line
  play(e, {K_DOWN, K_RIGHT, K_RIGHT});
  EXPECT_EQ(e.cursor_row(), 2);
  EXPECT_EQ(e.cursor_col(), 4);
  play(e, {K_UP, K_UP, K_UP});  // Up on the first line stays there
  EXPECT_EQ(e.cursor(), 2u);
  play(e, {K_HOME});
  EXPECT_EQ(e.cursor(), 0u);
  play(e, {K_LEFT});  // nothing before the start
  EXPECT_EQ(e.cursor(), 0u);
  play(e, {K_END, K_RIGHT});  // Right crosses the line break
  EXPECT_EQ(e.cursor_row(), 1);
  EXPECT_EQ(e.cursor_col(), 0);
}

TEST(MemoEditorTest, HomeAndEndWorkOnTheWrappedLine) {
  MemoEditor e("aaa bbb ccc", 5, 8);
  play(e, {K_DOWN});
  EXPECT_EQ(e.cursor(), 8u);
  play(e, {K_END});
  EXPECT_EQ(e.cursor(), 11u);
  play(e, {K_UP, K_END});
  EXPECT_EQ(e.cursor(), 8u);  // the end of "aaa bbb " is the start of the next line
  EXPECT_EQ(e.cursor_row(), 1);
}

TEST(MemoEditorTest, TheWindowFollowsTheCursorAndPagesByItsHeight) {
  std::string text;
  for (char c = 'a'; c <= 'j'; ++c) text += std::string(1, c) + "\n";
  text.pop_back();  // ten lines a..j
  MemoEditor e(text, 3, 10);
  EXPECT_EQ(e.window(), (Lines{"a", "b", "c"}));
  play(e, {K_DOWN, K_DOWN, K_DOWN});
  EXPECT_EQ(e.window(), (Lines{"b", "c", "d"}));
  EXPECT_EQ(e.cursor_row(), 2);
  play(e, {K_PGDN});
  EXPECT_EQ(e.window(), (Lines{"e", "f", "g"}));
  play(e, {K_PGDN, K_PGDN});  // stops at the last line
  EXPECT_EQ(e.window(), (Lines{"h", "i", "j"}));
  EXPECT_EQ(e.cursor_row(), 2);
  play(e, {K_PGUP});
  EXPECT_EQ(e.window(), (Lines{"g", "h", "i"}));
  EXPECT_EQ(e.cursor_row(), 0);
  play(e, {K_PGUP, K_PGUP, K_PGUP});  // stops at the first line
  EXPECT_EQ(e.cursor(), 0u);
  EXPECT_EQ(e.window(), (Lines{"a", "b", "c"}));
  // Deleting the lines above the cursor scrolls the window up with it: the cursor's line
  // becomes the window's top.
  play(e, {K_PGDN, K_PGDN, K_PGDN, K_PGDN});
  for (int i = 0; i < 8; ++i) play(e, {K_HOME, K_BS, K_BS});
  EXPECT_EQ(e.text(), "a\nj");
  EXPECT_EQ(e.cursor_row(), 0);
  EXPECT_EQ(e.window(), (Lines{"j"}));
  play(e, {K_UP});
  EXPECT_EQ(e.window(), (Lines{"a", "j"}));
}

TEST(MemoEditorTest, CtrlWSavesAndEscLeaves) {
  MemoEditor e("x", 5, 10);
  EXPECT_EQ(play(e, {'y', K_CTRL_END}), MemoOutcome::Save);
  EXPECT_EQ(play(e, {K_ESC}), MemoOutcome::Leave);
  EXPECT_EQ(e.text(), "yx");  // neither key edits
}

TEST(MemoEditorRunTest, DrawsTheWindowBeforeEveryKeyAndReturnsTheSavedText) {
  Headless h;
  std::optional<std::string> result;
  h.then([](const Screen& s) {
     EXPECT_EQ(s.text(2, 4, 6), "first ");
     EXPECT_EQ(s.text(3, 4, 6), "line  ");
     EXPECT_EQ(s.text(4, 4, 6), "      ");  // below the window
     EXPECT_EQ(s.cursor_row(), 2);
     EXPECT_EQ(s.cursor_col(), 4);
   })
      .keys({K_DOWN, K_DOWN})
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(2, 4, 6), "line  ");  // scrolled one line, the rest cleared
        EXPECT_EQ(s.text(3, 4, 6), "second");
        EXPECT_EQ(s.cursor_row(), 3);
        EXPECT_EQ(s.cursor_col(), 4);
      })
      .type("!")
      .keys({K_CTRL_END});
  EXPECT_TRUE(h.run([&] {
    result = run_memo_editor(h.console(), {2, 4, 2, 6}, "first line\nsecond", {"T", 0, "M"});
  }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "first line\n!second");
}

TEST(MemoEditorRunTest, EscGivesNoText) {
  Headless h;
  std::optional<std::string> result = "unset";
  h.type("typed").keys({K_ESC});
  EXPECT_TRUE(h.run([&] { result = run_memo_editor(h.console(), {0, 0, 5, 20}, "", {}); }));
  EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace qv
