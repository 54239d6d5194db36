// Tests of the entry editing model: keys in, text, cursor and value out.
#include "entry_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_keys.h"

namespace qv {
namespace {

// Codes come from plain char, so a byte above 0x7F turns negative where char is signed. The
// upper-case row with 0xE9 and 0xA0 therefore lists its keys as int literals.
std::vector<int> typed(std::string_view s) { return {s.begin(), s.end()}; }

// Joins typed text and cursor keys into one key list. Taking the left list by value lets the sum
// be built in that copy, with the caller's lists untouched.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Feeds the keys in order and returns the outcome of the last one; earlier outcomes are dropped,
// and an empty list gives Edited. The insert mode is a copy, so an Ins key among the codes toggles
// it for the rest of this call and the caller does not see the change.
EntryOutcome play(EntryEditor& e, const std::vector<int>& codes, bool insert = false) {
  EntryOutcome last = EntryOutcome::Edited;
  for (int c : codes) last = e.key(c, insert);
  return last;
}

// With an empty picture the form follows from the value's type: 12.5 with width 8 and 2 decimals
// fills eight columns, and an empty date still shows its slashes.
TEST(EntryEditorTest, DefaultFormsAndWidths) {
  struct Case {
    Value v;
    std::string shown;
  } cases[] = {
      {Value::character("abc  "), "abc  "}, {Value::number(12.5, 8, 2), "   12.50"},
      {Value::number(-7, 5, 0), "   -7"},   {Value::date(Date::from_ymd(2024, 3, 9)), "03/09/24"},
      {Value::date(Date{}), "  /  /  "},    {Value::logical(true), "T"},
      {Value::logical(false), "F"},
  };
  for (const auto& c : cases) {
    EntryEditor e(c.v, "");
    EXPECT_EQ(e.display(), c.shown);
    EXPECT_EQ(e.display_width(), static_cast<int>(c.shown.size()));
    // The cursor starts in the first column even when a number is padded on the left, which is why
    // newly typed digits begin at the left edge.
    EXPECT_EQ(e.cursor_column(), 0);
    // Nothing typed: the value comes back exactly as given.
    EXPECT_EQ(e.value(), c.v);
  }
}

// One row: start from the initial value and picture, play the keys in the given insert mode, then
// compare display() and cursor_column(). No row's picture scrolls, so the cursor column equals the
// buffer position.
struct EditCase {
  const char* name;
  Value initial;
  const char* picture;
  std::vector<int> keys;
  bool insert;
  std::string shown;
  int cursor;
};

TEST(EntryEditorTest, EditingKeys) {
  // Six letters fill the whole field, leaving no trailing blank to push out. An insert is thus
  // refused here, while "abc   " has three blanks and takes both X and Y.
  const Value abc = Value::character("abcdef");
  const EditCase cases[] = {
      {"overwrite", abc, "", typed("XY"), false, "XYcdef", 2},
      {"insert pushes right", Value::character("abc   "), "", typed("XY"), true, "XYabc ", 2},
      {"insert refused when full", abc, "", typed("X"), true, "abcdef", 0},
      {"right then type", abc, "", std::vector<int>{K_RIGHT, K_RIGHT} + typed("Z"), false, "abZdef",
       3},
      {"end goes after last char", Value::character("ab    "), "", {K_END}, false, "ab    ", 2},
      {"home", abc, "", {K_END, K_LEFT, K_HOME}, false, "abcdef", 0},
      {"backspace closes up", abc, "", {K_RIGHT, K_RIGHT, K_BS}, false, "acdef ", 1},
      {"backspace at start does nothing", abc, "", {K_BS}, false, "abcdef", 0},
      {"del closes up", abc, "", {K_RIGHT, K_DEL}, false, "acdef ", 1},
      {"ctrl-y clears to end", abc, "", {K_RIGHT, K_RIGHT, ctl::kCtrlY}, false, "ab    ", 2},
      {"typing past the end is refused", Value::character("abc"), "", typed("wxyz"), false, "wxy",
       2},
      {"backspace after typing the last place", Value::character("abc"), "",
       typed("wxy") + std::vector<int>{K_BS}, false, "wx ", 2},
      {"upper-case function", Value::character("   "), "@!", typed("a1b"), false, "A1B", 2},
      // A table's letters from 80h up (é of 1252, а of 866) are kept, whatever the locale.
      {"upper-case of ASCII only", Value::character("   "), "@!", std::vector<int>{0xE9, 0xA0, 'z'},
       false, "\xE9\xA0Z", 2},
      {"template letters only", Value::character("   "), "AAA", typed("a1b"), false, "ab ", 2},
      {"date takes digits only", Value::date(Date{}), "", typed("12x2524"), false, "12/25/24", 7},
      {"date skips slashes", Value::date(Date{}), "", typed("1"), false, "1 /  /  ", 1},
      {"logical upper-cases", Value::logical(true), "", typed("n"), false, "N", 0},
      {"logical refuses other letters", Value::logical(true), "", typed("x"), false, "T", 0},
      {"logical retyped", Value::logical(true), "", typed("fy"), false, "Y", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryEditor e(c.initial, c.picture);
    // Two edge cases at the last position: after "wxy" a backspace removes the y just typed, not
    // the x before it, and a fourth letter is refused. A logical has one position, yet "fy" ends
    // as Y, because there a second letter replaces the first.
    play(e, c.keys, c.insert);
    EXPECT_EQ(e.display(), c.shown);
    EXPECT_EQ(e.cursor_column(), c.cursor);
  }
}

// Calls key() directly because play() works on a copy of the mode. In "ab  " the inserted X gives
// "Xab "; after the second Ins, Y overwrites the a at position 1.
TEST(EntryEditorTest, InsertKeyTogglesTheSharedMode) {
  EntryEditor e(Value::character("ab  "), "");
  bool insert = false;
  e.key(K_INS, insert);
  EXPECT_TRUE(insert);
  e.key('X', insert);
  EXPECT_EQ(e.display(), "Xab ");
  e.key(K_INS, insert);
  EXPECT_FALSE(insert);
  e.key('Y', insert);
  EXPECT_EQ(e.display(), "XYb ");
}

// For "12.5" in width 8 with 2 decimals, 1 and 2 land in columns 0 and 1, the point shifts them to
// 3 and 4 in front of its fixed place at 5, and the 5 goes to 6. The picture 99999.99 needs no
// typed point: after five digits the cursor steps over it.
TEST(EntryEditorTest, NumbersAreTypedAsNumbers) {
  struct Case {
    const char* name;
    Value initial;
    const char* picture;
    std::vector<int> keys;
    std::string shown_while_typing;
    double value;
  } cases[] = {
      {"first digit clears", Value::number(1, 10, 0), "999999", typed("120"), "120   ", 120},
      {"point moves digits before it", Value::number(0, 8, 2), "", typed("12.5"), "   12.5 ", 12.5},
      {"point first", Value::number(3.25, 8, 2), "", typed(".75"), "     .75", 0.75},
      {"minus at the start", Value::number(5, 5, 0), "", typed("-42"), "-42  ", -42},
      {"minus after a digit refused", Value::number(5, 5, 0), "", typed("4-2"), "42   ", 42},
      {"seek picture", Value::number(0, 10, 0), "9999999999.99999", typed("123.456"),
       "       123.456  ", 123.456},
      {"moving first keeps the digits", Value::number(15, 5, 0), "",
       std::vector<int>{K_RIGHT, K_RIGHT, K_RIGHT} + typed("7"), "   75", 75},
      {"decimals typed over", Value::number(12.5, 8, 2), "",
       std::vector<int>{K_END, K_LEFT} + typed("9"), "   12.90", 12.9},
      {"all cleared is zero", Value::number(77, 6, 0), "", {ctl::kCtrlY}, "      ", 0},
      // The add-records form's pictures: never more digits than the field stores.
      {"field picture with decimals", Value::number(0, 8, 2), "99999.99", typed("1234567"),
       "12345.67", 12345.67},
      {"field picture without decimals", Value::number(0, 5, 0), "99999", typed("123456"), "12345",
       12345},
      {"count picture", Value::number(0, 7, 0), "9999999", typed("250"), "250    ", 250},
      // A refused letter is no edit: the first digit after it still replaces the field.
      {"refused letters then a digit", Value::number(13, 4, 0), "", typed("xy7"), "7   ", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryEditor e(c.initial, c.picture);
    play(e, c.keys);
    // The text is compared before any reformat(), so digits are still where typing left them: "120
    // " is left-aligned and reads as 120, its trailing blanks not counting as zeros.
    EXPECT_EQ(e.display(), c.shown_while_typing);
    const auto v = e.value();
    // A fatal check, because the next lines dereference the optional. It ends the whole test, so
    // later rows do not run after a failure here.
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->is_number());
    EXPECT_DOUBLE_EQ(v->number(), c.value);
  }
}

// The first list clears the field with 9, skips a column and types 7, giving "9 7  ". The second
// moves before typing, which keeps the shown 0, giving " 9 70". Joining the digits over the gap
// would store a number the user did not see.
TEST(EntryEditorTest, BlankBetweenDigitsIsNoNumber) {
  const std::vector<int> keys[] = {
      typed("9") + std::vector<int>{K_RIGHT} + typed("7"),
      std::vector<int>{K_RIGHT} + typed("9") + std::vector<int>{K_RIGHT} + typed("7")};
  for (const auto& k : keys) {
    EntryEditor e(Value::number(0, 5, 0), "");
    play(e, k);
    EXPECT_FALSE(e.value().has_value()) << e.display();
  }
  EntryEditor decimals(Value::number(0, 8, 2), "");  // blanks before the point are padding
  // The point moves 97 up against it, leaving "   97.5 ", so a blank after the last typed decimal
  // is accepted too.
  play(decimals, typed("97.5"));
  ASSERT_TRUE(decimals.value().has_value());
  EXPECT_DOUBLE_EQ(decimals.value()->number(), 97.5);
}

// Without a picture the width and decimals come from the initial value. With one they come from
// the template, counting the point: 10 + 1 + 5 gives width 16 with 5 decimals.
TEST(EntryEditorTest, NumberKeepsItsFieldWidthOrTheTemplates) {
  EntryEditor plain(Value::number(1, 8, 2), "");
  play(plain, typed("3"));
  EXPECT_EQ(plain.value()->width(), 8);
  EXPECT_EQ(plain.value()->decimals(), 2);
  // Until this call the typed 3 stands at the left edge; reformat() right-aligns it and fills in
  // the decimals.
  plain.reformat();
  EXPECT_EQ(plain.display(), "    3.00");

  EntryEditor pic(Value::number(0, 10, 0), "9999999999.99999");
  play(pic, typed("2.5"));
  EXPECT_EQ(pic.value()->width(), 16);
  EXPECT_EQ(pic.value()->decimals(), 5);
}

// The comma takes a column but no digit. Of the seven digits typed, six fill the edit positions on
// both sides of it and the seventh is refused, leaving 123456.
TEST(EntryEditorTest, ThousandsCommaShownOnlyAfterADigit) {
  EntryEditor e(Value::number(1234, 7, 0), "999,999");
  EXPECT_EQ(e.display(), "  1,234");
  EntryEditor small(Value::number(12, 7, 0), "999,999");
  EXPECT_EQ(small.display(), "     12");
  play(e, typed("1234567"));
  EXPECT_EQ(e.display(), "123,456");
  EXPECT_DOUBLE_EQ(e.value()->number(), 123456);
}

// Two results must stay distinct: nullopt for text that is no date, which makes the read refuse to
// leave the field, and a present but empty date for a field whose digits are all blank.
TEST(EntryEditorTest, InvalidDateIsNoValueButBlankIsTheEmptyDate) {
  EntryEditor bad(Value::date(Date::from_ymd(2024, 1, 1)), "");
  play(bad, typed("023024"));
  EXPECT_FALSE(bad.value().has_value());

  EntryEditor blank(Value::date(Date::from_ymd(2024, 1, 1)), "");
  play(blank, {ctl::kCtrlY});
  ASSERT_TRUE(blank.value().has_value());
  EXPECT_TRUE(blank.value()->date_value().empty());

  EntryEditor good(Value::date(Date{}), "");
  play(good, typed("022924"));
  EXPECT_EQ(good.value()->date_value(), Date::from_ymd(2024, 2, 29));
}

// The two-digit year is read in the sliding window only when the user types it: a stored date
// of another century keeps its century through an edit of its day or month.
TEST(EntryEditorTest, DateKeepsItsCenturyUnlessTheYearIsTyped) {
  // The expected years are computed from the same window start, so the typed-year rows do not
  // depend on when the test runs. The cursor skips slashes: two Rights from the start reach the
  // day at column 3, four reach the year at column 6.
  const int window = century_window_start();
  struct Case {
    const char* name;
    Date stored;
    std::vector<int> keys;
    Date want;
  } cases[] = {
      {"day of 1924 edited", Date::from_ymd(1924, 5, 3),
       std::vector<int>{K_RIGHT, K_RIGHT} + typed("04"), Date::from_ymd(1924, 5, 4)},
      {"month of 2101 edited", Date::from_ymd(2101, 5, 3), typed("06"), Date::from_ymd(2101, 6, 3)},
      {"year typed", Date::from_ymd(1924, 5, 3),
       std::vector<int>{K_HOME, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT} + typed("30"),
       Date::from_ymd(expand_two_digit_year(30, window), 5, 3)},
      {"empty date typed whole", Date{}, typed("050324"),
       Date::from_ymd(expand_two_digit_year(24, window), 5, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryEditor e(Value::date(c.stored), "");
    play(e, c.keys);
    ASSERT_TRUE(e.value().has_value()) << e.display();
    EXPECT_EQ(e.value()->date_value(), c.want) << e.display();
  }
}

TEST(EntryEditorTest, UnchangedEntryGivesBackTheExactValue) {
  // A year outside the two-digit window and a number with more decimals than shown would
  // both be altered by re-reading their text.
  const Value old_date = Value::date(Date::from_ymd(1901, 5, 6));
  EntryEditor d(old_date, "");
  // Moving the cursor is not an edit, so the text is not read back and 1901 survives.
  play(d, {K_RIGHT, K_RIGHT, K_LEFT, K_HOME});
  EXPECT_EQ(d.value(), old_date);

  const Value precise = Value::number(2.125, 6, 1);
  EntryEditor n(precise, "");
  play(n, {K_END});
  EXPECT_DOUBLE_EQ(n.value()->number(), 2.125);

  // The template covers four of the ten characters. Typing ab changes the first two, and value()
  // joins "ab23" with the hidden "456789".
  const Value long_text = Value::character("0123456789");
  EntryEditor t(long_text, "XXXX");
  play(t, typed("ab"));
  EXPECT_EQ(t.value()->text(), "ab23456789");  // the part beyond the template is kept
}

// The window is a view on the buffer. After 45 characters the cursor is at 45 and in column 39, so
// the first column shown is 45 - 39 = 6.
TEST(EntryEditorTest, ScrollingWindow) {
  const Value blanks = Value::character(std::string(250, ' '));
  EntryEditor e(blanks, "@S40");
  EXPECT_EQ(e.display_width(), 40);
  EXPECT_EQ(e.display(), std::string(40, ' '));
  std::string text;
  for (int i = 0; i < 45; ++i) text += static_cast<char>('a' + i % 26);
  play(e, typed(text));
  // The cursor stands in the last column; the window shows the last 40 typed minus one.
  EXPECT_EQ(e.cursor_column(), 39);
  EXPECT_EQ(e.display(), text.substr(6) + " ");
  play(e, {K_HOME});
  EXPECT_EQ(e.cursor_column(), 0);
  EXPECT_EQ(e.display(), text.substr(0, 40));
  // End goes to the place after the last non-blank character, position 45, and not to the end of
  // the 250-column field.
  play(e, {K_END});
  EXPECT_EQ(e.cursor_column(), 39);
  EXPECT_EQ(e.cursor(), 45);
  // Scrolling changes what is shown, not what is kept: the value has its full length, 45 + 205 =
  // 250.
  EXPECT_EQ(e.value()->text(), text + std::string(205, ' '));

  EntryEditor lower(Value::character(std::string(60, ' ')), "@s30");
  EXPECT_EQ(lower.display_width(), 30);
  EntryEditor narrow(Value::character("short"), "@S30");  // shorter than the window
  EXPECT_EQ(narrow.display_width(), 5);
}

// A new editor per row keeps the cursor on the first position, which is what turns Left into
// PastStart. The code -1 stands for a key the field does not use.
TEST(EntryEditorTest, LeavingKeys) {
  struct Case {
    int key;
    EntryOutcome out;
  } cases[] = {
      {K_ENTER, EntryOutcome::Enter},    {K_ESC, EntryOutcome::Esc},   {K_UP, EntryOutcome::Up},
      {K_DOWN, EntryOutcome::Down},      {K_PGUP, EntryOutcome::PgUp}, {K_PGDN, EntryOutcome::PgDn},
      {K_LEFT, EntryOutcome::PastStart}, {-1, EntryOutcome::NotMine},
  };
  for (const auto& c : cases) {
    EntryEditor e(Value::character("ab"), "");
    bool insert = false;
    EXPECT_EQ(e.key(c.key, insert), c.out) << c.key;
  }
  EntryEditor e(Value::character("ab"), "");
  // Both calls act on the same editor: the first Right moves to the last position, and the second,
  // with nowhere to go, reports PastEnd.
  EXPECT_EQ(play(e, {K_RIGHT}), EntryOutcome::Edited);
  EXPECT_EQ(play(e, {K_RIGHT}), EntryOutcome::PastEnd);
  EntryEditor full(Value::character("ab"), "");
  EXPECT_EQ(play(full, typed("xy")), EntryOutcome::Edited);  // confirm on: stays
  // Filling the last position keeps the user in the field, but a single Right from there still
  // leaves it.
  EXPECT_EQ(play(full, {K_RIGHT}), EntryOutcome::PastEnd);
}

}  // namespace
}  // namespace qv
