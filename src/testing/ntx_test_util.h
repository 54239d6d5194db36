// ntx_test_util.h: helpers for the index tests: file bytes, and an
// independent reader of index files that parses the pages with its own code, so that the
// tests do not check the library against itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv::ntx_test {

using Entry = std::pair<std::string, std::uint32_t>;  // key, record number

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline unsigned le16(const std::vector<unsigned char>& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8);
}
inline std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return le16(b, at) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}
inline void set16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
  b.at(at) = v & 0xFF;
  b.at(at + 1) = (v >> 8) & 0xFF;
}
inline void set32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

// What the independent walk found. The walk records GoogleTest failures for any page that
// breaks the layout, so a caller only compares the entries.
struct Walked {
  std::vector<Entry> entries;  // in tree order
  unsigned key_size = 0, max_items = 0, depth = 0;
  std::string expression;
  std::size_t pages = 0;
  std::size_t underfull_pages = 0;  // pages other than the root with fewer than max/2 keys
};

class IndependentWalk {
 public:
  explicit IndependentWalk(const std::string& path) : bytes_(read_bytes(path)) {}

  Walked run() {
    EXPECT_GE(bytes_.size(), 1024u);
    EXPECT_EQ(bytes_.size() % 1024, 0u);
    out_.key_size = le16(bytes_, 14);
    out_.max_items = le16(bytes_, 18);
    EXPECT_EQ(le16(bytes_, 12), out_.key_size + 8);
    out_.expression = reinterpret_cast<const char*>(&bytes_[22]);
    visit(le32(bytes_, 4), 1, true);
    return out_;
  }

 private:
  void visit(std::uint32_t page, unsigned depth, bool root) {
    ASSERT_EQ(page % 1024, 0u);
    ASSERT_LT(page, bytes_.size());
    ASSERT_LT(depth, 40u);
    ++out_.pages;
    const unsigned n = le16(bytes_, page);
    ASSERT_LE(n, out_.max_items);
    if (!root && n < out_.max_items / 2) ++out_.underfull_pages;
    std::set<unsigned> offsets;
    for (unsigned i = 0; i <= out_.max_items; ++i) offsets.insert(le16(bytes_, page + 2 + 2 * i));
    EXPECT_EQ(offsets.size(), out_.max_items + 1) << "offsets table is not a permutation";
    for (unsigned i = 0; i <= n; ++i) {
      const std::size_t at = page + le16(bytes_, page + 2 + 2 * i);
      const std::uint32_t child = le32(bytes_, at);
      if (child) {
        visit(child, depth + 1, false);
      } else if (i == 0 && out_.depth == 0) {
        out_.depth = depth;
      } else if (i == 0) {
        EXPECT_EQ(out_.depth, depth) << "leaves at different depths";
      }
      if (i < n)
        out_.entries.emplace_back(
            std::string(reinterpret_cast<const char*>(&bytes_[at + 8]), out_.key_size),
            le32(bytes_, at + 4));
    }
  }

  std::vector<unsigned char> bytes_;
  Walked out_;
};

inline Walked walk_file(const std::string& path) { return IndependentWalk(path).run(); }

// The index at `path`, read by the independent walk, holds the entries of `expected` in key
// order; equal keys may come in any order of their records (another program's files).
inline void expect_entries_in_key_order(const std::string& path,
                                        const std::multiset<Entry>& expected) {
  const Walked walked = walk_file(path);
  EXPECT_TRUE(std::is_sorted(walked.entries.begin(), walked.entries.end(),
                             [](const Entry& a, const Entry& b) { return a.first < b.first; }));
  std::vector<Entry> sorted = walked.entries;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, std::vector<Entry>(expected.begin(), expected.end()));
}

}  // namespace qv::ntx_test
