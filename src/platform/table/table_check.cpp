// table_check.cpp: the checks of quorvel-db check (and of the sharing tests).
#include "table_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "dbf_field.h"
#include "escaped_text.h"
#include "fault.h"
#include "index_key_form.h"
#include "index_order.h"
#include "memo_file.h"
#include "ntx_index.h"
#include "record_context.h"
#include "table_files.h"
#include "table_file.h"

namespace qv {

namespace {

std::string hex_byte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

std::string shown(const std::string& key) {
  std::string s = key;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return "\"" + escaped_bytes(s) + "\"";
}

// The count and trailing bytes of the records area; "" when they agree with the header.
std::string check_size(const TableFile& file, const DbfHeader& h, std::uint64_t size) {
  const std::uint64_t data = size - h.header_length;
  const std::uint64_t whole = data / h.record_length;
  const std::uint64_t rest = data % h.record_length;
  if (rest > 1) return "the file ends in a partial record (" + std::to_string(rest) + " bytes)";
  if (rest == 1) {
    unsigned char last = 0;
    file.read_at(size - 1, &last, 1);
    if (last != 0x1A) return "the file ends in a stray byte " + hex_byte(last);
  }
  if (whole != h.count)
    return "the header counts " + std::to_string(h.count) + " records, the file holds " +
           std::to_string(whole);
  return "";
}

// The key an index of this expression, type, size and decimals gives the table's current
// record.
struct KeyOfRecord {
  const Expression& key;
  char type;
  std::uint16_t size;
  std::uint16_t decimals;
  void operator()(std::string& out) const { record_key_text(key, type, size, decimals, out); }
};

// What the walk of the index leaves for the scan of the table: one bit a record (its entry
// was met) and, for each group of 64 records, the sum of entry_hash over their entries.
// The scan subtracts the hash of each record's own key from its group; a group left at
// zero holds no record whose entry's key differs from its key (but with odds of 2^-64), a
// group left apart holds one, which a second look finds exactly.
class EntryTally {
 public:
  explicit EntryTally(std::uint32_t count)
      : count_(count), seen_(count / 64 + 1, 0), sums_(count / 64 + 1, 0) {}

  // The problem of the entry (recno, key), "" when there is none.
  std::string add(std::string_view key, std::uint32_t recno) {
    if (recno == 0 || recno > count_)
      return "an entry for record " + std::to_string(recno) + ", which the table does not have";
    std::uint64_t& word = seen_[recno / 64];
    const std::uint64_t bit = std::uint64_t{1} << (recno % 64);
    if (word & bit) return "record " + std::to_string(recno) + " is in the index twice";
    word |= bit;
    sums_[recno / 64] += entry_hash(key, recno);
    return "";
  }
  bool seen(std::uint32_t recno) const { return seen_[recno / 64] >> (recno % 64) & 1; }
  // The record's own key: its group comes out at zero when every key matched.
  void take(std::string_view key, std::uint32_t recno) {
    sums_[recno / 64] -= entry_hash(key, recno);
  }
  bool group_matches(std::uint32_t recno) const { return sums_[recno / 64] == 0; }

 private:
  static std::uint64_t entry_hash(std::string_view key, std::uint32_t recno) {
    std::uint64_t h = NtxIndex::key_hash(key) ^ (recno * 0x9E3779B97F4A7C15ULL);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;  // splitmix64's finaliser
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31);
  }
  std::uint32_t count_;
  std::vector<std::uint64_t> seen_;
  std::vector<std::uint64_t> sums_;
};

// The first record of first..last whose entry's key is not the key it gives now, as a
// problem ("" when none): the index walked again for the entries of those records only.
std::string first_mismatch(DbfTable& table, NtxIndex& index, const KeyOfRecord& key_of,
                           std::uint32_t first, std::uint32_t last) {
  if (first > last) return "";
  std::vector<std::string> held(last - first + 1);
  index.check([&](std::string_view key, std::uint32_t recno) {
    if (recno >= first && recno <= last) held[recno - first] = std::string(key);
    return true;
  });
  std::string expected;
  for (std::uint32_t r = first; r <= last; ++r) {
    table.load(r);
    key_of(expected);
    if (expected != held[r - first])
      return "record " + std::to_string(r) + ": the index holds the key " + shown(held[r - first]) +
             ", the record gives " + shown(expected);
  }
  return "";
}

// Every record of the table in file order against what the walk left in `tally`: the
// first record missing from the index or under another key than its own, "" when none.
std::string compare_with_table(DbfTable& table, NtxIndex& index, const KeyOfRecord& key_of,
                               EntryTally& tally, const Progress& progress) {
  const std::uint32_t count = table.record_count();
  std::string expected, problem;
  std::uint32_t group_start = 1;
  table.begin_scan();
  for (std::uint32_t r = 1; r <= count && problem.empty(); ++r) {
    if (r % 64 == 0) group_start = r;
    if (!tally.seen(r)) {
      table.end_scan();
      problem = first_mismatch(table, index, key_of, group_start, r - 1);
      if (problem.empty()) problem = "record " + std::to_string(r) + " is missing from the index";
      break;
    }
    table.load(r);
    key_of(expected);
    tally.take(expected, r);
    if ((r % 64 == 63 || r == count) && !tally.group_matches(r)) {
      table.end_scan();
      problem = first_mismatch(table, index, key_of, group_start, r);
      if (problem.empty()) problem = "record " + std::to_string(r) + ": keys differ";
      break;
    }
    if (progress && (r % kProgressEvery == 0 || r == count)) progress(r, count);
  }
  if (problem.empty()) table.end_scan();
  return problem;
}

// The dialect's own rules of the header; "" when they hold.
//  - Visual FoxPro: the 263 bytes after the 0x0D (the backlink area) are in the header, and
//    hold a path of printable bytes followed only by NULs.
//  - Every dialect: a binary field (I Y B T) only where the dialect has it, which reading
//    already holds, and a memo field of the dialect's width.
std::string check_dialect(const DbfHeader& h) {
  if (h.dialect != Dialect::VisualFoxPro) return "";
  if (h.header_length < header_length_for(h.dialect, h.fields.size()) ||
      h.backlink.size() < kBacklinkBytes)
    return "the header has no room for the " + std::to_string(kBacklinkBytes) +
           "-byte backlink area of a Visual FoxPro table (header length " +
           std::to_string(h.header_length) + ")";
  const std::string_view area = std::string_view(h.backlink).substr(0, kBacklinkBytes);
  const std::size_t nul = std::min(area.find('\0'), area.size());
  for (std::size_t i = 0; i < area.size(); ++i) {
    const auto c = static_cast<unsigned char>(area[i]);
    if (i < nul ? c < 0x20 : c != 0)
      return "the backlink area holds the byte " + hex_byte(c) + " at offset " + std::to_string(i) +
             " (a path, then NULs)";
  }
  return "";
}

}  // namespace

