// sort_order.h: a private order of an area's records by one field, held in memory only:
// the browse's sort by a column. It writes nothing, anywhere.
//
// Keys, per field type:
//   | Type              | Key                                                        |
//   |-------------------|------------------------------------------------------------|
//   | C, D, L and other | the field's bytes as stored (a blank date sorts first)     |
//   | N, F              | the value (decode_number) in 8 bytes whose byte order is   |
//   |                   | the numbers' order; a blank field (8 zero bytes) below all |
//   | M                 | none: a memo field cannot be sorted on (Fault)             |
// Invariants:
//  1. The order is by key, then by record number; descending reverses the keys, record
//     numbers still rising among equal keys. Deleted records take their places as others.
//  2. Before every step the order is made current with the table file: when the file's
//     change stamp (table_file.h) differs from the one the keys were last read at, or the
//     keys were read within kSettleMs of the stamp's first sighting (a later write in the
//     same tick of the file system's clock would leave the stamp as it was), every key is
//     read again and each record whose key changed, and each new one, takes its place. So
//     another station's edit or append, like this program's own, shows at its place at the
//     next move, as it does in an index.
//  3. The sort is no observer of the table: the area's index, if any, goes on following
//     every change while the sort orders the browse (WorkArea::set_view_order).
//  4. The keys are read from the file in blocks (DbfTable::read_records): the record
//     buffer is never moved by a reread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "work_areas.h"

namespace qv {

class SortOrder final : public RecordOrder {
 public:
  static constexpr std::int64_t kSettleMs = 50;

  // Reads every key of `table` by field `field` (0-based); a Fault for a memo field.
  SortOrder(DbfTable& table, int field, bool descending);

  int field() const { return field_; }
  bool descending() const { return descending_; }
  // How many times the keys were read (the build included).
  std::uint64_t reads() const { return reads_; }

  std::uint32_t first(DbfTable& table) override;
  std::uint32_t last(DbfTable& table) override;
  std::uint32_t next(DbfTable& table, std::uint32_t recno) override;
  std::uint32_t previous(DbfTable& table, std::uint32_t recno) override;
  void on_table_event(DbfTable& table, TableEvent event) override { (void)table, (void)event; }

 private:
  void refresh(DbfTable& table);
  std::string read_keys(DbfTable& table) const;
  void take_keys(std::string keys);
  std::string_view key(std::uint32_t recno) const {
    return std::string_view(keys_).substr((recno - 1) * width_, width_);
  }
  std::size_t count() const { return keys_.size() / width_; }
  bool before(std::uint32_t a, std::uint32_t b) const;
  void number_places();

  int field_;
  bool descending_;
  FieldInfo info_;
  bool number_ = false;
  std::size_t width_ = 1;  // of every key
  std::string keys_;  // the keys of records 1, 2, ..., each width_ bytes
  std::vector<std::uint32_t> order_;  // record numbers in order
  std::vector<std::uint32_t> place_;  // place_[r - 1]: where record r stands in order_
  TableFile::Stamp stamp_;
  std::int64_t seen_at_ = 0;  // when stamp_ was first seen (steady clock, ms)
  std::int64_t read_at_ = 0;  // when the keys were last read
  std::uint64_t reads_ = 0;
};

}  // namespace qv
