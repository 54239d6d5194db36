// running_count.h: NUMRECS, the running count of a scan, and the helpers that start a count
// and add one record to it.
//
// NUMRECS(ROW, COLUMN, CONDITION) evaluates the expression text CONDITION on the current
// record; when it is true it adds 1 to RECCOUNT and writes RECCOUNT at (ROW, COLUMN) with
// the picture "9999999" in the current colour. It always returns true, so a condition joined
// with it by .AND. keeps its own truth value. The scans of the commands (locate, continue,
// copy, append) count with a RecordCounter: what their NUMRECS call would count, without
// evaluating a text again for every record (the locate's `true`, or the condition the copy
// or append has just evaluated on the same record).
//
// Invariants:
//  1. A CONDITION text is compiled once per scan: start_running_count begins a scan (RECCOUNT
//     := 0) and forgets what earlier scans compiled; within a scan the compiled text is
//     reused as long as the same text is evaluated in the same work area over the same table.
//  2. A RecordCounter parses no picture and writes the count's cells every 64 records and
//     when it goes; NUMRECS called from an expression draws at every count.
//  3. The count is drawn only when it grows: a scan that counts nothing draws nothing.
//  4. A long scan looks for Esc every kStopCheckRecords records (stop_requested); only an
//     Esc is taken from the type-ahead buffer, any other key stays there.
#pragma once

#include <cstdint>

#include "quorvel_program.h"

namespace qv {

// Adds NUMRECS to the program's function registry.
void register_running_count(Program& p);
// RECCOUNT := 0 and a new scan for the compiled texts of NUMRECS.
void start_running_count(Program& p);
// RECCOUNT + 1, drawn at (row, col) with "9999999".
void count_record(Program& p, int row, int col);

// The count of one scan at one place, drawn as count_record draws it, for a loop that
// counts itself. RECCOUNT follows every add(); the cells are written every 64 records, just
// before the back end is told of the change, and when the counter goes: the screen is right
// whenever anyone can see it (the back end shows the model only when told, and at key waits,
// which come after the scan).
class RecordCounter {
 public:
  RecordCounter(Program& p, int row, int col);
  ~RecordCounter() { draw(); }
  RecordCounter(const RecordCounter&) = delete;
  RecordCounter& operator=(const RecordCounter&) = delete;
  void add() {
    p_.S.RECCOUNT = ++n_;
    if ((n_ & 63) == 0) {
      draw();
      p_.console.touched();
    }
  }

 private:
  void draw() noexcept;
  Program& p_;
  int row_, col_;
  std::uint64_t n_;
  std::uint64_t drawn_;
};

inline constexpr std::uint32_t kStopCheckRecords = 512;
// Called once a record by a scan: true (and the Esc taken) when the user pressed Esc.
bool stop_requested(Program& p, std::uint32_t records_seen);

}  // namespace qv
