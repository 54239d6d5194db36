// index_set.h: several .NTX indexes of one table kept current together in one work area.
//
// A work area follows one index at a time; a program that changes a table for its users
// (an import that appends rows) must keep every index of the table current, not only the
// one that orders the area.
// Invariants:
//  1. The first index orders the area; every index sees every change of the table, in the
//     order they were opened (so their locks are taken in one order).
//  2. A file named twice (under any spelling or link) is opened once.
//  3. A change announced to the indexes and then abandoned is abandoned for all of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "function_registry.h"
#include "index_order.h"
#include "work_areas.h"

namespace qv {

class IndexSet final : public RecordOrder {
 public:
  explicit IndexSet(std::vector<std::unique_ptr<IndexOrder>> indexes);
  std::size_t size() const { return indexes_.size(); }

  std::uint32_t first(DbfTable& table) override;
  std::uint32_t last(DbfTable& table) override;
  std::uint32_t next(DbfTable& table, std::uint32_t recno) override;
  std::uint32_t previous(DbfTable& table, std::uint32_t recno) override;
  void on_table_event(DbfTable& table, TableEvent event) override;
  void before_write(DbfTable& table, TableEvent coming) override;
  void write_abandoned(DbfTable& table) override;
  // Every index notes the record, or none does.
  bool note_appending(DbfTable& table) override;
  // Each index in turn; a Fault from one leaves the others to write_abandoned, which puts
  // back those that committed.
  void before_block_write(DbfTable& table, std::uint32_t first, std::uint32_t last) override;
  void appending_ended(DbfTable& table) noexcept override;
  std::vector<std::string> rewritten_files() override;
  void write_rewritten(DbfTable& table) override;
  const std::vector<std::unique_ptr<IndexOrder>>& indexes() const { return indexes_; }
  // Each index in turn; a Fault from one leaves the entries in it and in those after it,
  // while the indexes before it have lost theirs.
  void withdraw_appended(DbfTable& table, std::uint32_t first, std::uint32_t last) override;

 private:
  std::vector<std::unique_ptr<IndexOrder>> indexes_;
};

// Closes the area's indexes and opens every index of `names` over its table (each as
// open_index would: a missing or damaged file is a Fault), then goes to the first record in
// the first index's order. No names: record order.
void open_indexes(WorkArea& area, const std::vector<std::string>& names,
                  const FunctionRegistry* functions = nullptr);

}  // namespace qv
