// deletrec_test.cpp: F7, the delete and recall dialog: the scopes and their counters, the
// backup file, blank out, pack and zap, Esc during a scan, and other stations holding a
// record or the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "append_batch.h"
#include "colour_text.h"
#include "index_order.h"
#include "maintenance_texts.h"
#include "ntx_index.h"
#include "ofd_lock.h"
#include "program_harness.h"
#include "station.h"
#include "sync_count.h"
#include "table_check.h"
#include "temp_dir.h"
#include "transfer_texts.h"

namespace qv::screens {
namespace {

// "N" and `n` in three digits.
std::string numbered_name(int n) {
  char name[8];
  std::snprintf(name, sizeof name, "N%03d", n);
  return name;
}

// Records first, first + step, ... up to last.
struct Span {
  int first, last, step;
};
// `n` characters, `mark` for each record of `span` and ' ' for the others.
std::string every(int n, Span span, char mark) {
  std::string out(static_cast<std::size_t>(n), ' ');
  for (int r = span.first; r <= span.last; r += span.step)
    out[static_cast<std::size_t>(r - 1)] = mark;
  return out;
}

class DeleteTest : public ProgramTest {
 protected:
  void SetUp() override { names_table("A.DBF", 10); }
  Station a() { return Station(path("A.DBF")); }
  void index_on(const char* key) {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path("A.DBF")));
    build_index(areas.current(), key, path("A.NTX"));
  }
  // The deletion marks of A.DBF, "*" or " " a record.
  std::string marks() {
    Station t(path("A.DBF"));
    std::string out;
    for (std::uint32_t i = 1; i <= t.count(); ++i) out += t.deleted(i) ? '*' : ' ';
    return out;
  }
  // "b" a record of A.DBF whose NAME is blank, " " not.
  std::string blanks() {
    Station t(path("A.DBF"));
    std::string out;
    for (std::uint32_t i = 1; i <= t.count(); ++i)
      out += t.field(i, "NAME").text() == std::string(12, ' ') ? 'b' : ' ';
    return out;
  }
  // A.DBF of `n` records: NAME from `name_of(recno)`, CITY "X" on every tenth record and "Y"
  // on the others, the "X" records marked when `marked`.
  void cities_table(int n, const std::function<std::string(int)>& name_of, bool marked = false) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({{Value::character(name_of(i)), Value::character(i % 10 == 0 ? "X" : "Y")},
                      marked && i % 10 == 0});
    table("A.DBF", {{"NAME", 'C', 12, 0, 0}, {"CITY", 'C', 10, 0, 0}}, rows);
  }
  // F7, Delete, no backup, mark: up to the scope menu.
  Headless& delete_marking() { return h().keys({K_F7, 'D', 'N', 'M'}); }
  Headless& condition(const std::string& text) { return h().type(text).keys({K_ENTER}); }
};

