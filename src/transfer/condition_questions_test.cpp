// condition_questions_test.cpp: the shared questions on the headless console over a small
// table: the checks of a condition, its refusal box, Esc as a cancel, the count and the scope
// menu, and the two file-name rules.
#include "condition_questions.h"

#include <gtest/gtest.h>

#include "controls.h"
#include "dbf_table.h"
#include "headless.h"
#include "keys.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Runs the shared questions of the transfer commands against a one-record table on a headless
// console. A test queues its keys and screen checks on h_ first, then calls the question inside
// h_.run, which plays the queue in order while the question waits. What the question returns is
// kept in a local and compared after the run. All the tests on this fixture share its table, open
// in the selected work area, so conditions are compiled against NAME and QTY and evaluated on that
// record.
class QuestionsTest : public ::testing::Test {
 protected:
  QuestionsTest() {
    const std::string path = dir_.file("A.DBF");
    DbfTable::create(path, {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}});
    {
      // Filled through a handle of its own and closed before areas.use opens the same file. The
      // record, SMITH with QTY 7, is what the accepted condition must hold on.
      auto t = DbfTable::open(path, OpenMode::Exclusive);
      t->append_blank();
      t->replace(0, Value::character("SMITH"));
      t->replace(1, Value::number(7, 5, 0));
      t->close();
    }
    S().FRAME = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
    // The eight characters run clockwise from the top left corner. The tests find the refusal box
    // by them: \xDA opens its top row, \xBF ends it, \xB3 is a side and \xC0 the bottom left
    // corner.
    S().SINGLEBOX = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
    S().YELLOWBLAC = "gr++/n,w+/r+";
    S().YELLOWRED = "gr++/r+,r+/gr++";
    p_.areas.use(path);
    p_.colour(S().YELLOWBLAC);
  }
  // dir_ is declared last and so destroyed first, before p_; the table has to be closed here,
  // while its directory object still exists.
  ~QuestionsTest() override { p_.areas.close_all(); }
  SessionState& S() { return p_.S; }

  // The order of these members matters: c_ is built on the console of h_, and p_ on c_.
  Headless h_;
  Controls c_{h_.console()};
  Program p_{c_};
  test::TempDir dir_;
};

// Single and double quotes go into one total that must be even, and there must be as many ( as ).
// NAME = "O'BRIEN" has three marks and is refused, the last text has six and passes; )NAME( passes
// with one of each parenthesis.
TEST(Numquote, CountsBothQuotesTogetherAndParenthesesWithoutOrder) {
  const std::pair<const char*, bool> cases[] = {
      {"NAME = 'SMITH'", true},
      {"NAME = 'SMITH", false},
      {")NAME(", true},
      {"NAME = \"O'BRIEN\"", false},
      {"UPPER(NAME = 'A'", false},
      {"", true},
      {"NAME = \"O'BRIEN\" .OR. NAME = \"D'ARC\"", true},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(NUMQUOTE(text), ok) << text;
}

TEST_F(QuestionsTest, EveryRefusedConditionShowsTheBoxAndAsksAgain) {
  std::optional<Condition> got;
  // Each text fails in another way: an unpaired quote, a missing operand, a number as the result,
  // an unknown name, and blanks alone.
  const char* refused[] = {"NAME = 'SMITH", "NAME = ", "QTY + 1", "NOSUCH > 1", "   "};
  h_.then([](const Screen& s) {
    EXPECT_EQ(s.text(14, 32, 16), "Enter condition:");
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 15);
    EXPECT_EQ(s.cursor_col(), 20);
  });
  for (const char* text : refused) {
    // text is captured by value because the check runs inside h_.run, after this loop has ended.
    h_.type(text).keys({K_ENTER}).then([text](const Screen& s) {
      SCOPED_TRACE(text);
      EXPECT_EQ(s.text(11, 34, 15), " Invalid entry ");
      EXPECT_EQ(s.text(12, 34, 11), " Try again.");
      EXPECT_EQ(s.text(13, 34, 9), " <RETURN>");
      const std::size_t corner = s.row(10).find('\xDA');  // widened for the reason
      // The message starts at column 34, so the frame must begin at 33 or further left. A corner
      // that was not found gives npos, which fails this check too.
      EXPECT_LE(corner, 33u);
      EXPECT_EQ(s.wait_limit_ms(), 15000);
    });
    // The box is left without a key, by letting its wait run out; the same call of ask_condition
    // then asks again.
    h_.time_out().then([](const Screen& s) {
      EXPECT_FALSE(s.contains("Invalid entry"));
      EXPECT_EQ(s.text(15, 20, 10), "          ");  // the field is blank again
      EXPECT_EQ(s.text(14, 32, 16), "Enter condition:");
    });
  }
  h_.type("QTY > 5 .AND. NAME = 'SMITH'").keys({K_ENTER});
  EXPECT_TRUE(h_.run([&] { got = ask_condition(p_, "Enter condition:"); }));
  ASSERT_TRUE(got);
  // The answer comes back at the full 254 characters of the field, so only the first 28, the
  // length of the typed condition, are compared.
  EXPECT_EQ(got->text.size(), 254u);
  EXPECT_EQ(got->text.substr(0, 28), "QTY > 5 .AND. NAME = 'SMITH'");
  EXPECT_TRUE(got->holds());
  EXPECT_FALSE(h_.screen().cursor_visible());
  // One bell for each of the five refusals and none for the accepted condition.
  EXPECT_EQ(h_.screen().bells(), 5);
}

