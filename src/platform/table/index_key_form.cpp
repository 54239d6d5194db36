// index_key_form.cpp: the form of an index's keys checked at open (index_key_form.h).
#include "index_key_form.h"

#include "escaped_text.h"
#include "fault.h"

namespace qv {
namespace {

constexpr int kLeadingEntries = 8;  // entries looked at from the start, besides the last

bool digit(char c) { return c >= '0' && c <= '9'; }

void check_entry(const NtxIndex& index) {
  const std::string& key = index.key();
  if (own_numeric_key(key, index.key_decimals())) return;
  throw Fault(index.path() +
              ": the numeric keys of this index are stored as text by another program (key \"" +
              escaped_bytes(key) + "\"), which this program cannot read as its own; " +
              "build the index again");
}

}  // namespace

bool own_numeric_key(std::string_view key, int decimals) {
  if (key.empty()) return false;
  const std::size_t point = decimals > 0 && static_cast<std::size_t>(decimals) < key.size()
                                ? key.size() - static_cast<std::size_t>(decimals) - 1
                                : std::string_view::npos;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool ok = digit(c) || (c == '.' && i == point) || (c == '-' && i == 0);
    if (!ok) return false;
  }
  return true;
}

void refuse_foreign_keys(NtxIndex& index, char key_type) {
  if (key_type != 'N') return;
  int n = 0;
  for (bool ok = index.first(); ok && n < kLeadingEntries; ok = index.next(), ++n)
    check_entry(index);
  if (index.last()) check_entry(index);
}

}  // namespace qv
