// index_key_form.cpp: the form of an index's keys checked at open (index_key_form.h).
#include "index_key_form.h"

#include "escaped_text.h"
#include "fault.h"

namespace qv {
namespace {

constexpr int kLeadingEntries = 8;  // entries looked at from the start, besides the last

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool own_numeric_key(std::string_view key, int decimals) {
  // Without this an empty key would pass, since the loop below would find no byte to reject.
  if (key.empty()) return false;
  // An 8-byte key with 2 decimals has its point at 8 - 2 - 1 = 5, as in "00012.50". The size test
  // keeps the unsigned subtraction from wrapping; npos matches no position, so every '.' is then
  // refused.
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

std::optional<std::string> foreign_numeric_key(NtxIndex& index, char key_type) {
  if (key_type != 'N') return std::nullopt;
  // Judges the entry under the cursor, so it may run only after a move that succeeded.
  auto foreign = [&] { return !own_numeric_key(index.key(), index.key_decimals()); };
  int n = 0;
  for (bool ok = index.first(); ok && n < kLeadingEntries; ok = index.next(), ++n)
    if (foreign()) return escaped_bytes(index.key());
  // Catches a foreign key sorted beyond the leading entries: of 20 entries, 1 to 8 and 20 are
  // checked.
  if (index.last() && foreign()) return escaped_bytes(index.key());
  return std::nullopt;
}

void refuse_foreign_keys(NtxIndex& index, char key_type) {
  if (const auto key = foreign_numeric_key(index, key_type))
    throw Fault(index.path() +
                ": the numeric keys of this index are stored as text by another program (key \"" +
                *key + "\"), which this program cannot read as its own; build the index again");
}

}  // namespace qv
