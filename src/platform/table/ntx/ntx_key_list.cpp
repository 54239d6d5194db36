// ntx_key_list.cpp: packed pairs and their sort, eight key bytes at a time.
#include "ntx_key_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "fault.h"

namespace qv {

NtxKeyList::NtxKeyList(std::uint16_t key_size) : key_size_(key_size), stride_(key_size + 4u) {}

void NtxKeyList::reserve(std::size_t n) { pairs_.reserve(n * stride_); }

void NtxKeyList::add(std::string_view key, std::uint32_t recno) {
  if (count_ == std::numeric_limits<std::uint32_t>::max())
    throw Fault("index build: too many keys");
  const std::size_t at = pairs_.size();
  pairs_.resize(at + stride_, ' ');
  std::memcpy(&pairs_[at], key.data(), std::min<std::size_t>(key.size(), key_size_));
  std::memcpy(&pairs_[at + key_size_], &recno, 4);
  ++count_;
  order_.clear();
}

const unsigned char* NtxKeyList::pair(std::size_t i) const {
  const std::size_t at = order_.empty() ? i : order_[i];
  return &pairs_[at * stride_];
}

std::string_view NtxKeyList::key(std::size_t i) const {
  return {reinterpret_cast<const char*>(pair(i)), key_size_};
}

std::uint32_t NtxKeyList::recno(std::size_t i) const {
  std::uint32_t r;
  std::memcpy(&r, pair(i) + key_size_, 4);
  return r;
}

// Eight key bytes from `at` on (fewer at the key's end, then zeros), big-endian, so that
// integer order is byte order.
std::uint64_t NtxKeyList::chunk(std::uint32_t index, std::size_t at) const {
  const unsigned char* p = &pairs_[index * stride_ + at];
  const std::size_t n = std::min<std::size_t>(8, key_size_ - at);
  std::uint64_t v = 0;
  for (std::size_t b = 0; b < 8; ++b) v = (v << 8) | (b < n ? p[b] : 0);
  return v;
}

// Sorts refs[lo, hi), whose prefixes hold key bytes from `at` on and whose keys are equal
// before `at`: on the prefix, then each run of equal prefixes on the next eight bytes, and
// runs of equal keys on the record number. So every comparison is of two integers.
void NtxKeyList::sort_run(std::vector<SortRef>& refs, std::size_t lo, std::size_t hi,
                          std::size_t at) const {
  const auto first = refs.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto last = refs.begin() + static_cast<std::ptrdiff_t>(hi);
  std::sort(first, last, [](const SortRef& a, const SortRef& b) { return a.prefix < b.prefix; });
  const std::size_t next = at + 8;
  for (std::size_t a = lo; a < hi;) {
    std::size_t b = a + 1;
    while (b < hi && refs[b].prefix == refs[a].prefix) ++b;
    if (b - a > 1) {
      if (next < key_size_) {
        for (std::size_t i = a; i < b; ++i) refs[i].prefix = chunk(refs[i].index, next);
        sort_run(refs, a, b, next);
      } else {
        for (std::size_t i = a; i < b; ++i) refs[i].prefix = recno_at(refs[i].index);
        std::sort(refs.begin() + static_cast<std::ptrdiff_t>(a),
                  refs.begin() + static_cast<std::ptrdiff_t>(b),
                  [](const SortRef& x, const SortRef& y) { return x.prefix < y.prefix; });
      }
    }
    a = b;
  }
}

std::uint32_t NtxKeyList::recno_at(std::uint32_t index) const {
  std::uint32_t r;
  std::memcpy(&r, &pairs_[index * stride_ + key_size_], 4);
  return r;
}

void NtxKeyList::sort() {
  order_.clear();
  std::vector<SortRef> refs(count_);
  for (std::size_t i = 0; i < count_; ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    refs[i] = SortRef{chunk(index, 0), index};
  }
  sort_run(refs, 0, count_, 0);
  std::vector<std::uint32_t> order(count_);
  for (std::size_t i = 0; i < count_; ++i) order[i] = refs[i].index;
  std::vector<SortRef>().swap(refs);
  order_ = std::move(order);
}

}  // namespace qv
