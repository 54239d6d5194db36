// program_harness.h: the whole program on the headless console, in a temporary directory.
//
// Each test gets a fresh directory, made current for the test's length, with the tables it
// writes there; the program runs from QUORVEL on with the test's script of keys. The texts
// the tests expect come from the screen catalogues the program draws from; `shows` compares
// one of them with the screen at its place.
// Invariants:
//  1. The directory is removed and the previous current directory restored afterwards.
//  2. Tables are written through the engine (exclusive opens, closed before the program
//     runs), so the program finds them as another program left them.
//  3. The tables the program opens wait for another station's short locks on a virtual
//     clock, as the console's key waits do: a wait that runs out costs no real time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls.h"
#include "dbf_table.h"
#include "headless.h"
#include "keys.h"
#include "os_clock.h"
#include "quorvel.h"
#include "quorvel_program.h"
#include "screen_texts.h"
#include "temp_dir.h"

namespace qv::screens {

struct Row {
  std::vector<Value> values;
  bool deleted = false;
};

// Whether the screen holds `text` from (row, col) on.
inline ::testing::AssertionResult shows(const Screen& s, int row, int col, std::string_view text) {
  const std::string there = s.text(row, col, static_cast<int>(text.size()));
  if (there == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at (" << row << ", " << col << ") \"" << there << "\" in place of \"" << text << "\"";
}
// Whether the screen holds the catalogue's text at its place, followed by `after` (the
// variable part the code writes after it).
inline ::testing::AssertionResult shows(const Screen& s, const PlacedText& t,
                                        std::string_view after = {}) {
  return shows(s, t.row, t.col, std::string(t.text) + std::string(after));
}

// A value of the C(12) NAME field of the test tables, padded as the field stores it.
inline Value text12(const std::string& s) {
  std::string t = s;
  t.resize(12, ' ');
  return Value::character(t);
}

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(int mode = 3) : h_(mode) {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  ~ProgramTest() override {
    program_.reset();
    controls_.reset();
    std::filesystem::current_path(old_);
  }

  Headless& h() { return h_; }
  Program& program() {
    make();
    return *program_;
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  VirtualOsClock& table_clock() { return table_clock_; }

  // Runs QUORVEL; true when it returned by itself (not stopped at the script's end).
  bool run() {
    make();
    return h_.run([&] { status_ = QUORVEL(*program_, &message_); });
  }
  int status() const { return status_; }
  const std::string& message() const { return message_; }

  // A table of `fields` holding `rows`, written and closed.
  void table(const std::string& name, const std::vector<FieldInfo>& fields,
             const std::vector<Row>& rows, Dialect dialect = Dialect::DBase3) {
    DbfTable::create(path(name), fields, 0, FieldRules::New, {}, dialect);
    auto t = DbfTable::open(path(name), OpenMode::Exclusive);
    for (const Row& r : rows) {
      t->append_blank();
      for (std::size_t i = 0; i < r.values.size(); ++i)
        t->replace(static_cast<int>(i), r.values[i]);
      if (r.deleted) t->set_deleted(true);
    }
    t->close();
  }
  // A table NAME C(12), QTY N(5) of `n` records ("NAME1", 1), ("NAME2", 2), ...
  void names_table(const std::string& name, int n) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({{Value::character("NAME" + std::to_string(i)), Value::number(i, 5, 0)}});
    table(name, {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}}, rows);
  }
  // A symbolic link at `name` in the directory to a file outside it that holds "victim"
  // (`dangling`: to none); returns the link's target.
  std::string plant_link(const std::string& name, bool dangling = false) {
    const std::string target = outside_.file(name);
    if (!dangling) std::ofstream(target, std::ios::binary) << "victim";
    std::filesystem::create_symlink(target, path(name));
    return target;
  }
  // What a file holds ("" when there is none).
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Copies a fixture file of another program into the directory.
  void fixture(const std::string& name) {
    std::filesystem::copy_file(std::string(QUORVEL_FIXTURE_DIR) + "/xbase/" + name, path(name));
  }

  // Script pieces.
  Headless& past_title() { return h_.keys({K_ENTER}); }
  // From the file list: the entry `n` (1-based) chosen with Down and Enter.
  Headless& choose(int n) {
    std::vector<int> k(static_cast<std::size_t>(n - 1), K_DOWN);
    k.push_back(K_ENTER);
    return h_.keys(k);
  }
  // "EDIT MODE": the picks so far are opened.
  Headless& edit_mode() { return h_.keys({K_HOME, K_ENTER}); }
  // The index question answered No.
  Headless& no_index() { return h_.keys({K_DOWN, K_ENTER}); }
  // Past the title, entry `n` of the file list picked and opened without an index.
  Headless& browse_entry(int n) {
    past_title();
    choose(n);
    edit_mode();
    return no_index();
  }

 private:
  void make() {
    if (!controls_) controls_ = std::make_unique<Controls>(h_.console());
    if (!program_) {
      program_ = std::make_unique<Program>(*controls_);
      program_->areas.set_clock(table_clock_);
    }
  }

  Headless h_;
  VirtualOsClock table_clock_;
  std::unique_ptr<Controls> controls_;
  std::unique_ptr<Program> program_;
  test::TempDir dir_;
  test::TempDir outside_;  // the targets of planted links
  std::filesystem::path old_;
  int status_ = -1;
  std::string message_;
};

class MonochromeProgramTest : public ProgramTest {
 protected:
  MonochromeProgramTest() : ProgramTest(7) {}
};

}  // namespace qv::screens
