// files_script.h: script pieces and fixtures for the tests of the file and view commands.
//
// Invariants:
//  1. Tables are named so that the file list sorts them in the order the tests pick them;
//     open(n) picks the first n names of the list, area k holding the k-th, without indexes.
//  2. Index files are built through the engine on a closed table, as another program would
//     leave them.
#pragma once

#include <string>
#include <vector>

#include "colour_text.h"
#include "index_order.h"
#include "program_harness.h"
#include "work_areas.h"

namespace qv::screens {

inline constexpr int kCtrlY = 25;  // clears an entry field from the cursor on

inline std::uint8_t standard_of(const char* colour) { return parse_colour_text(colour).standard; }
inline std::uint8_t enhanced_of(const char* colour) { return parse_colour_text(colour).enhanced; }

class FilesTest : public ProgramTest {
 protected:
  // Past the title, the first `n` names of the list picked and opened without indexes.
  Headless& open_first(int n) {
    past_title();
    for (int i = 0; i < n; ++i) choose(3);
    edit_mode();
    for (int i = 1; i < n; ++i) no_index();
    return no_index();
  }
  // F8 and item `item` of the file menu.
  Headless& file_menu(int item) {
    std::vector<int> k{K_F8};
    for (int i = 1; i < item; ++i) k.push_back(K_DOWN);
    k.push_back(K_ENTER);
    return h().keys(k);
  }
  // Entry `n` (1-based) of a list chooser: Home, n - 1 Downs, Enter.
  Headless& pick(int n) {
    std::vector<int> k{K_HOME};
    for (int i = 1; i < n; ++i) k.push_back(K_DOWN);
    k.push_back(K_ENTER);
    return h().keys(k);
  }
  // The index `name` over `key` of the table `table`, built and closed.
  void index_file(const std::string& table, const std::string& key, const std::string& name) {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path(table), OpenMode::Exclusive));
    build_index(areas.current(), key, path(name));
  }
  // A table NAME C(12), QTY N(5) of `n` records in descending name order: ("NAME<n>", n) first.
  void reversed_table(const std::string& name, int n) {
    std::vector<Row> rows;
    for (int i = n; i >= 1; --i)
      rows.push_back({{Value::character("NAME" + std::to_string(i)), Value::number(i, 5, 0)}});
    table(name, {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}}, rows);
  }
  SessionState& S() { return program().S; }
};

}  // namespace qv::screens
