// expr_fast_path_test.cpp: the fused nodes and field fast paths against the general path,
// and evaluation per record without allocating.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "dbf_date_parts.h"
#include "expr_agreement.h"
#include "memory_context.h"

// Every allocation of this test program is counted while `counting` is set.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the matching release; GCC
// cannot see that through the replacement and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace qv::test {
namespace {

// Field contents as stored bytes: blanks, garbage numbers, empty and impossible dates,
// negative numbers, texts shorter and longer than the patterns, bytes above 127.
const std::vector<std::string> kNames = {"SMITH", "SMITHSONIAN", "", "SMI", "smith", "SMITH\xE9"};
const std::vector<std::string> kCities = {"London", "toronto", "", "LONDONDERRY", "oN", "\xF6ON", "O"};
const std::vector<std::string> kBalances = {"150.25", "-12.50", "",   "12abc", "--5",     "1.2.3",
                                            "-0.00",  "99999999", " .5", "100",   "1e5", "-"};
const std::vector<std::string> kDates = {"19870115", "",         "20230231", "00000101", "abcdefgh",
                                         "1989123 ", "19891231", "20000229", "19000229", "99991231"};

MemoryTable edge_table() {
  MemoryTable t;
  t.add_field("NAME", 'C', 8);
  t.add_field("CITY", 'C', 10);
  t.add_field("BALANCE", 'N', 8, 2);
  t.add_field("SINCE", 'D', 8);
  for (std::size_t i = 0; i < 2 * kBalances.size(); ++i) {
    t.append();
    t.set("NAME", kNames[i % kNames.size()]);
    t.set("CITY", kCities[(i / 2) % kCities.size()]);
    t.set("BALANCE", kBalances[i % kBalances.size()]);
    t.set("SINCE", kDates[(i * 3) % kDates.size()]);
  }
  return t;
}

TEST(FastPath, FusedFormsAgreeWithTheGeneralPathOnEveryRecord) {
  MemoryTable t = edge_table();
  for (std::size_t r = 0; r <= t.count(); ++r) {  // count() itself is the blank eof record
    SCOPED_TRACE("record " + std::to_string(r));
    t.go(r);
    expect_agreement(t);
  }
}

TEST(FastPath, DatePartsAgreeWithTheDayNumberRoundTrip) {
  std::vector<std::string> bytes = kDates;
  for (const char* b : {"00010101", "00001231", "19991300", "19990100", "20240229", "21000229",
                        "2024022", "202402290", "2024-2-1", "1999/1/1", "19990431", "19990430"})
    bytes.push_back(b);
  for (const std::string& b : bytes) {
    SCOPED_TRACE(b);
    const Ymd want = Date::from_dbf(b).ymd();
    const Ymd got = dbf_date_parts(b);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
  }
}

TEST(FastPath, ConditionsAllocateNothingPerRecord) {
  MemoryTable t = edge_table();
  MemoryScope vars;
  const std::array<const char*, 5> texts = {
      "NAME = 'SMITH' .AND. BALANCE > 100", "'ON' $ UPPER(CITY) .OR. YEAR(SINCE) < 1990",
      "LOWER(CITY) = 'lon' .AND. MONTH(SINCE) > 6", "'NDONDE' $ UPPER(CITY) .OR. DAY(SINCE) = 31",
      ".NOT. NAME == 'SMITH   ' .AND. BALANCE + 1 > 0"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Expression e = Expression::compile(text, t, &vars);
    long hits = 0;
    for (std::size_t r = 0; r < t.count(); ++r) {  // the first pass sizes every buffer
      t.go(r);
      hits += e.evaluate_condition();
    }
    allocations = 0;
    counting = true;
    long again = 0;
    for (std::size_t r = 0; r < t.count(); ++r) {
      t.go(r);
      again += e.evaluate_condition();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(again, hits);
  }
}

}  // namespace
}  // namespace qv::test
