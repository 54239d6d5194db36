// ntx_key_list.cpp: packed pairs and their sort on an 8-byte key prefix, then the rest.
#include "ntx_key_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "fault.h"

namespace qv {
namespace {

struct SortRef {
  std::uint64_t prefix;  // the first 8 key bytes, big-endian, so integer order is byte order
  std::uint32_t index;
};

}  // namespace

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

void NtxKeyList::sort() {
  order_.clear();
  std::vector<SortRef> refs(count_);
  const std::size_t head = std::min<std::size_t>(8, key_size_);
  for (std::size_t i = 0; i < count_; ++i) {
    const unsigned char* p = &pairs_[i * stride_];
    std::uint64_t v = 0;
    for (std::size_t b = 0; b < 8; ++b) v = (v << 8) | (b < head ? p[b] : 0);
    refs[i] = SortRef{v, static_cast<std::uint32_t>(i)};
  }
  const std::size_t rest = key_size_ - head;
  std::sort(refs.begin(), refs.end(), [&](const SortRef& a, const SortRef& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const unsigned char* pa = &pairs_[a.index * stride_];
    const unsigned char* pb = &pairs_[b.index * stride_];
    if (rest) {
      const int c = std::memcmp(pa + head, pb + head, rest);
      if (c) return c < 0;
    }
    std::uint32_t ra, rb;
    std::memcpy(&ra, pa + key_size_, 4);
    std::memcpy(&rb, pb + key_size_, 4);
    return ra < rb;
  });
  std::vector<std::uint32_t> order(count_);
  for (std::size_t i = 0; i < count_; ++i) order[i] = refs[i].index;
  std::vector<SortRef>().swap(refs);
  order_ = std::move(order);
}

}  // namespace qv
