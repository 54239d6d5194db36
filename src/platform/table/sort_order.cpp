// sort_order.cpp: the in-memory order by one field and its rereads.
#include "sort_order.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <numeric>

#include "dbf_number.h"
#include "fault.h"

namespace qv {

namespace {

constexpr std::uint32_t kBlockRecords = 4096;

// A steady clock, because refresh subtracts two of these times and a change of the wall clock must
// not stretch or shorten the settling time.
std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Eight bytes whose byte order is the order of the numbers; a blank field is eight zero
// bytes, below every number's (the smallest, -DBL_MAX, begins 0x00 0x10).
void number_key(std::string_view bytes, char* out) {
  std::uint64_t bits = 0;
  if (bytes.find_first_not_of(' ') != std::string_view::npos) {
    // Adding 0.0 turns -0.0 into +0.0, so that "-0.00" and "0" get one key and tie.
    bits = std::bit_cast<std::uint64_t>(decode_number(bytes) + 0.0);
    // A negative number has all its bits flipped, so a larger magnitude sorts lower; any other
    // gets its top bit set, which puts it above them. 1.0 (0x3FF0...) becomes 0xBFF0... and -1.0
    // (0xBFF0...) becomes 0x400F....
    bits = (bits >> 63) != 0 ? ~bits : bits | (1ULL << 63);
  }
  // The highest byte goes first, since key comparison runs from the left and takes bytes as
  // unsigned.
  for (int i = 7; i >= 0; --i, bits >>= 8) out[i] = static_cast<char>(bits & 0xFF);
}

}  // namespace

SortOrder::SortOrder(DbfTable& table, int field, bool descending)
    : field_(field), descending_(descending) {
  if (field < 0 || field >= table.field_count()) throw Fault("sort: no such field");
  info_ = table.fields()[static_cast<std::size_t>(field)];
  if (info_.type == 'M') throw Fault(FaultKind::Type, "a memo field cannot be sorted on");
  number_ = info_.type == 'N' || info_.type == 'F';
  // At least 1, because count() divides by it.
  width_ = number_ ? 8 : static_cast<std::size_t>(std::max(1, info_.width));
  refresh(table);
}

bool SortOrder::before(std::uint32_t a, std::uint32_t b) const {
  const int c = key(a).compare(key(b));
  if (c != 0) return descending_ ? c > 0 : c < 0;
  // Two different records are never equal, so the full sort and the merge in take_keys give the
  // same order.
  return a < b;
}

std::string SortOrder::read_keys(DbfTable& table) const {
  const std::uint32_t records = table.record_count();
  std::string keys;
  keys.reserve(static_cast<std::size_t>(records) * width_);
  const auto offset = static_cast<std::size_t>(info_.offset);
  const auto width = static_cast<std::size_t>(info_.width);
  const std::size_t length = table.header().record_length;
  std::string block;
  char number[8];
  for (std::uint32_t first = 1; first <= records; first += kBlockRecords) {
    // With 10000 records the blocks start at 1, 4097 and 8193, and the last asks for 1808.
    const std::uint32_t got =
        table.read_records(first, std::min(kBlockRecords, records - first + 1), block);
    if (got == 0) break;
    for (std::uint32_t i = 0; i < got; ++i) {
      const std::string_view bytes(block.data() + i * length + offset, width);
      if (number_) {
        number_key(bytes, number);
        keys.append(number, 8);
      } else {
        keys.append(bytes);
      }
    }
  }
  return keys;
}

void SortOrder::refresh(DbfTable& table) {
  const std::int64_t now = steady_ms();
  // The stamp is taken before the keys are read: a write that lands during the read then shows as
  // a new stamp at the next step. Taken afterwards, it would hide that write.
  const TableFile::Stamp stamp = table.stamp();
  const bool same = reads_ > 0 && stamp == stamp_;
  // With a stamp first seen and read at 1000 ms, a step at 1030 reads again and so does one at
  // 1060; that read is 60 ms after the sighting, so later steps return here until the stamp
  // changes.
  if (same && read_at_ - seen_at_ >= kSettleMs) return;
  if (!same) {
    stamp_ = stamp;
    seen_at_ = now;
  }
  read_at_ = now;
  ++reads_;
  take_keys(read_keys(table));
}

// The records whose key changed, and the new ones, take their places; a record count that
// went down (the table was rewritten) or many changes: everything is sorted again.
void SortOrder::take_keys(std::string keys) {
  const std::size_t old_count = count();
  const std::size_t new_count = keys.size() / width_;
  std::vector<std::uint32_t> moved;
  if (new_count >= old_count) {
    // key() still gives the old keys here, so this comparison has to come before keys_ is
    // replaced.
    for (std::size_t i = 0; i < new_count; ++i)
      if (i >= old_count || std::string_view(keys).substr(i * width_, width_) !=
                                key(static_cast<std::uint32_t>(i + 1)))
        moved.push_back(static_cast<std::uint32_t>(i + 1));
  }
  // With 800 records up to 100 moved ones are merged in and 101 cause a full sort; below 8 records
  // any change does.
  const bool whole = new_count < old_count || moved.size() > new_count / 8;
  if (moved.empty() && !whole) return;
  keys_ = std::move(keys);
  const auto by_order = [this](std::uint32_t a, std::uint32_t b) { return before(a, b); };
  if (whole) {
    order_.resize(new_count);
    std::iota(order_.begin(), order_.end(), 1U);
    std::sort(order_.begin(), order_.end(), by_order);
  } else {
    std::vector<bool> is_moved(new_count + 1, false);
    for (const std::uint32_t r : moved) is_moved[r] = true;
    // The records left keep their relative order, as their keys are unchanged, so only the moved
    // ones need sorting before the merge.
    std::erase_if(order_, [&](std::uint32_t r) { return is_moved[r]; });
    std::sort(moved.begin(), moved.end(), by_order);
    std::vector<std::uint32_t> merged;
    merged.reserve(new_count);
    std::merge(order_.begin(), order_.end(), moved.begin(), moved.end(), std::back_inserter(merged),
               by_order);
    order_ = std::move(merged);
  }
  number_places();
}

void SortOrder::number_places() {
  // The inverse of order_: for the order 5, 2, 4, 3, 1 it holds 4, 1, 3, 2, 0.
  place_.assign(order_.size(), 0);
  for (std::size_t i = 0; i < order_.size(); ++i)
    place_[order_[i] - 1] = static_cast<std::uint32_t>(i);
}

std::uint32_t SortOrder::first(DbfTable& table) {
  refresh(table);
  return order_.empty() ? 0 : order_.front();
}

std::uint32_t SortOrder::last(DbfTable& table) {
  refresh(table);
  return order_.empty() ? 0 : order_.back();
}

std::uint32_t SortOrder::next(DbfTable& table, std::uint32_t recno) {
  refresh(table);
  if (recno < 1 || recno > order_.size()) return 0;
  // The place is looked up after the refresh, so a record whose key has just changed steps on from
  // its new place.
  const std::size_t at = place_[recno - 1] + 1;
  return at < order_.size() ? order_[at] : 0;
}

std::uint32_t SortOrder::previous(DbfTable& table, std::uint32_t recno) {
  refresh(table);
  if (recno < 1 || recno > order_.size()) return 0;
  const std::uint32_t at = place_[recno - 1];
  return at > 0 ? order_[at - 1] : 0;
}

}  // namespace qv
