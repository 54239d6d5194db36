// table_check.cpp: the checks of quorvel-db check (and of the sharing tests).
#include "table_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "dbf_field.h"
#include "dbt_memo.h"
#include "escaped_text.h"
#include "fault.h"
#include "index_key_form.h"
#include "index_order.h"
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

}  // namespace

std::string check_table(const std::string& path, const Progress& progress) {
  try {
    const TableFile file = TableFile::open_existing(path, false);
    const std::uint64_t size = file.size();
    const DbfHeader h = read_dbf_header(file, size);
    const std::string name = path + ": ";
    if (std::string p = check_size(file, h, size); !p.empty()) return name + p;

    std::vector<int> memo_fields;
    for (std::size_t i = 0; i < h.fields.size(); ++i)
      if (h.fields[i].type == 'M') memo_fields.push_back(static_cast<int>(i));
    std::uint64_t memo_blocks = 0;
    std::string memo_path;
    if (!memo_fields.empty()) {
      memo_path = memo_path_for(path);
      if (!file_exists(memo_path)) return name + "the memo file " + memo_path + " is missing";
      // A last block shorter than a block is whole data (other writers end the file right
      // after the last memo's text): it counts as a block.
      memo_blocks = (std::filesystem::file_size(memo_path) + kMemoBlock - 1) / kMemoBlock;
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
          if (block != 0 && block >= memo_blocks)
            return at + "field " + f.name + " points at memo block " + std::to_string(block) +
                   ", past the end of " + memo_path + " (" + std::to_string(memo_blocks) +
                   " blocks)";
        }
      }
      if (progress) progress(first + n - 1, h.count);
    }
    return "";
  } catch (const Fault& f) { return f.message(); }
}

std::string check_index(DbfTable& table, const std::string& index_path,
                        const FunctionRegistry* functions, const Progress& progress) {
  const std::string name = index_path + ": ";
  try {
    NtxIndex index(index_path, table.exclusive() ? NtxUse::Exclusive : NtxUse::Shared, false);
    index.check();
    RecordContext context(table);
    const Expression key = Expression::compile(index.key_expression(), context, nullptr, functions);
    table.load(1);  // the key's type as the first record gives it
    const char type = key_type_of(key);
    refuse_foreign_keys(index, type);

    struct Entry {
      std::uint32_t recno;
      std::string key;
    };
    std::vector<Entry> entries;
    std::string previous;
    for (bool ok = index.first(); ok; ok = index.next()) {
      if (!entries.empty() && index.key() < previous)
        return name + "keys out of order at record " + std::to_string(index.recno());
      previous = index.key();
      entries.push_back({index.recno(), index.key()});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.recno < b.recno; });
    const std::uint32_t count = table.record_count();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::uint32_t r = entries[i].recno;
      if (r == 0 || r > count)
        return name + "an entry for record " + std::to_string(r) +
               ", which the table does not have";
      if (i > 0 && entries[i - 1].recno == r)
        return name + "record " + std::to_string(r) + " is in the index twice";
    }

    table.load(1);
    std::string expected;
    std::size_t e = 0;
    std::string problem;
    table.begin_scan();
    for (std::uint32_t r = 1; r <= count && problem.empty(); ++r) {
      if (e >= entries.size() || entries[e].recno != r) {
        problem = name + "record " + std::to_string(r) + " is missing from the index";
        break;
      }
      table.load(r);
      record_key_text(key, type, index.key_size(), index.key_decimals(), expected);
      if (expected != entries[e].key)
        problem = name + "record " + std::to_string(r) + ": the index holds the key " +
                  shown(entries[e].key) + ", the record gives " + shown(expected);
      ++e;
      if (progress && (r % kProgressEvery == 0 || r == count)) progress(r, count);
    }
    table.end_scan();
    table.load(0);
    return problem;
  } catch (const Fault& f) {
    const std::string m = f.message();
    return m.rfind(index_path, 0) == 0 ? m : name + m;
  }
}

}  // namespace qv
