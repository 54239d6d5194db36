// ntx_key_list.h: the (key, record number) pairs of an index build, packed.
//
// Each pair takes key size + 4 bytes in one buffer (no allocation per key), so a build of
// a million C(20) keys holds 24 MB of pairs; sort() adds 16 bytes per pair while it runs and
// keeps 4 bytes per pair for the order afterwards.
// Invariants:
//  1. Every key is exactly key_size() bytes: shorter ones are blank-padded, longer ones cut.
//  2. After sort(), at(i) gives the pairs in order of key bytes, then record number.
//  3. The sort compares integers only: eight key bytes at a time, a run of keys equal so far
//     sorted again on the next eight, equal keys on the record number; long shared prefixes
//     cost a pass over their run, not a byte comparison per comparison.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

class NtxKeyList {
 public:
  explicit NtxKeyList(std::uint16_t key_size);

  std::uint16_t key_size() const { return key_size_; }
  void reserve(std::size_t pairs);
  void add(std::string_view key, std::uint32_t recno);
  std::size_t size() const { return count_; }

  void sort();
  // The i-th pair in sorted order (in order of adding before sort()).
  std::string_view key(std::size_t i) const;
  std::uint32_t recno(std::size_t i) const;

 private:
  struct SortRef {
    std::uint64_t prefix;  // eight key bytes (or the record number), integer order = byte order
    std::uint32_t index;
  };
  const unsigned char* pair(std::size_t i) const;
  std::uint64_t chunk(std::uint32_t index, std::size_t at) const;
  std::uint32_t recno_at(std::uint32_t index) const;
  void sort_run(std::vector<SortRef>& refs, std::size_t lo, std::size_t hi, std::size_t at) const;

  std::uint16_t key_size_;
  std::size_t stride_;
  std::size_t count_ = 0;
  std::vector<unsigned char> pairs_;
  std::vector<std::uint32_t> order_;  // filled by sort()
};

}  // namespace qv
