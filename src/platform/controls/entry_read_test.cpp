// Screen tests of entry fields and the read, through the headless console.
#include "entry_read.h"

#include <gtest/gtest.h>

#include "control_keys.h"
#include "headless.h"

namespace qv {
namespace {

// Runs entry fields against scripted keys and checks the screen, the variables and the key that
// ended the read. A test adds its fields, queues typing and screen checks in the order they should
// happen, and then calls run, which plays the script while read is working. Checks placed between
// keys see the field in mid-edit, and those after run see what was stored. Tests that loop over
// cases build their own console and reader for each case, so no screen, bell count or insert mode
// carries over.
class EntryReadTest : public ::testing::Test {
 protected:
  // The second colour pair is the enhanced one, which the tests expect as attribute 0x70.
  EntryReadTest() { h.console().set_colour("w/b,n/w"); }
  Headless h;
  // Must stay declared after h, because members are initialised in declaration order and this one
  // takes its console from h.
  EntryRead r{h.console()};
  // Starts at -1, which read does not return for an empty list, so a 0 shows that read really ran.
  int ended = -1;
  bool run() {
    return h.run([&] { ended = r.read({"TESTPROC", 12, ""}); });
  }
};

// Insert mode starts off, so "XY" replaces "ab" instead of pushing it right, and the cursor goes
// from column 10 to 12.
TEST_F(EntryReadTest, TypedValueIsStoredOnEnterAndShownInTheEnhancedColour) {
  Value name = Value::character("abcde");
  r.add(5, 10, "NAME", &name);
  h.then([](const Screen& s) {
     EXPECT_EQ(s.text(5, 10, 5), "abcde");
     EXPECT_TRUE(s.attr_run(5, 10, 5, 0x70));
     EXPECT_EQ(s.cursor_row(), 5);
     EXPECT_EQ(s.cursor_col(), 10);
   })
      .type("XY")
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(5, 10, 5), "XYcde");
        EXPECT_EQ(s.cursor_col(), 12);
      })
      .keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(ended, K_ENTER);
  EXPECT_EQ(h.console().last_key(), K_ENTER);
  EXPECT_EQ(name.text(), "XYcde");
  EXPECT_EQ(r.pending(), 0);
}

// On Esc the field is redrawn by a new editor built from the variable, which is why 42 reappears
// right-aligned in six columns.
TEST_F(EntryReadTest, EscLeavesTheVariableAsItWas) {
  Value n = Value::number(42, 6, 0);
  r.add(3, 0, "N", &n);
  h.type("999").keys({K_ESC});
  EXPECT_TRUE(run());
  EXPECT_EQ(ended, K_ESC);
  EXPECT_DOUBLE_EQ(n.number(), 42);
  EXPECT_EQ(h.screen().text(3, 0, 6), "    42");  // the typed digits are gone
}

