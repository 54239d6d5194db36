// ordered_output.cpp: the workers, the writer and the hand-over of slots between them
// (ordered_output.h).
//
// Slot k lies at slots_[k - first_] from its submit until the writer has taken its text; the
// workers take jobs in their order (next_job_), so when job k fails every job before it has
// been taken and runs to its end.
#include "ordered_output.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace qv {

OrderedOutput::OrderedOutput(unsigned workers, Sink sink)
    : sink_(std::move(sink)), in_flight_(static_cast<std::size_t>(workers) + 2) {
  if (workers == 0) return;
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  writer_ = std::thread([this] { write(); });
}

OrderedOutput::~OrderedOutput() { close(); }

void OrderedOutput::submit(Job job) {
  if (!writer_.joinable()) {
    sink_(job(inline_buffer_));
    return;
  }
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return stopped_ || slots_.size() < in_flight_; });
  if (error_) std::rethrow_exception(error_);
  Slot slot;
  slot.job = std::move(job);
  if (!spare_.empty()) {
    slot.buffer = std::move(spare_.back());
    spare_.pop_back();
  }
  slots_.push_back(std::move(slot));
  jobs_.notify_one();
}

void OrderedOutput::finish() {
  close();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void OrderedOutput::close() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  jobs_.notify_all();
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  if (writer_.joinable()) writer_.join();
}

void OrderedOutput::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    jobs_.wait(lock, [&] { return stopped_ || closing_ || next_job_ < first_ + slots_.size(); });
    if (stopped_ || next_job_ == first_ + slots_.size()) return;  // closing, nothing left
    const std::uint64_t k = next_job_++;
    Slot& taken = slots_[k - first_];
    Job job = std::move(taken.job);
    std::string buffer = std::move(taken.buffer);
    lock.unlock();
    std::string_view text;
    std::exception_ptr failure;
    try {
      text = job(buffer);
    } catch (...) { failure = std::current_exception(); }
    lock.lock();
    Slot& slot = slots_[k - first_];  // the deque may have grown meanwhile
    slot.at = failure ? 0 : static_cast<std::size_t>(text.data() - buffer.data());
    slot.size = failure ? 0 : text.size();
    slot.buffer = std::move(buffer);  // a short string's bytes move: the text is kept by place
    slot.done = true;
    if (failure) {
      slot.failed = stopped_ = true;
      if (!error_) error_ = failure;
      room_.notify_all();
    }
    if (k == first_) ready_.notify_one();
  }
}

void OrderedOutput::write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] {
      return (!slots_.empty() && slots_.front().done) || (closing_ && slots_.empty());
    });
    if (slots_.empty() || slots_.front().failed) return;
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    ++first_;
    room_.notify_one();
    lock.unlock();
    try {
      sink_(std::string_view(slot.buffer).substr(slot.at, slot.size));
    } catch (...) {
      lock.lock();
      stopped_ = true;
      if (!error_) error_ = std::current_exception();
      room_.notify_all();
      jobs_.notify_all();
      return;
    }
    lock.lock();
    if (spare_.size() < in_flight_) spare_.push_back(std::move(slot.buffer));
  }
}

unsigned output_workers() {
  if (const char* text = std::getenv("QUORVEL_THREADS")) {
    const long n = std::strtol(text, nullptr, 10);
    if (n == 1) return 0;
    if (n > 1) return static_cast<unsigned>(std::min(n, 64L));
  }
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

}  // namespace qv