// The refusal box says why, on a line of its own inside its frame, in words that say what
// to write instead.
TEST_F(QuestionsTest, TheRefusalBoxGivesTheReason) {
  const std::pair<const char*, std::string> cases[] = {
      {"SMITH", "SMITH: no field or variable of this name; text goes in quotes: NAME = 'SMITH'"},
      {"NAME = 'SMITH", "quotes or parentheses do not pair up"},
      {"QTY + 1", "the condition gives a number, not true or false"},
      {"NAME = 1", "Type mismatch: compare text with text, numbers with numbers, dates with dates"},
      {"NOSUCH() > 1", "NOSUCH(): no function of this name"},
      {"   ", "the condition is empty"},
  };
  for (const auto& [typed, reason] : cases) {
    // The reference stays good until the check runs: it is bound to an element of cases, which
    // outlives h_.run.
    h_.type(typed).keys({K_ENTER}).then([&reason = reason](const Screen& s) {
      SCOPED_TRACE(reason);
      EXPECT_EQ(s.text(11, 34, 15), " Invalid entry ");
      // The reason's lines from row 14, each inside the frame, joined again the reason.
      const int left = static_cast<int>(s.row(10).find('\xDA'));
      const int right = static_cast<int>(s.row(10).rfind('\xBF'));
      std::string shown;
      int row = 14;
      // Walks down the left side of the frame for as many lines as the reason was wrapped into;
      // the first row without a side character must be the bottom corner.
      for (; s.ch(row, left) == 0xB3; ++row) {
        EXPECT_EQ(s.ch(row, right), 0xB3);
        // Leaves out the frame and one column inside it on either side: with left 10 and right 30
        // it reads 17 characters, columns 12 to 28.
        std::string line = s.text(row, left + 2, right - left - 3);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        shown += (shown.empty() ? "" : " ") + line;
      }
      EXPECT_EQ(s.ch(row, left), 0xC0) << s.dump();
      EXPECT_EQ(shown, reason) << s.dump();
    });
    h_.time_out();
  }
  // Every text above is refused, so ask_condition would go on asking; Esc ends it.
  h_.keys({K_ESC});
  EXPECT_TRUE(h_.run([&] { (void)ask_condition(p_, "Enter condition:"); }));
}

TEST_F(QuestionsTest, EscAtTheConditionOrTheCountCancels) {
  // Both answers start out filled, so that finding them empty afterwards proves the question
  // returned a cancel.
  std::optional<Condition> cond = Condition{"x", Expression::compile(".T.", p_.data)};
  std::optional<std::int64_t> count = 1;
  h_.type("QTY > 1").keys({K_ESC});
  EXPECT_TRUE(h_.run([&] { cond = ask_condition(p_, "Enter condition:"); }));
  EXPECT_FALSE(cond);
  // Esc drops the typed text without checking it, so no refusal rings.
  EXPECT_EQ(h_.screen().bells(), 0);
  h_.type("12").keys({K_ESC});
  EXPECT_TRUE(h_.run([&] { count = ask_count(p_); }));
  EXPECT_FALSE(count);
}