TEST_F(DeleteTest, DialogTextsAndDeleteForCountsAndOffersThePack) {
  browse_entry(3).keys({K_DOWN, K_DOWN, K_F7}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(0, 0), 201);
    EXPECT_EQ(s.ch(24, 79), 188);
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteTitle));
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteOrRecall));
    EXPECT_TRUE(shows(s, maintenance_texts::kDelete));
    EXPECT_TRUE(shows(s, maintenance_texts::kRecall));
    EXPECT_EQ(s.attr(3, 27), parse_colour_text("gr++/n").standard);
  });
  h().keys({'D'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupQuestion));
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupYes));
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupNo));
    EXPECT_TRUE(shows(s, maintenance_texts::kEscAborts));
  });
  h().keys({'N'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kMarkForDeletion));
    EXPECT_TRUE(shows(s, maintenance_texts::kBlankOut));
    EXPECT_EQ(s.text(7, 2, 10), std::string(10, ' '));
  });
  h().keys({'M'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteHeads[0]));
    EXPECT_TRUE(shows(s, maintenance_texts::kScopeTitle));
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteScopeItems[0]));
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteScopeItems[1]));
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteScopeItems[2]));
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteScopeItems[3]));
  });
  h().keys({'F'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(17, 2, 24), "         Records deleted");
    EXPECT_EQ(s.text(18, 2, 33), "       /     10 Records processed");
    EXPECT_EQ(s.text(14, 32, 16), "Enter condition:");
    EXPECT_TRUE(s.cursor_visible());
  });
  condition("QTY = 2 .OR. QTY = 5 .OR. QTY = 9").then([&](const Screen& s) {
    EXPECT_EQ(marks(), " *  *   * ");
    EXPECT_TRUE(shows(s, maintenance_texts::kPackQuestion));
    EXPECT_TRUE(shows(s, maintenance_texts::kPackYes));
    EXPECT_TRUE(shows(s, maintenance_texts::kPackNo));
    EXPECT_EQ(s.text(8, 27, 6), "      ");  // rows 5..23 cleared, the counts drawn again
    EXPECT_EQ(s.text(17, 2, 24), "      3  Records deleted");
    EXPECT_EQ(s.text(18, 2, 33), "     10/     10 Records processed");
  });
  h().keys({'N'}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kFinished, "deleting records.  <RETURN> to continue"));
    EXPECT_EQ(s.wait_limit_ms(), 30000);
    // Every lock was given back.
    Station other(path("A.DBF"));
    for (std::uint32_t r = 1; r <= 10; ++r) EXPECT_TRUE(other.lock(r)) << r;
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 15), "      3/     10");  // back on record 3
    EXPECT_EQ(s.text(24, 70, 7), "       ");
    EXPECT_FALSE(s.cursor_visible());
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, CountersWhileStopsNextStopsAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::string text;  // the condition, for While
    const char* deleted;
    const char* processed;
    const char* marks;
  };
  const std::vector<Case> cases{
      {"While stops", {K_DOWN, K_DOWN}, "QTY < 6", "      3", "      3", "  ***     "},
      {"While false at once", {}, "QTY > 1", "      0", "      0", "          "},
      {"While to the end", {K_CTRL_PGDN}, "QTY > 0", "      1", "      1", "         *"},
      {"Next past the end", {K_CTRL_PGDN, K_UP, K_UP}, "", "      3", "      3", "       ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    names_table("A.DBF", 10);
    fresh.keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_DOWN, K_ENTER});
    fresh.keys(c.keys).keys({K_F7, 'D', 'N', 'M'});
    if (c.text.empty()) {
      fresh.keys({'N'}).then(
          [](const Screen& s) { EXPECT_TRUE(shows(s, transfer_texts::kHowMany)); });
      fresh.type("5").keys({K_ENTER});
    } else {
      fresh.keys({'W'}).type(c.text).keys({K_ENTER});
    }
    fresh.then([&](const Screen& s) {
      EXPECT_TRUE(s.contains("pack the file now?"));
      EXPECT_EQ(marks(), c.marks);
    });
    fresh.keys({'N'}).then(
        [&](const Screen& s) { EXPECT_TRUE(s.contains("Finished deleting records.")); });
    EXPECT_FALSE(fresh.run([&] { QUORVEL(p); }));
    std::filesystem::remove(path("A.DBF"));
  }
}

TEST_F(DeleteTest, AllAnsweredNoOrEscAtTheZapQuestion) {
  browse_entry(3).keys({K_F7, 'D', 'N', 'M', 'A'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kZapQuestion));
    EXPECT_TRUE(shows(s, maintenance_texts::kZapYes));
    EXPECT_TRUE(shows(s, maintenance_texts::kZapNo));
    EXPECT_EQ(s.text(18, 10, 7), "     10");
  });
  h().keys({'N'}).then([&](const Screen& s) {
    // "No ": nothing is marked, no pack question, still "deleting".
    EXPECT_EQ(marks(), "          ");
    EXPECT_FALSE(s.contains("pack the file"));
    EXPECT_TRUE(shows(s, maintenance_texts::kFinished, "deleting records."));
  });
  h().keys({K_ENTER, K_F7, 'D', 'N', 'M', 'A', K_ESC}).then([&](const Screen& s) {
    EXPECT_TRUE(s.contains("Would you like to pack the file now?"));  // Esc: the pack follows
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, ZapEmptiesTheFileAndItsIndexAndLeavesItShared) {
  // The index must be in use during the zap, as the test checks that its entries go along with the
  // records.
  index_on("NAME");
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // Yes, A.NTX
  h().keys({K_F7, 'D', 'N', 'M', 'A', 'Y'}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(17, 2, 7), "     10");
    EXPECT_EQ(s.text(18, 2, 7), "     10");
    EXPECT_TRUE(s.contains("Finished deleting records."));
    EXPECT_FALSE(s.contains("pack the file"));
    Station other(path("A.DBF"));  // open for shared use again
    ASSERT_TRUE(other.opened());
    EXPECT_EQ(other.count(), 0u);
    NtxIndex index(path("A.NTX"), NtxUse::Shared);
    // check() counts the entries in the index file itself; entries left over would point at
    // records that no longer exist.
    EXPECT_EQ(index.check().entries, 0u);
  });
  h().keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(24, 48, 15), "      1/      0"); });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, ZapOrPackRefusedWhileAnotherStationHasTheFileOpen) {
  Station other(path("A.DBF"));
  browse_entry(3).keys({K_F7, 'D', 'N', 'M', 'A', 'Y'}).then([&](const Screen& s) {
    EXPECT_TRUE(
        shows(s, maintenance_texts::kCannotUse, "zap the file now because another user/station"));
    EXPECT_TRUE(shows(s, maintenance_texts::kIsUsing));
    EXPECT_EQ(other.count(), 10u);
  });
  h().keys({K_ENTER, K_F7, 'D', 'N', 'M', 'F'});
  condition("QTY = 4").keys({'Y'}).then([&](const Screen& s) {
    EXPECT_TRUE(
        shows(s, maintenance_texts::kCannotUse, "pack the file now because another user/station"));
    EXPECT_TRUE(shows(s, maintenance_texts::kIsUsing));
    EXPECT_TRUE(s.contains("Finished deleting records."));
    EXPECT_TRUE(other.deleted(4));
    EXPECT_EQ(other.count(), 10u);
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 15), "      1/     10");  // the browse goes on
    EXPECT_TRUE(Station(path("A.DBF")).opened());  // still shared
  });
  EXPECT_FALSE(run());
}

