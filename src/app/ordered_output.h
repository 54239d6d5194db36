// ordered_output.h: text made on worker threads and written in the order it was asked for
// (dump: the rows of each block of records formatted on its own thread, written in record
// order by one writer).
//
// A job writes its text into a buffer and returns where the text lies in it (the buffer may
// hold what an earlier job left there; a job may grow it or swap a string of its own in, but
// the text it returns lies inside the buffer). The
// sink is handed each job's text in the order the jobs were submitted, whatever order the
// workers finish them in; the buffers go back to the workers to be used again.
// Invariants:
//  1. The sink sees job k's text only after the text of every job before k, and is called
//     from one thread at a time (the writer's; the caller's with no workers).
//  2. At most in_flight() jobs (the workers and two) are queued, running or done and not yet
//     taken by the writer, and one more is being written: submit waits for room, so the
//     memory held is that of about twice as many buffers (those in flight, and as many kept
//     to be used again) whatever the whole output's size.
//  3. A job that throws ends the work there: the texts of the jobs before it are written,
//     none after it; jobs not begun are dropped. A sink that throws ends it at once. The
//     first exception is thrown again by submit (once it is known) and by finish.
//  4. With no workers, submit runs the job and then the sink on the caller's thread: the
//     one-thread text that the threaded one equals byte for byte.
//  5. The destructor writes what was submitted (up to a failed job) and joins the threads;
//     it throws nothing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

class OrderedOutput {
 public:
  using Job = std::function<std::string_view(std::string& buffer)>;
  using Sink = std::function<void(std::string_view text)>;

  // `workers` threads run the jobs and one more writes (none at all for 0).
  OrderedOutput(unsigned workers, Sink sink);
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  void submit(Job job);
  // Waits until every text is written; throws the first exception of a job or of the sink.
  void finish();
  std::size_t in_flight() const { return in_flight_; }

 private:
  struct Slot {
    Job job;
    std::string buffer;
    std::size_t at = 0, size = 0;  // where the job's text lies in the buffer
    bool done = false;
    bool failed = false;
  };
  void work();
  void write();
  void close();

  Sink sink_;
  std::size_t in_flight_;
  std::string inline_buffer_;  // with no workers
  std::mutex mutex_;
  std::condition_variable jobs_;  // a job to run, or closing
  std::condition_variable ready_;  // the first slot done, or closing
  std::condition_variable room_;  // a slot written, or an error
  std::deque<Slot> slots_;  // from the next to write on
  std::uint64_t first_ = 0;  // the number of slots_.front()
  std::uint64_t next_job_ = 0;  // the number of the next job to run
  std::vector<std::string> spare_;  // buffers written, to be used again
  bool closing_ = false;
  bool stopped_ = false;  // a job or the sink failed: run no more jobs
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
  std::thread writer_;
};

// Things given back once a job is done with them (the strings its input was read into, the
// code page it converted with) to be taken again by the next, so that a long run reads into
// the same few megabytes rather than fresh pages, and opens a converter per thread, not per
// job. Safe to use from any thread; it keeps at most `kept` of them.
template <typename T>
class Spares {
 public:
  explicit Spares(std::size_t kept) : kept_(kept) {}
  // One given back before, or T() when none is held.
  T take() {
    const std::lock_guard lock(mutex_);
    if (held_.empty()) return T();
    T t = std::move(held_.back());
    held_.pop_back();
    return t;
  }
  void give(T t) {
    const std::lock_guard lock(mutex_);
    if (held_.size() < kept_) held_.push_back(std::move(t));
  }

 private:
  std::mutex mutex_;
  std::vector<T> held_;
  std::size_t kept_;
};

// The number of workers for a command's output: QUORVEL_THREADS when it is set (1: none,
// everything on the command's own thread), else the processors less one, from 1 to 4.
unsigned output_workers();

}  // namespace qv
