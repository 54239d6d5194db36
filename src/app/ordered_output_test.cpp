// Tests of OrderedOutput: texts in their order whatever order the workers finish in, jobs
// that leave their text anywhere in a buffer used before, the bound on jobs in flight, and
// a failing job or sink.
#include "ordered_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// Job k's text: of a size that varies from none to tens of kilobytes (short ones kept in
// the string itself), written at an offset into a buffer that holds an earlier job's bytes.
std::string text_of(int k) {
  const std::size_t size = static_cast<std::size_t>(k * 7919 % 40000) * (k % 3);
  return std::to_string(k) + ":" + std::string(size, static_cast<char>('a' + k % 26)) + "\n";
}

OrderedOutput::Job job_of(int k) {
  return [k](std::string& buffer) {
    std::mt19937 rng(static_cast<unsigned>(k));
    volatile unsigned spin = 0;  // some jobs take far longer, so they finish out of order
    for (unsigned i = 0, n = rng() % 4 == 0 ? 200000 : 10; i < n; i = i + 1) spin = spin + i;
    const std::string text = text_of(k);
    const std::size_t at = k % 5;
    if (buffer.size() < at + text.size()) buffer.resize(at + text.size(), '#');
    buffer.replace(at, text.size(), text);
    return std::string_view(buffer).substr(at, text.size());
  };
}

TEST(OrderedOutput, TextsComeInTheOrderOfTheJobsWithAnyNumberOfWorkers) {
  std::string expected;
  for (int k = 0; k < 300; ++k) expected += text_of(k);
  for (const unsigned workers : {0u, 1u, 3u, 8u}) {
    std::string written;
    std::atomic<int> sinks{0};
    OrderedOutput output(workers, [&](std::string_view text) {
      ++sinks;
      written += text;
    });
    for (int k = 0; k < 300; ++k) {
      output.submit(job_of(k));
      // What is submitted and not yet written stays within the bound (one being written).
      ASSERT_LE(k + 1 - sinks.load(), static_cast<int>(output.in_flight()) + 1) << workers;
    }
    output.finish();
    EXPECT_EQ(sinks.load(), 300) << workers;
    EXPECT_TRUE(written == expected) << workers << " workers: the texts differ";
  }
}

TEST(OrderedOutput, AFailingJobEndsTheTextBeforeItAndIsThrown) {
  for (const unsigned workers : {0u, 4u}) {
    std::string written;
    std::string expected;
    for (int k = 0; k < 40; ++k) expected += text_of(k);
    bool thrown = false;
    try {
      OrderedOutput output(workers, [&](std::string_view text) { written += text; });
      for (int k = 0; k < 200; ++k) {
        if (k == 40)
          output.submit([](std::string&) -> std::string_view { throw std::runtime_error("bad"); });
        else
          output.submit(job_of(k));
      }
      output.finish();
    } catch (const std::runtime_error& e) { thrown = std::string(e.what()) == "bad"; }
    EXPECT_TRUE(thrown) << workers;
    EXPECT_TRUE(written == expected) << workers << " workers: " << written.size() << " bytes";
  }
}

TEST(OrderedOutput, AFailingSinkStopsTheWritesAndIsThrown) {
  for (const unsigned workers : {0u, 4u}) {
    int sinks = 0;
    bool thrown = false;
    try {
      OrderedOutput output(workers, [&](std::string_view) {
        if (++sinks == 3) throw std::runtime_error("full");
      });
      for (int k = 0; k < 200; ++k) output.submit(job_of(k));
      output.finish();
    } catch (const std::runtime_error& e) { thrown = std::string(e.what()) == "full"; }
    EXPECT_TRUE(thrown) << workers;
    EXPECT_EQ(sinks, 3) << workers;
  }
}

}  // namespace
}  // namespace qv