// Another program that keeps to the record locks but not to the open mark (its own open of
// the file, a lock on record 5's byte) refuses the pack like an open would; its index lock
// refuses it with the error line, and the file is open for shared use again either way.
TEST_F(DeleteTest, PackRefusedWhileAnotherProgramHoldsARecordOrIndexLock) {
  index_on("NAME");
  const int other = ::open(path("A.DBF").c_str(), O_RDWR);
  ASSERT_TRUE(try_lock(other, kLockBase + 5, 1, LockKind::Exclusive, "A.DBF"));
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // Yes, A.NTX
  h().keys({K_F7, 'D', 'N', 'M', 'F'});
  condition("QTY = 4").keys({'Y'}).then([&](const Screen& s) {
    EXPECT_TRUE(
        shows(s, maintenance_texts::kCannotUse, "pack the file now because another user/station"));
    EXPECT_EQ(a().count(), 10u);
    ::close(other);
  });
  const int index_holder = ::open(path("A.NTX").c_str(), O_RDWR);
  h().keys({K_ENTER, K_F7, 'D', 'N', 'M', 'F'});
  condition("QTY = 5").then([&](const Screen&) {  // at the pack question
    ASSERT_TRUE(try_lock(index_holder, kLockBase, 1, LockKind::Exclusive, "A.NTX"));
  });
  h().keys({'Y'}).then([&](const Screen& s) {
    EXPECT_NE(s.row(0).find("being changed by another program"), std::string::npos) << s.row(0);
    EXPECT_EQ(a().count(), 10u);
    EXPECT_TRUE(a().opened());  // shared again
    ::close(index_holder);
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, PackRebuildsTheIndexAndTheBrowseStartsAgain) {
  index_on("QTY");
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});
  h().keys({K_F7, 'D', 'N', 'M', 'F'});
  // QTY < 4 marks records 1 to 3, so 10 - 3 = 7 remain and the old record 4 becomes record 1. The
  // index must hold 7 entries, numbered anew to match.
  condition("QTY < 4").keys({'Y'}).then([&](const Screen& s) {
    EXPECT_TRUE(s.contains("Packing..."));
    Station other(path("A.DBF"));
    ASSERT_TRUE(other.opened());
    EXPECT_EQ(other.count(), 7u);
    EXPECT_EQ(other.field(1, "QTY").number(), 4);
    NtxIndex index(path("A.NTX"), NtxUse::Shared);
    EXPECT_EQ(index.check().entries, 7u);
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 1, 5), "NAME4");
    EXPECT_EQ(s.text(24, 48, 15), "      1/      7");
    EXPECT_TRUE(s.contains("INDEXED ON: QTY"));
  });
  EXPECT_FALSE(run());
}