// The check runs on an attempt to leave, not on each keystroke, hence one call after "A.B" and
// Enter. Left then puts the cursor on the B, and backspace removes the dot before it, leaving "AB"
// for the second call to accept.
TEST_F(EntryReadTest, RefusedCheckKeepsTheCursorInTheFieldUntilFixed) {
  Value file = Value::character("        ");
  int checks = 0;
  r.add(8, 20, "COPYFILE", &file, "", [&](const Value& typed) {
    ++checks;
    return typed.text().find('.') == std::string::npos;
  });
  h.type("A.B")
      .keys({K_ENTER})
      .then([&](const Screen& s) {
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(s.cursor_col(), 23);  // still in the field, where it was
        EXPECT_EQ(file.text(), "        ");
      })
      .keys({K_LEFT, K_BS, K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(file.text(), "AB      ");
}

TEST_F(EntryReadTest, EscSkipsTheCheck) {
  Value file = Value::character("x.y ");
  bool checked = false;
  // The comma expression sets the flag and then yields false, so a check that did run would both
  // be noticed and refuse the value.
  r.add(0, 0, "F", &file, "", [&](const Value&) { return checked = true, false; });
  h.keys({K_ESC});
  EXPECT_TRUE(run());
  EXPECT_FALSE(checked);
  EXPECT_EQ(ended, K_ESC);
}

// Typing passes over the slashes, so six digits fill the whole date. February 2024 has 29 days, so
// the 30th is refused. After Home, "0301" replaces only month and day, and the year 24 stays.
TEST_F(EntryReadTest, InvalidDateCannotBeLeft) {
  Value d = Value::date(Date::from_ymd(2024, 1, 2));
  r.add(2, 2, "D", &d);
  h.type("023024")
      .keys({K_ENTER})
      .then([](const Screen& s) { EXPECT_EQ(s.text(2, 2, 8), "02/30/24"); })
      .keys({K_HOME})
      .type("0301")
      .keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(d.date_value(), Date::from_ymd(2024, 3, 1));
}

// A text that is no value of its type is refused aloud: the bell, and why on row 0 until the
// next key puts row 0 back.
TEST_F(EntryReadTest, RefusedDateOrNumberSoundsTheBellAndSaysWhy) {
  struct Case {
    Value initial;
    std::vector<int> keys;
    const char* why;
  };
  // The date keys turn 01/02/24 into 13/45/24, which has neither a valid month nor a valid day.
  const Case cases[] = {
      {Value::date(Date::from_ymd(2024, 1, 2)), {'1', '3', '4', '5', K_ENTER}, "Invalid date"},
      {Value::number(5, 5, 0), {'9', K_RIGHT, '7', K_ENTER}, "Invalid number"},
  };
  for (const Case& c : cases) {
    Headless hl;
    EntryRead rd{hl.console()};
    hl.console().write(0, 0, "row zero as it was");
    // A copy, so that the untouched initial value can be compared with the variable after Esc.
    Value v = c.initial;
    rd.add(2, 2, "V", &v);
    hl.keys(c.keys)
        .then([&](const Screen& s) {
          EXPECT_EQ(s.bells(), 1);
          EXPECT_EQ(s.text(0, 0, 20), std::string(c.why) + std::string(20 - strlen(c.why), ' '));
        })
        .keys({K_ESC});
    EXPECT_TRUE(hl.run([&] { rd.read(); }));
    EXPECT_EQ(hl.screen().text(0, 0, 18), "row zero as it was");
    EXPECT_TRUE(v == c.initial);
  }
}

// Each field is two characters wide, so one typed character leaves a blank behind it and "11"
// fills the field without leaving it. In "down then up", Up stores the 2 before going back, and
// the 9 then replaces the 1 stored earlier. In the Esc case only the 2 is lost, since the 1 was
// stored when Enter left the first field.
TEST_F(EntryReadTest, MovingBetweenFieldsAndEndingKeys) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int ended;
    std::string a, b, c;
  } cases[] = {
      {"enter through all", {'1', K_ENTER, '2', K_ENTER, '3', K_ENTER}, K_ENTER, "1 ", "2 ", "3 "},
      {"down then up", {'1', K_DOWN, '2', K_UP, '9', K_PGDN}, K_PGDN, "9 ", "2 ", "c "},
      {"right at the end moves on", {'1', '1', K_RIGHT, '2', K_PGUP}, K_PGUP, "11", "2 ", "c "},
      {"left at the start moves back", {K_ENTER, K_LEFT, '7', K_PGDN}, K_PGDN, "7 ", "b ", "c "},
      {"up on the first field stays", {K_UP, '5', K_PGDN}, K_PGDN, "5 ", "b ", "c "},
      {"esc keeps fields already left", {'1', K_ENTER, '2', K_ESC}, K_ESC, "1 ", "b ", "c "},
      {"down past the last ends", {K_DOWN, K_DOWN, K_DOWN}, K_DOWN, "a ", "b ", "c "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Headless hh;
    EntryRead rr(hh.console());
    Value a = Value::character("a "), b = Value::character("b "), cc = Value::character("c ");
    rr.add(5, 13, "A", &a);
    rr.add(6, 13, "B", &b);
    rr.add(7, 13, "C", &cc);
    int end = -1;
    hh.keys(c.keys);
    EXPECT_TRUE(hh.run([&] { end = rr.read(); }));
    EXPECT_EQ(end, c.ended);
    EXPECT_EQ(a.text(), c.a);
    EXPECT_EQ(b.text(), c.b);
    EXPECT_EQ(cc.text(), c.c);
  }
}

// Up ends the read because there is no other field to go to, while Down ends it by stepping past
// the last one. Both store the typed value first.
TEST_F(EntryReadTest, UpOrDownEndsASingleFieldRead) {
  for (int key : {K_UP, K_DOWN}) {
    Headless hh;
    EntryRead rr(hh.console());
    Value v = Value::logical(false);
    rr.add(1, 1, "V", &v);
    hh.keys({'y', key});
    int end = 0;
    EXPECT_TRUE(hh.run([&] { end = rr.read(); }));
    EXPECT_EQ(end, key);
    EXPECT_TRUE(v.logical_value());
  }
}

// The key is queued before any field exists and is taken by the first field's wait, so the second
// field is never edited.
TEST_F(EntryReadTest, PgDnTypedAheadEndsTheReadAtOnce) {
  Value a = Value::character("aa"), b = Value::character("bb");
  h.console().push_keys({K_PGDN});
  r.add(1, 1, "A", &a);
  r.add(2, 1, "B", &b);
  EXPECT_TRUE(run());
  EXPECT_EQ(ended, K_PGDN);
}

// The context passed to read has an empty variable name; the field fills in its own before
// waiting. The letters typed before F1 must survive the binding, so "ab" and "c" join up.
TEST_F(EntryReadTest, HelpBindingGetsTheVariableAndTheReadGoesOn) {
  Value key = Value::character(std::string(10, ' '));
  WaitContext seen;
  int calls = 0;
  h.console().bind_key(K_F1, [&](const WaitContext& w) {
    ++calls;
    seen = w;
    h.console().write(5, 10, "HELP!!");  // the help box would restore what it covered
  });
  r.add(5, 10, "INDEXKEY", &key);
  h.type("ab").keys({K_F1}).type("c").keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.procedure, "TESTPROC");
  EXPECT_EQ(seen.line, 12);
  EXPECT_EQ(seen.variable, "INDEXKEY");
  EXPECT_EQ(key.text(), "abc       ");
}

