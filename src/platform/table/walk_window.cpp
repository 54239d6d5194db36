// walk_window.cpp: a walk's next records, read in file order.
#include "walk_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv {

std::size_t WalkWindow::room(std::size_t budget, std::size_t record_length) {
  return std::max(kMinRoom, budget / (std::max<std::size_t>(1, record_length) + kSlotCost));
}

void WalkWindow::configure(std::uint64_t first_offset, std::size_t record_length) {
  clear();
  first_offset_ = first_offset;
  record_length_ = std::max<std::size_t>(1, record_length);
}

void WalkWindow::clear() {
  order_.clear();
  by_recno_.clear();
  next_ = 0;
}

void WalkWindow::read(const TableFile& file, std::uint32_t count,
                      std::vector<std::uint32_t>& recnos) {
  order_.swap(recnos);
  by_recno_.clear();
  next_ = 0;
  for (std::size_t slot = 0; slot < order_.size(); ++slot) {
    const std::uint32_t n = order_[slot];
    if (n >= 1 && n <= count)
      by_recno_.push_back(static_cast<std::uint64_t>(n) << 32 | slot);
    else
      order_[slot] = 0;
  }
  sort_by_recno();
  bytes_.resize(order_.size() * record_length_);
  for (std::size_t from = 0, to = 0; from < by_recno_.size(); from = to) {
    to = stretch_end(from);
    read_stretch(file, from, to);
  }
  std::erase_if(by_recno_, [this](std::uint64_t e) { return order_[e & 0xFFFFFFFFu] == 0; });
}

// Invariant 3: the entries of by_recno_ from `from` on that one read takes, up to the one
// returned.
std::size_t WalkWindow::stretch_end(std::size_t from) const {
  const std::uint64_t first = by_recno_[from] >> 32;
  std::uint64_t last = first;
  std::size_t to = from + 1;
  for (; to < by_recno_.size(); ++to) {
    const std::uint64_t n = by_recno_[to] >> 32;
    if ((n - last) * record_length_ > kGapBytes + record_length_ ||
        (n - first + 1) * record_length_ > kReadBytes)
      break;
    last = n;
  }
  return to;
}

// Two passes of a radix sort over the record numbers (the upper half), each of 16 bits: the
// entries stay in slot order within a record, so a record named twice keeps its slots.
void WalkWindow::sort_by_recno() {
  spare_.resize(by_recno_.size());
  std::vector<std::size_t> at(65536);
  for (int shift : {32, 48}) {
    std::fill(at.begin(), at.end(), 0);
    for (std::uint64_t e : by_recno_) ++at[(e >> shift) & 0xFFFF];
    std::size_t sum = 0;
    for (std::size_t& a : at) sum += std::exchange(a, sum);
    for (std::uint64_t e : by_recno_) spare_[at[(e >> shift) & 0xFFFF]++] = e;
    by_recno_.swap(spare_);
  }
}

// The records of entries from .. to - 1 of by_recno_ (one stretch of the file) with one read,
// each copied into its slot; a record the read did not reach is no longer held.
void WalkWindow::read_stretch(const TableFile& file, std::size_t from, std::size_t to) {
  const std::uint64_t first = by_recno_[from] >> 32, last = by_recno_[to - 1] >> 32;
  stretch_.resize((last - first + 1) * record_length_);
  const std::size_t got =
      file.read_at(first_offset_ + (first - 1) * record_length_, stretch_.data(), stretch_.size());
  for (std::size_t k = from; k < to; ++k) {
    const std::size_t slot = by_recno_[k] & 0xFFFFFFFFu;
    const std::size_t at = ((by_recno_[k] >> 32) - first) * record_length_;
    if (at + record_length_ <= got)
      std::memcpy(slot_bytes(slot), stretch_.data() + at, record_length_);
    else
      order_[slot] = 0;
  }
}

std::uint32_t WalkWindow::slot_of(std::uint32_t n) const {
  const std::uint64_t key = static_cast<std::uint64_t>(n) << 32;
  const auto found = std::lower_bound(by_recno_.begin(), by_recno_.end(), key);
  if (found == by_recno_.end() || (*found >> 32) != n)
    return static_cast<std::uint32_t>(order_.size());
  return static_cast<std::uint32_t>(*found & 0xFFFFFFFFu);
}

bool WalkWindow::serve(std::uint32_t n, char* out) {
  if (n == 0) return false;
  std::size_t slot = next_;
  if (slot >= order_.size() || order_[slot] != n) {
    slot = slot_of(n);
    if (slot >= order_.size()) return false;
  }
  next_ = slot + 1;
  std::memcpy(out, slot_bytes(slot), record_length_);
  return true;
}

void WalkWindow::patch(std::uint32_t n, std::size_t offset, std::string_view bytes) {
  if (n == 0 || offset + bytes.size() > record_length_) return;
  const std::uint64_t key = static_cast<std::uint64_t>(n) << 32;
  for (auto e = std::lower_bound(by_recno_.begin(), by_recno_.end(), key);
       e != by_recno_.end() && (*e >> 32) == n; ++e)
    std::memcpy(slot_bytes(*e & 0xFFFFFFFFu) + offset, bytes.data(), bytes.size());
}

}  // namespace qv
