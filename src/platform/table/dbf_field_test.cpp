// Tests of stored_as_written: bytes it lets a copy move as they stand are exactly the bytes
// the value they decode to is written as, checked on chosen cases and on random bytes.
#include "dbf_field.h"

#include <gtest/gtest.h>

#include <random>

namespace qv {
namespace {

// True when the value decoded from the bytes encodes to the same bytes again. A Fault from
// encode_field counts as a mismatch, so the calling test can still print the bytes that failed.
bool round_trips(const FieldInfo& f, const std::string& bytes) {
  try {
    return encode_field(f, decode_field(f, bytes), "T.DBF") == bytes;
  } catch (...) { return false; }
}

TEST(StoredAsWritten, ChosenCases) {
  const FieldInfo n102{"N", 'N', 10, 2, 0}, n5{"Q", 'N', 5, 0, 0}, d{"D", 'D', 8, 0, 0},
      l{"L", 'L', 1, 0, 0};
  const struct {
    // Refers to the field objects declared above, which outlive the table.
    const FieldInfo& f;
    const char* bytes;
    bool as_written;
  } cases[] = {
      {n102, "  12345.67", true},
      {n102, "     -0.50", true},
      {n102, "      0.00", true},
      {n102, "     -0.00", false},
      {n102, "     12.5 ", false},
      {n102, "    012.50", false},
      {n102, "          ", false},
      {n102, "   1,234.5", false},
      {n102, " +12345.67", false},
      {n5, "   42", true},
      {n5, "  -42", true},
      {n5, "   -0", false},
      {n5, "42   ", false},
      {n5, "  4.2", false},
      {d, "20240229", true},
      {d, "        ", true},
      {d, "20230229", false},
      {d, "2024 229", false},
      {l, "T", true},
      {l, "F", true},
      {l, "t", false},
      {l, "?", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored_as_written(c.f, c.bytes), c.as_written)
        << c.f.name << " \"" << c.bytes << "\"";
    // Only accepted bytes have to round-trip; a refusal merely costs a copy the slower path
    // through a value.
    if (c.as_written) { EXPECT_TRUE(round_trips(c.f, c.bytes)) << c.bytes; }
  }
  EXPECT_TRUE(stored_as_written({"C", 'C', 3, 0, 0}, "a,\""));
}

// Random bytes of numeric shape: whatever is let through must come back the same.
TEST(StoredAsWritten, RandomNumbersLetThroughRoundTrip) {
  // The fixed seed gives the same byte strings on each run, so a failure can be repeated.
  std::mt19937 rng(18);
  // The blank stands twice among the 14 characters and so is drawn twice as often as any other.
  const std::string alphabet = "  -.0123456789";
  int let_through = 0;
  for (int width = 1; width <= 20; ++width) {
    for (int decimals = 0; decimals < width && decimals <= 6; ++decimals) {
      const FieldInfo f{"N", 'N', width, decimals, 0};
      for (int i = 0; i < 3000; ++i) {
        std::string b(static_cast<std::size_t>(width), ' ');
        // Bytes before start stay blank, which makes right-aligned numbers likely; start is below
        // width, so at least one byte is drawn.
        const auto start = rng() % static_cast<unsigned>(width);
        for (std::size_t k = start; k < b.size(); ++k) b[k] = alphabet[rng() % alphabet.size()];
        // Every second round forces a well-formed decimal part, which random characters seldom
        // give: in N(10,2) the point goes to index 7 and digits to 8 and 9.
        if (i % 2 == 0 && decimals > 0 && width - decimals - 1 >= 1) {
          b[static_cast<std::size_t>(width - decimals - 1)] = '.';
          for (std::size_t k = static_cast<std::size_t>(width - decimals); k < b.size(); ++k)
            b[k] = static_cast<char>('0' + rng() % 10);
        }
        if (!stored_as_written(f, b)) continue;
        ++let_through;
        ASSERT_TRUE(round_trips(f, b)) << "N(" << width << "," << decimals << ") \"" << b << "\"";
      }
    }
  }
  // Guards against an empty success: a stored_as_written that refused everything would pass the
  // loop above.
  EXPECT_GT(let_through, 1000);
}

}  // namespace
}  // namespace qv
