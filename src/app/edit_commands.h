// edit_commands.h: the commands of quorvel-db edit, one line at a time, on one open table.
//
//   set RECNO FIELD VALUE      replace one field of a record
//   append FIELD VALUE ...     append a record with the fields given
//   delete RECNO, recall RECNO mark or unmark the record deleted
//
// Words are separated by blanks; a word with blanks or quotes is written in double quotes
// with each quote doubled ("O""Brien"). Empty lines and lines whose first word starts with
// # are skipped before anything else is read of them.
// Invariants:
//  1. Every change is made under the record lock (append: under the append lock, the new
//     record whole in one write), tried until the wait has passed; the table's observer
//     (its indexes) follows every change.
//  2. One result line per command: "ok RECNO", "busy: WHY" (a lock stayed held; nothing was
//     written) or "error: MESSAGE".
//  3. A value is stored exactly as given or refused with "error: FIELD: WHY", nothing
//     written: text is converted from UTF-8 to the table's code page (a character it lacks,
//     or bytes that are not UTF-8, refused), a NUL byte is refused, so is 0x1A in a memo
//     (it would end the memo there) and text wider than its character field (blanks at the
//     end aside, which the field pads with anyway). Numbers, dates and logicals are read by
//     the field's type; a number that does not fit its field is refused.
//  4. An append builds the record whole and writes it once, after its memo blocks: a process
//     killed at any point leaves no new record or the whole one.
//  5. line() answers "ok" only once the change is on the disk; line_unsynced() leaves the
//     table's last write to a later sync, which edit_answers.h waits for before the "ok"
//     goes out.
//  6. Grouped lines (line_grouped, flush): the set lines of a group go to the table as one
//     change batch (change_batch.h), each record locked as its line comes, so that the index
//     entries of the whole group move with one commit per index and the table is synced
//     once. A group ends before a line that is not a set, before a set of a record already
//     in it (so each record comes out as the lines one by one would leave it), when a record
//     lock is refused at once (the wait for it is made with no record of the group held),
//     and when the caller flushes it. The results come out in the order of the lines, a
//     group's only once its batch is written and synced. A line refused as it comes (a bad
//     value, no such record, "busy") spoils no other; a batch that fails as a whole is
//     "busy" for every line of it when an index lock stayed held, and otherwise made again
//     line by line, each answered as line_unsynced would answer it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "change_batch.h"
#include "code_page.h"
#include "dbf_table.h"

namespace qv {

// The words of a command line; nullopt when a quote is not closed.
std::optional<std::vector<std::string>> split_words(const std::string& line);

class EditSession {
 public:
  // Text is taken as UTF-8 and stored in the table's code page (table_code_page.h).
  EditSession(DbfTable& table, int wait_ms);

  // The result line of one line of input, its change on the disk (the table synced);
  // nullopt for a line that is skipped.
  std::optional<std::string> line(const std::string& text);
  // The same with the table's writes not yet synced: the result acknowledges nothing until
  // they are (edit_answers.h).
  std::optional<std::string> line_unsynced(const std::string& text);
  // The result line of one command, its table write not yet synced.
  std::string run(const std::vector<std::string>& words);

  // A line of a group (invariant 6): the results that can go out now, in order (the group
  // before it when the line ended it; the line's own when it is not held for the group).
  std::vector<std::string> line_grouped(const std::string& text);
  // Writes the group's batch and gives out every result held, in order.
  std::vector<std::string> flush();
  // flush(), and the end of the groups: the indexes give back the pages their commits freed
  // (ChangeBatch::finish).
  std::vector<std::string> finish();
  // The group holds kChanges changes, or its first came kMs ago (sync_group.h).
  bool group_due() const;

 private:
  std::uint32_t record(const std::string& word);
  int field(const std::string& name);
  std::string stored_text(const FieldInfo& field, const std::string& utf8);
  Value value_for(int index, const std::string& text);
  static double number_for(const FieldInfo& f, const std::string& text);
  void lock(std::uint32_t recno);
  std::uint32_t set(std::uint32_t recno, const std::string& name, const std::string& text);
  std::uint32_t mark(std::uint32_t recno, bool deleted);
  std::uint32_t append(const std::vector<std::string>& words);
  void join_group(const std::vector<std::string>& words, std::vector<std::string>& out);
  void hold(std::string result, std::vector<std::string>& out);

  DbfTable& table_;
  int wait_ms_;
  CodePage code_page_;
  // The open group: its batch and every result since the batch's first record, those of
  // its own lines with their words (made again one by one when the batch fails as a whole).
  struct Held {
    std::string result;
    std::vector<std::string> words;  // a line of the batch; empty for a line answered
  };
  std::unique_ptr<ChangeBatch> batch_;
  std::vector<Held> held_;
  std::int64_t group_ms_ = 0;  // when the group's first record joined it
};

}  // namespace qv
