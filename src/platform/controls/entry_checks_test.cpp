// Validation texts evaluated on leaving a field, over a real table for RECCOUNT(); and the
// controls' shared settings.
#include "entry_checks.h"

#include <gtest/gtest.h>

#include "control_keys.h"
#include "controls.h"
#include "fault.h"
#include "headless.h"
#include "memory_context.h"
#include "table_context.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Plays scripted keys into a headless console to show when a validation text lets the user leave
// an entry field, judged by the key that ended the read and the value left in the variable. The
// fixture supplies a table of 120 blank records and a set of variables, joined in one environment
// for the expressions. The last test needs no table and covers the controls' pending fields and
// menu wrap.
class EntryChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir.file("ITEMS.DBF");
    DbfTable::create(path, {{"NAME", 'C', 8, 0, 0}});
    {
      // This work area lives only inside the block, so its exclusive open does not overlap the
      // open through areas below.
      WorkAreas w;
      ASSERT_TRUE(w.use(path, OpenMode::Exclusive));
      for (int i = 0; i < 120; ++i) ASSERT_TRUE(w.append_blank());
    }
    ASSERT_TRUE(areas.use(path));
  }
  test::TempDir dir;
  WorkAreas areas;
  TableContext ctx{areas};
  MemoryScope vars;
  ExpressionEnv env{&ctx, &vars, nullptr};
  Headless h;
  EntryRead r{h.console()};
};

TEST_F(EntryChecksTest, RecordNumberMustLieWithinTheTable) {
  struct Case {
    const char* typed;
    bool accepted;
  } cases[] = {{"120", true}, {"121", false}, {"0", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh console for each case, so the Esc that an accepted number leaves unread cannot end
    // the next read.
    Headless hh;
    EntryRead rr(hh.console());
    vars.set("GOTORECNO", Value::number(1));
    add_entry(rr, 14, 46, "GOTORECNO", env, "999999", "(GOTORECNO>0 .AND.GOTORECNO<=RECCOUNT())");
    // After a refusal, Esc is the way out and leaves the variable at 1.
    hh.type(c.typed).keys({K_ENTER}).keys({K_ESC});
    int ended = 0;
    EXPECT_TRUE(hh.run([&] { ended = rr.read(); }));
    EXPECT_EQ(ended, c.accepted ? K_ENTER : K_ESC);
    EXPECT_DOUBLE_EQ(vars.find("GOTORECNO")->number(), c.accepted ? std::atof(c.typed) : 1);
    EXPECT_EQ(hh.script_done(), !c.accepted);  // an accepted number never needed the Esc
  }
}

TEST_F(EntryChecksTest, FileNameWithAPeriodCannotBeConfirmed) {
  vars.set("COPYFILE", Value::character(std::string(40, ' ')));
  add_entry(r, 8, 20, "COPYFILE", env, "", "(AT('.',COPYFILE)=0)");
  // Eight characters typed from column 20 put the cursor at 28. Four backspaces then take off
  // .DBF, and AT finds no period in BACK.
  h.type("BACK.DBF")
      .keys({K_ENTER})
      .then([&](const Screen& s) {
        EXPECT_EQ(s.cursor_col(), 28);  // still in the field
        EXPECT_EQ(vars.find("COPYFILE")->text(), std::string(40, ' '));  // not stored yet
      })
      .keys({K_BS, K_BS, K_BS, K_BS, K_ENTER});
  EXPECT_TRUE(h.run([&] { r.read(); }));
  EXPECT_EQ(vars.find("COPYFILE")->text(), "BACK" + std::string(36, ' '));
}

TEST_F(EntryChecksTest, ABrokenValidationTextIsAFault) {
  vars.set("X", Value::character("ab"));
  for (const char* text : {"X = ", "LEN(X)"}) {  // a syntax error; a value that is no logical
    Headless hh;
    EntryRead rr(hh.console());
    add_entry(rr, 1, 1, "X", env, "", text);
    hh.keys({K_ENTER});
    EXPECT_THROW(hh.run([&] { rr.read(); }), Fault) << text;
  }
  // An unknown variable already fails when the field is added, with no read started.
  EXPECT_THROW(add_entry(r, 1, 1, "NOSUCHVAR", env), Fault);
}

TEST(ControlsTest, ClearScreenDropsPendingFieldsAndWrapStartsOff) {
  Headless h;
  Controls c(h.console());
  EXPECT_FALSE(c.wrap());
  Value v = Value::character("x");
  c.fields().add(0, 0, "V", &v);
  h.console().clear_screen();
  EXPECT_EQ(c.fields().pending(), 0);

  c.menu().prompt(1, 1, "One");
  c.menu().prompt(2, 1, "Two");
  // With wrap off, Up on the first prompt stays there and gives 1. With wrap on, the same keys go
  // round to the last prompt and give 2.
  h.keys({K_UP, K_ENTER});
  int got = 0;
  EXPECT_TRUE(h.run([&] { got = c.menu_to(); }));
  EXPECT_EQ(got, 1);
  c.set_wrap(true);
  c.menu().prompt(1, 1, "One");
  c.menu().prompt(2, 1, "Two");
  h.keys({K_UP, K_ENTER});
  EXPECT_TRUE(h.run([&] { got = c.menu_to(); }));
  EXPECT_EQ(got, 2);
}

}  // namespace
}  // namespace qv