TEST_F(QuestionsTest, CountTakesSevenDigits) {
  std::optional<std::int64_t> count;
  h_.then([](const Screen& s) {
      EXPECT_EQ(s.text(14, 27, 18), "How many records? ");
      EXPECT_EQ(s.cursor_row(), 14);
      EXPECT_EQ(s.cursor_col(), 46);
    })
      .type("123456789")
      .keys({K_ENTER});
  EXPECT_TRUE(h_.run([&] { count = ask_count(p_); }));
  // Nine digits are typed and the field keeps the first seven.
  EXPECT_EQ(count, 1234567);
}

TEST_F(QuestionsTest, ScopeMenuMapsItsItemsAndEscCancels) {
  const ScopeMenu append{"COPYREC",
                         11,
                         28,
                         "Condition: (CHOOSE ONE)",
                         {{29, "FOR", Scope::For}, {34, "ALL", Scope::All}}};
  RecordQuestions q{append, "Enter condition: ", {}, {}};
  int after = 0;
  q.after_menu = [&] { ++after; };
  RecordAnswer a;
  h_.then([](const Screen& s) {
      EXPECT_EQ(s.text(11, 28, 23), "Condition: (CHOOSE ONE)");
      // The items stand on the row below the title, each at its own column: FOR at 29 to 31, two
      // blanks, ALL from 34.
      EXPECT_EQ(s.text(12, 29, 8), "FOR  ALL");
    }).keys({K_RIGHT, K_ENTER});
  EXPECT_TRUE(h_.run([&] { a = ask_records(p_, q); }));
  EXPECT_EQ(a.scope, Scope::All);
  h_.keys({K_ESC});
  EXPECT_TRUE(h_.run([&] { a = ask_records(p_, q); }));
  EXPECT_TRUE(a.cancelled());
  EXPECT_EQ(after, 2);  // after the menu whatever was chosen
  // For, then Esc at the condition: cancelled too.
  h_.keys({K_ENTER}).keys({K_ESC});
  EXPECT_TRUE(h_.run([&] { a = ask_records(p_, q); }));
  EXPECT_TRUE(a.cancelled());
}

TEST_F(QuestionsTest, NextAsksTheCount) {
  const ScopeMenu copy{"COPYREC",
                       11,
                       28,
                       "Condition: (Choose one)",
                       {{29, "FOR", Scope::For},
                        {34, "WHILE", Scope::While},
                        {41, "NEXT", Scope::Next},
                        {47, "ALL", Scope::All}}};
  RecordAnswer a;
  // Down moves along this one-row menu as well: from FOR over WHILE to NEXT. The 3 then answers
  // the count question that NEXT leads to.
  h_.keys({K_DOWN, K_DOWN, K_ENTER}).type("3").keys({K_ENTER});
  EXPECT_TRUE(h_.run([&] { a = ask_records(p_, {copy, "Enter condition:", {}, {}}); }));
  EXPECT_EQ(a.scope, Scope::Next);
  EXPECT_EQ(a.count, 3);
}

TEST_F(QuestionsTest, NoextDrawsOnlyForANameWithAPeriod) {
  // The whole screen is compared, so a good name must leave every cell as it was.
  const std::string before = h_.console().save_screen_image();
  EXPECT_TRUE(NOEXT(p_, "SALES"));
  EXPECT_EQ(h_.console().save_screen_image(), before);
  EXPECT_FALSE(NOEXT(p_, "SALES.DBF"));
  const Screen s = h_.screen();
  EXPECT_EQ(s.text(12, 24, 32), "Do not include the extension in ");
  EXPECT_EQ(s.text(13, 33, 9), "SALES.DBF");
  EXPECT_EQ(s.ch(11, 23), 0xDA);
  EXPECT_EQ(s.bells(), 1);
}

TEST_F(QuestionsTest, InlineRuleKeepsTheCursorInANameWithAPeriod) {
  // The field is given the address of this value, which therefore has to outlive the read.
  Value COPYFILE = Value::character(std::string(40, ' '));
  h_.type("OUT.DBF").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.cursor_row(), 8);  // still in the field, no message
    EXPECT_FALSE(s.contains("extension"));
  });
  // Four backspaces take away .DBF, and the same field then accepts Enter.
  h_.keys({K_BS, K_BS, K_BS, K_BS, K_ENTER});
  EXPECT_TRUE(h_.run([&] {
    c_.fields().add(8, 20, "COPYFILE", &COPYFILE, {}, no_extension_rule());
    c_.read();
  }));
  // The blank after OUT shows that nothing of the extension is left.
  EXPECT_EQ(COPYFILE.text().substr(0, 4), "OUT ");
}

}  // namespace
}  // namespace qv
