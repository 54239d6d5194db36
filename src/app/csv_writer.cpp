// csv_writer.cpp: the quoting test, and the rows of records.
//
// A row is made from a map of the record's bytes that need quotes (one bit a byte), worked
// out sixteen bytes at a time; each field then asks the map for the bits of its own bytes.
#include "csv_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {
namespace {

bool special(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

// The bits of the 16 bytes at p that need quotes.
std::uint32_t quote_bits16(const char* p) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i seen = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')), _mm_cmpeq_epi8(x, _mm_set1_epi8('"'))),
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(seen));
#else
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(special(p[i])) << i;
  return bits;
#endif
}

// The bits of the 16 bytes at p that need quotes, and those that are quote characters.
std::pair<std::uint32_t, std::uint32_t> quote_bits16_both(const char* p) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i quote = _mm_cmpeq_epi8(x, _mm_set1_epi8('"'));
  const __m128i seen = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')), quote),
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(seen)),
          static_cast<std::uint32_t>(_mm_movemask_epi8(quote))};
#else
  std::uint32_t quotes = 0;
  for (int i = 0; i < 16; ++i) quotes |= static_cast<std::uint32_t>(p[i] == '"') << i;
  return {quote_bits16(p), quotes};
#endif
}

// Copies n bytes 16 at a time: up to 15 bytes past the end of both are read and written.
void copy_over(char* to, const char* from, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 16) std::memcpy(to + i, from + i, 16);
}

}  // namespace

bool needs_quotes(std::string_view v) {
  std::size_t i = 0;
  for (; i + 16 <= v.size(); i += 16)
    if (quote_bits16(v.data() + i) != 0) return true;
  for (; i < v.size(); ++i)
    if (special(v[i])) return true;
  return false;
}

void put_csv(std::string& out, std::string_view v) {
  if (!needs_quotes(v)) {
    out.append(v);
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

RecordCsv::RecordCsv(const DbfTable& table) {
  row_bytes_ = 1 + 2;
  for (const FieldInfo& f : table.fields()) {
    Field field{static_cast<std::size_t>(f.offset),
                static_cast<std::size_t>(f.width),
                f.type == 'M' || binary_field(f),
                {}};
    for (std::size_t first = field.offset, left = field.width; left > 0;) {
      const std::size_t bit = first % 64, take = std::min<std::size_t>(left, 64 - bit);
      field.masks.push_back({first / 64, take == 64 ? ~0ULL : ((1ULL << take) - 1) << bit});
      first += take;
      left -= take;
    }
    has_memo_ |= field.memo;
    row_bytes_ += 1 + field.width;
    fields_.push_back(std::move(field));
  }
  record_length_ = table.header().record_length;
  const std::size_t blocks = (record_length_ + 15) / 16;
  padded_.assign(blocks * 16 + 16, '\0');
  map_.assign((blocks * 16 + 63) / 64, 0);
}

void RecordCsv::map_quotes(std::string_view record) const {
  std::memcpy(padded_.data(), record.data(), record.size());
  std::fill(map_.begin(), map_.end(), 0);
  for (std::size_t i = 0; i + 16 < padded_.size(); i += 16)
    map_[i / 64] |= static_cast<std::uint64_t>(quote_bits16(padded_.data() + i)) << (i % 64);
}

bool RecordCsv::quoted(const Field& f, const std::uint64_t* map) {
  std::uint64_t any = 0;
  for (const auto& [word, mask] : f.masks) any |= map[word] & mask;
  return any != 0;
}

// Without memo fields and quotes in the record (the usual case), the row is written in
// place: at most the plain row and two quotes a field, cut to what was written.
void RecordCsv::put(std::string& out, DbfTable& table) const {
  const std::string_view record = table.record_bytes();
  if (!has_memo_ && record.size() + 16 <= padded_.size()) {
    map_quotes(record);
    if (record.find('"') == std::string_view::npos) {
      put_plain(out, record[0] == '*');
      return;
    }
  }
  if (!has_memo_) {
    put_quoted(out, record);
    return;
  }
  if (record[0] == '*') out += '*';
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    out += ',';
    if (table.fields()[i].type == 'M')
      put_csv(out, table.memo_text(static_cast<int>(i)));
    else if (fields_[i].memo)
      put_csv(out, table.stored_text(static_cast<int>(i)));
    else
      put_csv(out, record.substr(fields_[i].offset, fields_[i].width));
  }
  out += "\r\n";
}

// The row of a record without memo fields, through put_csv field by field.
void RecordCsv::put_quoted(std::string& out, std::string_view record) const {
  if (record[0] == '*') out += '*';
  for (const Field& f : fields_) {
    out += ',';
    put_csv(out, record.substr(f.offset, f.width));
  }
  out += "\r\n";
}

// The record (in padded_) without a quote character: a field with a comma, CR or LF is
// put in quotes as it stands.
void RecordCsv::put_plain(std::string& out, bool deleted) const {
  const std::size_t at = out.size();
  out.resize(at + row_bytes_ + 2 * fields_.size() + 16);
  char* p = out.data() + at;
  if (deleted) *p++ = '*';
  for (const Field& f : fields_) {
    *p++ = ',';
    const bool q = quoted(f, map_.data());
    if (q) *p++ = '"';
    copy_over(p, padded_.data() + f.offset, f.width);
    p += f.width;
    if (q) *p++ = '"';
  }
  *p++ = '\r';
  *p++ = '\n';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// Each record's two maps (bytes to quote, and quote characters alone) worked out from the
// block where it lies, then its row: a record without quote characters written in place,
// any other through put_quoted. The bytes past the record that the last loads read (the next
// record's, or the 16 to spare) set bits that no field's mask holds, and are cut from the
// quote characters. The buffer has room for a row in place for every record left, and grows
// when a row through put_quoted would leave less.
std::string_view RecordCsv::rows_of_block(std::string& buffer, const char* records,
                                          std::size_t n) const {
  const std::size_t in_place = most_row_bytes();
  if (buffer.size() < n * in_place + 16) buffer.resize(n * in_place + 16);
  std::vector<std::uint64_t> map(map_.size());
  std::size_t at = 0;
  std::string slow;
  for (std::size_t r = 0; r < n; ++r) {
    const char* record = records + r * record_length_;
    std::uint32_t quotes = 0;
    for (std::size_t i = 0; i < record_length_; i += 16) {
      auto [special_bits, quote_bits] = quote_bits16_both(record + i);
      if (i % 64 == 0) map[i / 64] = 0;
      map[i / 64] |= static_cast<std::uint64_t>(special_bits) << (i % 64);
      if (record_length_ - i < 16) quote_bits &= (1u << (record_length_ - i)) - 1;
      quotes |= quote_bits;
    }
    if (quotes != 0) {
      slow.clear();
      put_quoted(slow, std::string_view(record, record_length_));
      const std::size_t needed = at + slow.size() + (n - r - 1) * in_place + 16;
      if (buffer.size() < needed) buffer.resize(needed);
      std::memcpy(buffer.data() + at, slow.data(), slow.size());
      at += slow.size();
      continue;
    }
    char* const start = buffer.data() + at;
    char* p = start;
    if (record[0] == '*') *p++ = '*';
    for (const Field& f : fields_) {
      *p++ = ',';
      const bool q = quoted(f, map.data());
      if (q) *p++ = '"';
      copy_over(p, record + f.offset, f.width);
      p += f.width;
      if (q) *p++ = '"';
    }
    *p++ = '\r';
    *p++ = '\n';
    at += static_cast<std::size_t>(p - start);
  }
  return std::string_view(buffer.data(), at);
}

}  // namespace qv
