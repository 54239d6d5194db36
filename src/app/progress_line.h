// progress_line.h: the progress line of quorvel-db's long commands on standard error.
//
//   "\rindex CUSTOMER.DBF: 120,000 of 1,000,000 records (12%), 450,000 records/s"
//
// Invariants:
//  1. Nothing is written unless standard error is a terminal (isatty), so scripts and logs
//     that capture it see only the messages.
//  2. The line is drawn at the first report and then at most four times a second, whatever
//     the rate of reports, and once more when the work is complete; each drawing overwrites the one before (carriage return, blanks
//     over a longer old text).
//  3. The rate is the records done over the time since the first report with this total:
//     a pass with no known total and a pass with one each get their own.
//  4. finish() (and the destructor) wipes the line, leaving the cursor at its start, so the
//     command's own output or error message begins on a clean line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "progress.h"

namespace qv {

class ProgressLine {
 public:
  // `label` begins the line ("index CUSTOMER.DBF").
  explicit ProgressLine(std::string label);
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Records done of `total` (0: not known). Cheap unless a drawing is due.
  void report(std::uint64_t done, std::uint64_t total);
  // The report as a function for the table engine.
  Progress callback() {
    return [this](std::uint64_t done, std::uint64_t total) { report(done, total); };
  }
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  void draw(std::uint64_t done, std::uint64_t total, Clock::time_point now);

  std::string label_;
  bool shown_ = false;  // standard error is a terminal
  bool drawn_ = false;
  std::size_t width_ = 0;  // of the text on the line now
  std::uint64_t total_ = 0;  // of the phase the rate is measured over
  Clock::time_point start_, last_;
};

// "1,234,567"
std::string with_thousands(std::uint64_t n);

}  // namespace qv