// The pack opens the file again: the locate's condition goes with the table it was compiled
// on, so C after a seek takes the next record in the order.
TEST_F(DeleteTest, PackDropsTheLocateCondition) {
  index_on("QTY");
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER, K_F3}).type("QTY > 8").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 15), "      9/     10");
  });
  h().keys({K_F7, 'D', 'N', 'M', 'F'});
  condition("QTY < 4").keys({'Y', K_ENTER});
  h().keys({K_F2}).type("5").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 15), "      2/      7");  // QTY 5
  });
  h().keys({'C'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 15), "      3/      7");  // QTY 6, not the 9 of the locate
  });
  EXPECT_FALSE(run());
}

// The name prompt takes the question's row whole: nothing of the question stays beside it.
// A name with an extension is refused in a box whose text stays inside its frame.
TEST_F(DeleteTest, TheBackupNamePromptAndTheExtensionBoxLeaveNoStrayText) {
  browse_entry(3).keys({K_F7, 'D', 'Y'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupName));
    EXPECT_EQ(s.text(7, 34, 38), std::string(38, ' ')) << s.dump();
  });
  h().type("BAK.X").keys({K_ENTER}).then([](const Screen& s) {
    const Box& box = transfer_texts::kNoExtensionBox;
    EXPECT_TRUE(shows(s, transfer_texts::kNoExtension));
    const int end = transfer_texts::kNoExtension.col +
                    static_cast<int>(transfer_texts::kNoExtension.text.size()) - 1;
    EXPECT_LT(end, box.right);
    EXPECT_EQ(s.ch(box.top, box.right), 191) << s.dump();  // the frame's corner and side
    EXPECT_EQ(s.ch(transfer_texts::kNoExtension.row, box.right), 179) << s.dump();
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, LockedRecordIsSkippedNotCopiedNotCounted) {
  Station other(path("A.DBF"));
  ASSERT_TRUE(other.lock(2));
  browse_entry(3).keys({K_F7, 'D', 'Y'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupName));
    EXPECT_TRUE(shows(s, maintenance_texts::kDrive));
    EXPECT_EQ(s.text(9, 15, 1), "C");
  });
  h().type("BAK").keys({K_ENTER, K_ENTER, 'M', 'F'});
  condition("QTY < 4").then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.ch(10, 25), 218);
    EXPECT_EQ(s.ch(14, 57), 217);
    EXPECT_TRUE(shows(s, maintenance_texts::kRecordLocked));
    EXPECT_TRUE(shows(s, maintenance_texts::kCannotChange[0]));
    EXPECT_TRUE(shows(s, maintenance_texts::kLockContinue));
    EXPECT_EQ(s.wait_limit_ms(), std::nullopt);
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(17, 2, 7), "      2");  // record 2 not counted
    EXPECT_EQ(s.text(18, 2, 7), "     10");
    EXPECT_EQ(marks(), "* *       ");
  });
  h().keys({'N'}).then([&](const Screen&) {
    Station bak(path("BAK.DBF"));
    ASSERT_EQ(bak.count(), 2u);
    EXPECT_EQ(bak.field(1, "QTY").number(), 1);
    EXPECT_EQ(bak.field(2, "QTY").number(), 3);
    EXPECT_FALSE(bak.deleted(1));
  });
  EXPECT_FALSE(run());
}

// A link planted at the backup file's names: the backup replaces it and writes a file of its
// own; the link's target is never written.
TEST_F(DeleteTest, TheBackupFileIsNeverWrittenThroughALinkAtItsName) {
  const std::string victim = plant_link("BAK.DBF");
  const std::string missing = plant_link("BAK.DBT", true);
  browse_entry(3).keys({K_F7, 'D', 'Y'});
  h().type("BAK").keys({K_ENTER, K_ENTER, K_ENTER});  // the name, the drive, Overwrite: Yes
  h().keys({'M', 'F'});
  condition("QTY < 4").keys({'N'}).then([&](const Screen&) {
    EXPECT_EQ(contents(victim), "victim");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path("BAK.DBF"))));
    Station bak(path("BAK.DBF"));
    EXPECT_EQ(bak.count(), 3u);
  });
  EXPECT_FALSE(run());
}

