// progress_line.cpp: the progress line (progress_line.h).
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace qv {
namespace {

// Redraws one line of text in place on standard error as work advances. report() decides whether a
// drawing is due, draw() builds the text and keeps its width and time, and finish() blanks that
// width and clears the drawn state, so a later report draws at once.
constexpr auto kInterval = std::chrono::milliseconds(250);

}  // namespace

std::string with_thousands(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma precedes a digit when the digits left, this one included, are a multiple of three:
    // 1234567 has 6 left at i = 1 and 3 at i = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

ProgressLine::ProgressLine(std::string label)
    : label_(std::move(label)), shown_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

void ProgressLine::report(std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (total != total_) {  // a new phase of the work (a first pass with no total, then one with it)
    total_ = total;
    start_ = now;
  }
  const bool complete = total > 0 && done == total;  // the last state is always drawn
  if (drawn_ && !complete && now - last_ < kInterval) return;
  draw(done, total, now);
}

void ProgressLine::draw(std::uint64_t done, std::uint64_t total, Clock::time_point now) {
  std::string text = label_ + ": " + with_thousands(done);
  if (total > 0)
    text +=
        " of " + with_thousands(total) + " records (" + std::to_string(done * 100 / total) + "%)";
  else
    text += " records";
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // A report that has just reset start_ has zero elapsed time, so the rate is left out rather than
  // divided by zero.
  if (seconds >= 0.05)
    text += ", " + with_thousands(static_cast<std::uint64_t>(static_cast<double>(done) / seconds)) +
            " records/s";
  std::string line = "\r" + text;
  // Without the blanks, the tail of a longer previous text would stay visible.
  if (text.size() < width_) line.append(width_ - text.size(), ' ');
  width_ = text.size();
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
  last_ = now;
}

void ProgressLine::finish() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
  std::fflush(stderr);
  drawn_ = false;
  width_ = 0;
}

}  // namespace qv
