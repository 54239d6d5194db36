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
#include "forwarding_context.h"
#include "memory_context.h"

// Every allocation of this test program is counted while `counting` is set.
namespace {
// Checks that the quick ways of evaluating an expression give the same answers as the general one.
// Fused nodes, the flat program and the date parts are each run over awkward field contents and
// compared with the slower path. The last test uses the replaced operator new to show that
// repeated evaluation allocates nothing; it alone sets this flag, and only around its second pass.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Replaces the allocator for the whole program, so the library's and the evaluator's allocations
// are counted alike. malloc(0) may return null, which would look like a failure, so at least one
// byte is requested.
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
const std::vector<std::string> kCities = {"London", "toronto", "", "LONDONDERRY",
                                          "oN",     "\xF6ON",  "O"};
const std::vector<std::string> kBalances = {"150.25", "-12.50",   "",    "12abc", "--5", "1.2.3",
                                            "-0.00",  "99999999", " .5", "100",   "1e5", "-"};
const std::vector<std::string> kFlags = {"T", "F", " ", "y", "n", "?", "t"};
const std::vector<std::string> kDates = {"19870115", "",         "20230231", "00000101",
                                         "abcdefgh", "1989123 ", "19891231", "20000229",
                                         "19000229", "99991231"};

MemoryTable edge_table() {
  MemoryTable t;
  t.add_field("NAME", 'C', 8);
  t.add_field("CITY", 'C', 10);
  t.add_field("BALANCE", 'N', 8, 2);
  t.add_field("SINCE", 'D', 8);
  t.add_field("ACTIVE", 'L', 1);
  // 24 records, so each balance occurs twice. The columns advance at different rates to vary the
  // pairings: records 0 and 12 share name and balance but differ in city, date and flag. Stepping
  // the ten dates by 3 reaches all of them, as 3 and 10 have no common factor.
  for (std::size_t i = 0; i < 2 * kBalances.size(); ++i) {
    t.append();
    t.set("NAME", kNames[i % kNames.size()]);
    t.set("CITY", kCities[(i / 2) % kCities.size()]);
    t.set("BALANCE", kBalances[i % kBalances.size()]);
    t.set("SINCE", kDates[(i * 3) % kDates.size()]);
    t.set("ACTIVE", kFlags[i % kFlags.size()]);
    t.set_deleted(i % 5 == 0);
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

// Counts the fields read one by one, so a test can see whether the flat program answered.
class CountingContext final : public ForwardingContext {
 public:
  // Only the calls that read a single field are counted. record_raw is not overridden here, so a
  // record decided from its raw bytes leaves reads at 0.
  explicit CountingContext(MemoryTable& inner) : ForwardingContext(inner) {}
  Value field_value(const FieldRef& ref) override {
    return ++reads, ForwardingContext::field_value(ref);
  }
  std::string_view field_text(const FieldRef& ref, std::string& s) override {
    return ++reads, ForwardingContext::field_text(ref, s);
  }
  double field_number(const FieldRef& ref) override {
    return ++reads, ForwardingContext::field_number(ref);
  }
  Date field_date(const FieldRef& ref) override {
    return ++reads, ForwardingContext::field_date(ref);
  }
  Ymd field_ymd(const FieldRef& ref) override { return ++reads, ForwardingContext::field_ymd(ref); }
  long reads = 0;
};

TEST(FastPath, FlatProgramAnswersPlainRecordsAndLeavesTheRestToTheTree) {
  MemoryTable t;
  t.add_field("NAME", 'C', 8);
  t.add_field("BALANCE", 'N', 12, 2);
  t.add_field("SINCE", 'D', 8);
  t.add_field("ACTIVE", 'L', 1);
  struct Row {
    const char* balance;
    bool flat;  // the flat program can decide the record
  };
  // The rows marked false hold letters, nothing, an exponent or an inner space, which the flat
  // program must hand to the tree. "-12345678.50" and "123456789012" fill all 12 bytes of the
  // field.
  const Row rows[] = {{"150.25", true}, {"-12.50", true},       {"12abc", false},
                      {"", false},      {"1e5", false},         {"-12345678.50", true},
                      {"1.5", true},    {"123456789012", true}, {"1 5", false}};
  for (const Row& r : rows) {
    t.append();
    t.set("NAME", "SMITH");
    t.set("BALANCE", r.balance);
    t.set("SINCE", "19891231");
    t.set("ACTIVE", "T");
  }
  CountingContext counting(t);
  struct Case {
    const char* text;
    bool flat;  // the whole condition is of the shapes read in place
  };
  // The second condition never reads BALANCE, so its flat answer does not depend on the row's
  // number. The last two each contain one part, LEN(NAME) or BALANCE + 0, that is not a plain
  // field relation, and that keeps the whole condition out of the flat program.
  const Case cases[] = {{"NAME = 'SMITH' .AND. BALANCE > 100", true},
                        {"'MI' $ UPPER(NAME) .OR. YEAR(SINCE) < 1990 .AND. .NOT. ACTIVE", true},
                        {"NAME = 'SMITH' .AND. LEN(NAME) > 1", false},
                        {"NAME = 'SMITH' .AND. BALANCE + 0 > 100", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Expression e = Expression::compile(c.text, counting);
    for (std::size_t i = 0; i <= t.count(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      t.go(i);
      // Reset per record, so reads made while compiling or for earlier records do not count.
      counting.reads = 0;
      const std::string got = outcome(e);
      const bool number_read = std::string(c.text).find("BALANCE") != std::string::npos;
      // The test i < t.count() excludes the eof record and also guards rows[i], as the loop runs
      // one past the last row. The row "12abc" is expected flat for the second condition but not
      // for the first.
      const bool by_flat = c.flat && i < t.count() && (rows[i].flat || !number_read);
      EXPECT_EQ(counting.reads == 0, by_flat);
      GeneralContext general(t);
      // The answer is compared on every record, whichever path produced it.
      EXPECT_EQ(got, outcome_of(c.text, general));
    }
  }
}

TEST(FastPath, DatePartsAgreeWithTheDayNumberRoundTrip) {
  std::vector<std::string> bytes = kDates;
  // Adds the edges of validity: year 0 and year 1, month 13 and month 0, 29 February in 2024 and
  // in 2100, 30 and 31 April, texts of 7 and 9 bytes, and separators among the digits.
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
  // The last condition computes BALANCE + 1, so it covers the tree, while the others are built
  // from field relations and case or date-part calls.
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
    // The counter is cleared before counting starts, so what compiling and the first pass
    // allocated is left out.
    allocations = 0;
    counting = true;
    long again = 0;
    for (std::size_t r = 0; r < t.count(); ++r) {
      t.go(r);
      again += e.evaluate_condition();
    }
    // Counting ends before the EXPECT lines, since the test library may allocate for itself.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // Equal hits show that the reused buffers carry nothing over from one record to the next that
    // changes an answer.
    EXPECT_EQ(again, hits);
  }
}

}  // namespace
}  // namespace qv::test
