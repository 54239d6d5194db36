// headless.cpp: the scripted back end and the screen reader of the tests.
#include "headless.h"

#include "cell_glyph.h"
#include "cp437.h"

namespace qv {

// Answers key waits from a queue of scripted steps and gives tests a view of the adapter's cells.
// Headless only appends steps; nothing happens until the console calls read_key, which works
// through them and moves scripted keys into a second queue that poll_key empties. A Screen points
// at the live adapter, so its cell reads follow later drawing, while its bell count and times stay
// as they were when it was built.
Screen::Screen(const VideoAdapter& adapter, int bells, std::optional<std::int64_t> wait_limit_ms,
               std::int64_t now_ms)
    : adapter_(&adapter), bells_(bells), wait_limit_ms_(wait_limit_ms), now_ms_(now_ms) {}

std::string Screen::text(int row, int col, int length) const {
  std::string out;
  if (row < 0 || row >= VideoAdapter::kRows) return out;
  // Columns are clipped at both ends: column -2 with length 5 gives columns 0 to 2, and column 78
  // gives two bytes.
  for (int c = std::max(col, 0); c < col + length && c < VideoAdapter::kColumns; ++c)
    out += static_cast<char>(adapter_->char_at(row, c));
  return out;
}

std::string Screen::utf8(int row, int col, int length) const {
  std::string out;
  if (row < 0 || row >= VideoAdapter::kRows) return out;
  for (int c = std::max(col, 0); c < col + length && c < VideoAdapter::kColumns; ++c)
    append_utf8(out, letter(row, c));
  return out;
}

char32_t Screen::letter(int row, int col) const {
  return cell_glyph(adapter_->char_at(row, col), adapter_->page_at(row, col));
}

bool Screen::attr_run(int row, int col, int length, std::uint8_t attr) const {
  if (row < 0 || row >= VideoAdapter::kRows || col < 0 || col + length > VideoAdapter::kColumns)
    return false;
  for (int c = col; c < col + length; ++c)
    if (adapter_->attr_at(row, c) != attr) return false;
  return true;
}

// Each row is searched by itself, so bytes that run on from column 79 into the next row are not
// found. A row has one byte per cell, which makes the match index the column.
std::optional<std::pair<int, int>> Screen::find(std::string_view bytes) const {
  for (int r = 0; r < VideoAdapter::kRows; ++r)
    if (const auto at = row(r).find(bytes); at != std::string::npos)
      return std::pair<int, int>{r, static_cast<int>(at)};
  return std::nullopt;
}

std::string Screen::dump() const {
  std::string out;
  for (int r = 0; r < VideoAdapter::kRows; ++r) out += utf8(r, 0, VideoAdapter::kColumns) + "\n";
  return out;
}

void HeadlessBackend::add_keys(std::vector<int> keys) {
  steps_.push_back({Step::Keys, std::move(keys), {}});
}

void HeadlessBackend::add_check(Check check) {
  steps_.push_back({Step::CheckPoint, {}, std::move(check)});
}

void HeadlessBackend::add_time_out() { steps_.push_back({Step::TimeOut, {}, {}}); }

std::optional<int> HeadlessBackend::poll_key() {
  // Steps still queued do not count as typed: their keys show up here only after a read_key wait
  // has reached them.
  if (pending_.empty()) return std::nullopt;
  const int key = pending_.front();
  pending_.pop_front();
  return key;
}

std::optional<int> HeadlessBackend::read_key(const VideoAdapter& adapter,
                                             std::optional<std::int64_t> deadline_ms) {
  while (pending_.empty()) {
    if (steps_.empty()) throw ScriptEnded{};
    Step step = std::move(steps_.front());
    // The step leaves the queue before it acts, so one that throws is not run again by a later
    // wait.
    steps_.pop_front();
    switch (step.kind) {
      case Step::CheckPoint: {
        std::optional<std::int64_t> limit;
        if (deadline_ms) limit = *deadline_ms - clock_.now_ms();
        step.check(Screen(adapter, bells_, limit, clock_.now_ms()));
        break;
      }
      case Step::Keys: pending_.insert(pending_.end(), step.keys.begin(), step.keys.end()); break;
      case Step::TimeOut:
        if (!deadline_ms) throw ScriptError("time_out() at a key wait without a time limit");
        clock_.advance_to(*deadline_ms);
        return std::nullopt;
    }
  }
  return poll_key();
}

Headless::Headless(int mode)
    : backend_(clock_, mode != 7), console_(backend_, clock_, mode == 7 ? 7 : 3) {}

Screen Headless::screen() const {
  return Screen(console_.adapter(), backend_.bells(), std::nullopt, clock_.now_ms());
}

Headless& Headless::keys(std::initializer_list<int> codes) {
  backend_.add_keys(std::vector<int>(codes));
  return *this;
}

Headless& Headless::keys(const std::vector<int>& codes) {
  backend_.add_keys(codes);
  return *this;
}

Headless& Headless::type(std::string_view text) {
  std::vector<int> codes;
  // Through uint8_t, as a byte above 127 would give a negative key code where char is signed.
  for (char c : text) codes.push_back(static_cast<std::uint8_t>(c));
  backend_.add_keys(std::move(codes));
  return *this;
}

Headless& Headless::then(Check check) {
  backend_.add_check(std::move(check));
  return *this;
}

Headless& Headless::time_out() {
  backend_.add_time_out();
  return *this;
}

// Only the end of the script becomes false; a ScriptError or an exception of the program itself
// passes through to the test.
bool Headless::run(const std::function<void()>& program) {
  try {
    program();
    return true;
  } catch (const ScriptEnded&) { return false; }
}

}  // namespace qv