// Delete For QTY < 4: another station raises record 2's QTY to 40 after the scan chose it
// and before the lock (inside the condition, through a function of the test). Read again
// under the lock, the record no longer answers the condition: it is left and not counted.
TEST_F(DeleteTest, ARecordAnotherStationChangedAfterTheConditionChoseItIsLeft) {
  browse_entry(3).then([&](const Screen&) {
    // Registered from a callback because the function is to be added once the program is up in the
    // browse.
    program().functions.add("OTHERSTATION", [this](std::span<CallArg>) {
      Station other(path("A.DBF"));
      // The QTY test makes the change happen once. When the condition is evaluated again under the
      // program's lock, QTY is already 40 and the function leaves the record alone.
      if (program().area().recno() == 2 && other.field(2, "QTY").number() == 2) {
        other.lock(2);
        other.table().replace(other.table().field_index("QTY"), Value::number(40, 5, 0));
        other.table().unlock();
      }
      // Always true, so QTY < 4 alone decides: 2 < 4 chooses the record at first, 40 < 4 rejects
      // it on the second reading.
      return Value::logical(true);
    });
  });
  delete_marking().keys({'F'});
  condition("QTY < 4 .AND. OTHERSTATION()").then([&](const Screen& s) {
    EXPECT_EQ(marks(), "* *       ");
    EXPECT_EQ(a().field(2, "QTY").number(), 40);
    EXPECT_EQ(s.text(17, 2, 7), "      2");
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, EscDuringTheScanStopsAfterTheRecordInHand) {
  browse_entry(3);
  delete_marking().keys({'F'}).type("QTY > 0").keys({K_ENTER, K_ESC}).then([&](const Screen& s) {
    EXPECT_EQ(marks(), "*         ");
    EXPECT_TRUE(s.contains("pack the file now?"));
  });
  h().keys({'N'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kStopped,
                      "deleting by <ESC> after 1 records.  <RETURN> to continue"));
    EXPECT_EQ(s.text(17, 2, 7), "      1");
    EXPECT_EQ(s.text(18, 2, 15), "      1/     10");
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, BackupNameThatExistsIsAskedAboutAndAnEmptyNameIsRefused) {
  names_table("OLD.DBF", 4);
  browse_entry(3).keys({K_F7, 'D', 'Y', K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(12, 24, 28), "The backup file needs a name");
    EXPECT_EQ(s.cursor_row(), 7);  // still in the name
  });
  h().type("OLD.DBF").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, transfer_texts::kNoExtension));
    EXPECT_EQ(s.cursor_row(), 7);
  });
  h().keys({K_HOME}).type("OLD    ").keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 3);
    EXPECT_EQ(s.text(20, 19, 38), "C:OLD.DBF already exists.  Overwrite? ");
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupOverwriteYes));
    EXPECT_TRUE(shows(s, maintenance_texts::kBackupOverwriteNo));
  });
  h().keys({'N'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(20, 19, 9), std::string(9, ' '));
    EXPECT_EQ(s.text(7, 26, 8), "OLD     ");  // asked again, as typed
  });
  h().keys({K_ENTER, K_ENTER, 'Y'}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kMarkForDeletion));
    Station old(path("OLD.DBF"));
    EXPECT_EQ(old.count(), 0u);  // replaced by an empty file with A's fields
    EXPECT_EQ(old.table().fields().size(), 2u);
  });
  h().keys({K_ESC}).then([](const Screen& s) {
    EXPECT_EQ(s.text(1, 1, 8), "<RETURN>");  // the dialog ended, the browse is back
  });
  EXPECT_FALSE(run());
}

// Unlike No, which asks for the name again, Esc leaves the dialog altogether, and OLD.DBF keeps
// its 4 records.
TEST_F(DeleteTest, EscAtTheOverwriteQuestionEndsTheDialog) {
  names_table("OLD.DBF", 4);
  browse_entry(3).keys({K_F7, 'D', 'Y'}).type("OLD").keys({K_ENTER, K_ENTER, K_ESC});
  h().then([&](const Screen& s) {
    EXPECT_EQ(s.text(1, 1, 8), "<RETURN>");
    EXPECT_EQ(Station(path("OLD.DBF")).count(), 4u);
  });
  EXPECT_FALSE(run());
}