// The window covers columns 16 to 55. After 50 characters the cursor is at offset 50 and must be
// in the last of 40 columns, so the window starts at offset 11 and shows 39 letters and one blank.
// The lower-case "s" works because function letters are folded to upper case.
TEST_F(EntryReadTest, ScrollingWindowOfForty) {
  Value seek = Value::character(std::string(250, ' '));
  r.add(12, 16, "SEEKVALUE", &seek, "@s40");
  std::string typed;
  for (int i = 0; i < 50; ++i) typed += static_cast<char>('A' + i % 26);
  h.then([](const Screen& s) {
     EXPECT_TRUE(s.attr_run(12, 16, 40, 0x70));
     EXPECT_EQ(s.attr(12, 56), 0x07);  // nothing drawn past the window
   })
      .type(typed)
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(12, 16, 40), typed.substr(11) + " ");
        EXPECT_EQ(s.cursor_col(), 16 + 39);
      })
      .keys({K_HOME})
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(12, 16, 40), typed.substr(0, 40));
        EXPECT_EQ(s.cursor_col(), 16);
      })
      .keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(seek.text(), typed + std::string(200, ' '));
}

// From column 70 only 10 of the 80 columns are left. After 12 letters the cursor is at offset 12,
// so the window starts at offset 3, with "d", and its last column shows the first dot not yet
// typed over.
TEST_F(EntryReadTest, FieldPastTheRightEdgeScrollsWithinTheScreen) {
  Value wide = Value::character(std::string(30, '.'));
  r.add(6, 70, "WIDE", &wide);
  h.then([](const Screen& s) { EXPECT_EQ(s.text(6, 70, 10), std::string(10, '.')); })
      .type("abcdefghijkl")
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(6, 70, 10), "defghijkl.");
        EXPECT_EQ(s.cursor_col(), 79);
      })
      .keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(wide.text(), "abcdefghijkl" + std::string(18, '.'));
}

TEST_F(EntryReadTest, ClearDropsPendingFieldsAndAnEmptyReadReturnsAtOnce) {
  Value v = Value::character("x");
  r.add(0, 0, "V", &v);
  EXPECT_EQ(r.pending(), 1);
  r.clear();
  EXPECT_TRUE(run());  // no key is waited for
  EXPECT_EQ(ended, 0);
}

// While being edited the text keeps the blank in its second decimal place; leaving the field
// reformats it to 3.50 with width 8 unchanged.
TEST_F(EntryReadTest, NumberFieldShowsItsFinalFormAfterLeaving) {
  Value n = Value::number(0, 8, 2);
  r.add(4, 4, "N", &n);
  h.type("3.5")
      .then([](const Screen& s) { EXPECT_EQ(s.text(4, 4, 8), "    3.5 "); })
      .keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(h.screen().text(4, 4, 8), "    3.50");
  EXPECT_DOUBLE_EQ(n.number(), 3.5);
  EXPECT_EQ(n.width(), 8);
}

}  // namespace
}  // namespace qv
