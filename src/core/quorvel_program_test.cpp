// quorvel_program_test.cpp: the procedure frames record the place of a fault for the error
// line: the innermost frame, at the line of its last at() call or of its start.
#include "quorvel_program.h"

#include <gtest/gtest.h>

#include "controls.h"
#include "fault.h"
#include "headless.h"

namespace qv {
namespace {

class ProcFrameTest : public ::testing::Test {
 protected:
  Headless h;
  Controls controls{h.console()};
  Program p{controls};
};

TEST_F(ProcFrameTest, AFaultRecordsTheInnermostFrameAtTheLineOfItsLastAt) {
  int line = 0;
  try {
    ProcFrame outer(p, "OUTER");
    ProcFrame inner(p, "INNER");
    inner.at();
    line = __LINE__ + 1;
    inner.at();
    throw Fault("boom");
  } catch (const Fault&) {}
  EXPECT_EQ(p.fault_at.procedure, "INNER");
  EXPECT_EQ(p.fault_at.line, line);
}

TEST_F(ProcFrameTest, AFrameWithoutAtRecordsTheLineItStartedOn) {
  int line = 0;
  try {
    line = __LINE__ + 1;
    ProcFrame frame(p, "START");
    EXPECT_EQ(frame.place().line, line);
    throw Fault("boom");
  } catch (const Fault&) {}
  EXPECT_EQ(p.fault_at.procedure, "START");
  EXPECT_EQ(p.fault_at.line, line);
}

TEST_F(ProcFrameTest, FramesLeftWithoutAFaultRecordNothing) {
  { ProcFrame frame(p, "QUIET"); }
  EXPECT_TRUE(p.fault_at.procedure.empty());
  EXPECT_EQ(p.fault_at.line, 0);
}

}  // namespace
}  // namespace qv