// The copies have to be complete before the zap, because afterwards the backup is the one place
// that still has the records.
TEST_F(DeleteTest, AllWithABackupCopiesEveryRecordBeforeTheZap) {
  browse_entry(3).keys({K_F7, 'D', 'Y'}).type("SAVED").keys({K_ENTER, K_ENTER, 'M', 'A', 'Y'});
  h().then([&](const Screen&) {
    EXPECT_EQ(a().count(), 0u);
    Station saved(path("SAVED.DBF"));
    ASSERT_EQ(saved.count(), 10u);
    EXPECT_EQ(saved.field(10, "NAME").text(), "NAME10      ");
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, NoZapWhenABackupCopyIsRefused) {
  std::unique_ptr<Station> other;
  std::unique_ptr<AppendBatch> appending;  // another station's append lock, held throughout
  browse_entry(3)
      .keys({K_F7, 'D', 'Y'})
      .type("SAVED")
      .keys({K_ENTER, K_ENTER})
      .then([&](const Screen&) {
        other = std::make_unique<Station>(path("SAVED.DBF"));
        appending = std::make_unique<AppendBatch>(other->table());
        ASSERT_TRUE(appending->locked());  // the backup's appends are refused
      });
  h().keys({'M', 'A', 'Y'}).then([&](const Screen& s) {
    EXPECT_EQ(s.row(0).substr(0, 18), "Proc DELETREC line");
    EXPECT_NE(s.row(0).find("nothing zapped"), std::string::npos) << s.row(0);
    EXPECT_EQ(a().count(), 10u);
    EXPECT_TRUE(a().opened());  // open for shared use again
  });
  EXPECT_FALSE(run());
}

TEST_F(DeleteTest, BlankOutClearsTextNumbersDatesAndKeepsLogicalsAndMemos) {
  table("B.DBF",
        {{"NAME", 'C', 20, 0, 0},
         {"AMOUNT", 'N', 8, 2, 0},
         {"SINCE", 'D', 8, 0, 0},
         {"OK", 'L', 1, 0, 0},
         {"NOTES", 'M', 10, 0, 0}},
        {{{Value::character("SMITH"), Value::number(12.5, 8, 2),
           Value::date(Date::from_ymd(1999, 3, 4)), Value::logical(true), Value::memo("kept")}}});
  // B.DBF is entry 4, one below the A.DBF that SetUp made.
  browse_entry(4).keys({K_F7, 'D', 'N', 'B', 'A'}).then([](const Screen& s) {
    EXPECT_TRUE(s.contains("ZAP file?"));
  });
  // K_ESC answers the zap question and K_ENTER dismisses the closing message, as no pack question
  // comes between them after a blank out. The dialog then starts over with For.
  h().keys({K_ESC, K_ENTER, K_F7, 'D', 'N', 'B', 'F'});
  condition("NAME = 'SMITH'").then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("pack the file"));  // no pack after a blank out
    EXPECT_TRUE(s.contains("Finished deleting records."));
    Station b(path("B.DBF"));
    // Blanking also marks the record as deleted. Character, number and date fields are emptied,
    // while the logical and the memo keep their values.
    EXPECT_TRUE(b.deleted(1));
    EXPECT_EQ(b.field(1, "NAME").text(), std::string(20, ' '));
    EXPECT_EQ(b.field(1, "AMOUNT").number(), 0);
    EXPECT_EQ(b.field(1, "SINCE").display_text(), "  /  /  ");
    EXPECT_TRUE(b.field(1, "OK").logical_value());
    EXPECT_EQ(b.field(1, "NOTES").text(), "kept");
  });
  EXPECT_FALSE(run());
}

// Blank out For CITY = 'X' on 200 records indexed on NAME: each record blanked takes a blank
// key, first in the order and behind the scan. Every record is still looked at once and each
// of the 20 blanked once, and the index stays sound.
TEST_F(DeleteTest, BlankOutForOnAnIndexedTableVisitsEveryRecordOnce) {
  // Names out of record order: N000 .. N199 in the order 77, 154, 31, ...
  cities_table(200, [](int i) { return numbered_name(i * 77 % 200); });
  index_on("NAME");
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // Yes, A.NTX
  h().keys({K_F7, 'D', 'N', 'B', 'F'});
  condition("CITY = 'X'").then([&](const Screen& s) {
    EXPECT_EQ(s.row(0).find("Proc "), std::string::npos) << s.row(0);
    EXPECT_TRUE(shows(s, maintenance_texts::kFinished, "deleting records."));
    EXPECT_EQ(s.text(17, 2, 24), "     20  Records deleted");
    EXPECT_EQ(s.text(18, 2, 15), "    200/    200");
    EXPECT_EQ(marks(), every(200, {10, 200, 10}, '*'));
    EXPECT_EQ(blanks(), every(200, {10, 200, 10}, 'b'));
    Station t(path("A.DBF"));
    EXPECT_EQ(check_index(t.table(), path("A.NTX")), "");
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(s.contains("INDEXED ON: NAME"));  // the browse goes on
  });
  EXPECT_FALSE(run());
}