std::string check_table(const std::string& path, const Progress& progress) {
  try {
    const TableFile file = TableFile::open_existing(path, false);
    const std::uint64_t size = file.size();
    const DbfHeader h = read_dbf_header(file, size);
    const std::string name = path + ": ";
    if (std::string p = check_size(file, h, size); !p.empty()) return name + p;
    if (std::string p = check_dialect(h); !p.empty()) return name + p;

    std::vector<int> memo_fields;
    for (std::size_t i = 0; i < h.fields.size(); ++i)
      if (h.fields[i].type == 'M') memo_fields.push_back(static_cast<int>(i));
    const std::unique_ptr<MemoFile> memo = new_memo_file(h.memo_format());
    std::uint64_t memo_end = 0;  // the block after the last of every memo in use
    if (!memo_fields.empty()) {
      const std::string memo_path = memo_path_for(path, h.memo_format());
      if (!file_exists(memo_path)) return name + "the memo file " + memo_path + " is missing";
      memo->open(memo_path, false);
      if (std::string p = memo->check_header(); !p.empty()) return memo_path + ": " + p;
    }

    constexpr std::uint32_t kBlockRecords = 4096;
    std::string buffer;
    for (std::uint32_t first = 1; first <= h.count; first += kBlockRecords) {
      const std::uint32_t n = std::min(kBlockRecords, h.count - first + 1);
      buffer.resize(static_cast<std::size_t>(n) * h.record_length);
      file.read_at(h.header_length + static_cast<std::uint64_t>(first - 1) * h.record_length,
                   buffer.data(), buffer.size());
      for (std::uint32_t r = 0; r < n; ++r) {
        const std::string_view rec(buffer.data() + static_cast<std::size_t>(r) * h.record_length,
                                   h.record_length);
        const std::string at = name + "record " + std::to_string(first + r) + ": ";
        if (rec[0] != ' ' && rec[0] != '*')
          return at + "deletion flag " + hex_byte(static_cast<unsigned char>(rec[0]));
        for (int m : memo_fields) {
          const FieldInfo& f = h.fields[static_cast<std::size_t>(m)];
          const auto bytes =
              rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
          std::uint32_t block = 0;
          try {
            block = memo_block_of(bytes, path);
          } catch (const Fault&) {
            return at + "field " + f.name + " holds \"" + std::string(bytes) +
                   "\", not a memo block";
          }
          if (block == 0) continue;
          std::uint64_t end = 0;
          if (std::string p = memo->check_memo(block, end); !p.empty())
            return at + "field " + f.name + " " + p;
          memo_end = std::max(memo_end, end);
        }
      }
      if (progress) progress(first + n - 1, h.count);
    }
    if (memo->is_open())
      if (std::string p = memo->check_next_free(memo_end); !p.empty())
        return memo->file().name() + ": " + p;
    return "";
  } catch (const Fault& f) { return f.message(); }
}

std::string check_index(DbfTable& table, const std::string& index_path,
                        const FunctionRegistry* functions, const Progress& progress) {
  const std::string name = index_path + ": ";
  try {
    NtxIndex index(index_path, table.exclusive() ? NtxUse::Exclusive : NtxUse::Shared, false);
    EntryTally tally(table.record_count());
    std::string problem;
    index.check([&](std::string_view entry_key, std::uint32_t recno) {
      problem = tally.add(entry_key, recno);
      return problem.empty();
    });
    RecordContext context(table);
    const Expression key = Expression::compile(index.key_expression(), context, nullptr, functions);
    table.load(1);  // the key's type as the first record gives it
    const KeyOfRecord key_of{key, key_type_of(key), index.key_size(), index.key_decimals()};
    refuse_foreign_keys(index, key_of.type);
    if (!problem.empty()) return name + problem;
    problem = compare_with_table(table, index, key_of, tally, progress);
    table.load(0);
    return problem.empty() ? problem : name + problem;
  } catch (const Fault& f) {
    const std::string m = f.message();
    return m.rfind(index_path, 0) == 0 ? m : name + m;
  }
}

}  // namespace qv