// Every mode and scope on an index whose keys the change itself moves: blanking gives a blank
// key (first in the order), a mark or a recall flips the first letter of a key on DELETED()
// (to the end of the order). Each record of the scope, as the order stood when the scan
// began, is looked at once and changed once; the record that ends a While and those past a
// Next stay as they were. NAME is N001 .. N200 in record order, so G 101 stands half way.
TEST_F(DeleteTest, EachRecordOfTheScopeOnceWhileTheChangeMovesItInTheOrder) {
  struct Case {
    const char* what;
    char mode;  // 'B' blank out (index on NAME), 'M' mark, 'R' recall (indexes on DELETED())
    bool backup;
    bool half_way;  // from record 101 (G), else from the first in the order
    char scope;  // 'F', 'W', 'N' or 'A'
    std::string answer;  // the condition or the count
    Span changed;
    int acted, processed;
  };
  const std::vector<Case> cases{
      {"blank out For, backup", 'B', true, false, 'F', "CITY = 'X'", {10, 200, 10}, 20, 200},
      {"blank out While", 'B', false, true, 'W', "CITY <> 'Z'", {101, 200, 1}, 100, 100},
      {"blank out Next", 'B', false, true, 'N', "5", {101, 105, 1}, 5, 5},
      {"mark For", 'M', false, false, 'F', "CITY = 'X'", {10, 200, 10}, 20, 200},
      {"mark For, backup", 'M', true, false, 'F', "CITY = 'X'", {10, 200, 10}, 20, 200},
      {"mark While", 'M', false, true, 'W', "CITY <> 'Z'", {101, 200, 1}, 100, 100},
      {"mark Next", 'M', false, true, 'N', "5", {101, 105, 1}, 5, 5},
      {"recall All", 'R', false, false, 'A', "", {10, 200, 10}, 20, 200},
      {"recall For", 'R', false, false, 'F', "CITY = 'X'", {10, 200, 10}, 20, 200},
      // The marked records come first in the order: While and Next start on record 10.
      {"recall While", 'R', false, false, 'W', "DELETED()", {10, 200, 10}, 20, 20},
      {"recall Next", 'R', false, false, 'N', "5", {10, 50, 10}, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    const bool recalling = c.mode == 'R';
    cities_table(200, numbered_name, recalling);  // recalling: the tenth records marked
    index_on(c.mode == 'B'   ? "NAME"
             : c.mode == 'M' ? "IIF(DELETED(), 'Z', 'A') + NAME"
                             : "IIF(DELETED(), 'A', 'Z') + NAME");
    fresh.keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_ENTER, K_ENTER});
    if (c.half_way) fresh.keys({'G'}).type("101").keys({K_ENTER});
    fresh.keys({K_F7, recalling ? 'R' : 'D'});
    if (c.backup) fresh.keys({'Y'}).type("BAK").keys({K_ENTER, K_ENTER});
    if (!recalling && !c.backup) fresh.keys({'N'});
    if (!recalling) fresh.keys({c.mode});
    fresh.keys({c.scope});
    if (!c.answer.empty()) fresh.type(c.answer).keys({K_ENTER});
    fresh.then([&](const Screen& s) {
      EXPECT_EQ(s.row(0).find("Proc "), std::string::npos) << s.row(0);
      EXPECT_EQ(std::stoi(s.text(17, 2, 7)), c.acted);
      EXPECT_EQ(std::stoi(s.text(18, 2, 7)), c.processed);
      // Recalling, the marked records are those of the tenth not recalled.
      const std::string changed = every(200, c.changed, '*');
      std::string marked = changed;
      if (recalling)
        for (std::size_t i = 0; i < 200; ++i)
          marked[i] = (i + 1) % 10 == 0 && changed[i] == ' ' ? '*' : ' ';
      EXPECT_EQ(marks(), marked);
      EXPECT_EQ(blanks(), c.mode == 'B' ? every(200, c.changed, 'b') : std::string(200, ' '));
      Station t(path("A.DBF"));
      EXPECT_EQ(check_index(t.table(), path("A.NTX")), "");
      if (c.backup) {
        EXPECT_EQ(Station(path("BAK.DBF")).count(), static_cast<std::uint32_t>(c.acted));
      }
    });
    EXPECT_FALSE(fresh.run([&] { QUORVEL(p); }));
    for (const char* name : {"A.DBF", "A.NTX", "BAK.DBF"}) std::filesystem::remove(path(name));
  }
}

TEST_F(DeleteTest, RecallAllRecallsOnlyMarkedRecordsAndALockFailureSaysRecall) {
  std::vector<Row> rows;
  for (int i = 1; i <= 5; ++i)
    rows.push_back(
        {{Value::character("N" + std::to_string(i)), Value::number(i, 5, 0)}, i % 2 == 1});
  table("A.DBF", {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}}, rows);
  Station other(path("A.DBF"));
  ASSERT_TRUE(other.lock(3));
  browse_entry(3).keys({K_F7, 'R'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kDeleteHeads[1]));
    EXPECT_TRUE(shows(s, maintenance_texts::kRecallAll));
    EXPECT_EQ(s.text(7, 2, 10), std::string(10, ' '));  // no backup question
  });
  h().keys({'A'}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(12, 27, 30), "CANNOT RECALL. TRY AGAIN LATER"); });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(17, 2, 25), "      2  Records recalled");
    EXPECT_EQ(s.text(18, 2, 7), "      5");
  });
  EXPECT_FALSE(run());
}

// The table file cut after the records its header counts, with the end mark: what is left
// of an append a power loss cut before its records were synced (sectors of it past the end,
// or a partial record) goes. Returns the count.
std::uint32_t cut_to_count(const std::string& path) {
  std::uint32_t count = 0;
  std::uint16_t header_length = 0, record_length = 0;
  {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[12] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    for (int i = 0; i < 4; ++i) count |= std::uint32_t{h[4 + i]} << (8 * i);
    header_length = static_cast<std::uint16_t>(h[8] | h[9] << 8);
    record_length = static_cast<std::uint16_t>(h[10] | h[11] << 8);
  }
  std::filesystem::resize_file(path, header_length + std::uint64_t{count} * record_length);
  std::ofstream(path, std::ios::binary | std::ios::app) << '\x1A';
  return count;
}

// A delete of 1,000 records with a backup: the backup and the table are synced a group at a
// time, and a power loss at any point leaves a backup whose count takes in only copies of
// the first records deleted, whole and in order, and all of them, the file checking clean,
// once the counts are on the screen.
TEST_F(DeleteTest, ABackupIsSyncedAGroupAtATimeAndEveryPowerLossLeavesItWhole) {
  constexpr int kRecords = 1000;
  cities_table(kRecords, numbered_name);
  std::string folder = path("");
  folder.pop_back();  // no '/' at the end
  // The recorder knows files by the paths written: the backup's is made absolute by C:.
  setenv("QUORVEL_DRIVE_C", folder.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("QUORVEL_DRIVE_C"); }
  } unset;
  PowerLossRecorder recorder(folder);
  SyncCount syncs;
  std::size_t counted = 0;  // the recorder's point once the counts are shown
  browse_entry(3).keys({K_F7, 'D', 'Y'}).type("BAK").keys({K_ENTER, K_ENTER, 'M', 'F'});
  condition("CITY <> 'Z'").then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kPackQuestion));
    EXPECT_EQ(s.text(17, 2, 7), "  1,000");
    counted = recorder.events();
    EXPECT_LT(syncs.of("BAK.DBF"), kRecords / 50);
    EXPECT_LT(syncs.of("A.DBF"), kRecords / 50);
  });
  h().keys({'N'});
  EXPECT_FALSE(run());
  ASSERT_GT(counted, 0u);

  std::mt19937 rng(7);
  for (const std::size_t point : power_loss_points(recorder, rng, counted)) {
    test::TempDir out;
    recorder.build(point, rng, out.path());
    if (!std::filesystem::exists(out.file("BAK.DBF"))) {
      ASSERT_LT(point, counted);
      continue;
    }
    const std::string where = "at event " + std::to_string(point);
    if (point >= counted) {
      ASSERT_EQ(check_table(out.file("BAK.DBF")), "") << where;
    } else {
      cut_to_count(out.file("BAK.DBF"));  // the records the count takes in must be whole
      ASSERT_EQ(check_table(out.file("BAK.DBF")), "") << where;
    }
    Station bak(out.file("BAK.DBF"));
    const std::uint32_t n = bak.count();
    if (point >= counted) { ASSERT_EQ(n, static_cast<std::uint32_t>(kRecords)) << where; }
    for (std::uint32_t i = 1; i <= n; ++i) {
      std::string name = numbered_name(static_cast<int>(i));
      name.resize(12, ' ');
      ASSERT_EQ(bak.field(i, "NAME").text(), name) << where << ", record " << i;
      ASSERT_FALSE(bak.deleted(i)) << where;
    }
  }
}

}  // namespace
}  // namespace qv::screens
