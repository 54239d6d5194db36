// edit_commands.cpp: reading a command line and making its change.
#include "edit_commands.h"

#include <algorithm>
#include <cstdlib>

#include "append_batch.h"
#include "code_page_text.h"
#include "fault.h"
#include "import_fields.h"
#include "os_clock.h"
#include "sync_group.h"
#include "table_code_page.h"

namespace qv {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string ok(std::uint32_t recno) { return "ok " + std::to_string(recno); }

std::string refusal(const Fault& f) {
  return (f.kind() == FaultKind::Busy ? "busy: " : "error: ") + std::string(f.message());
}

void put_after(std::vector<std::string>& out, std::vector<std::string> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::optional<std::vector<std::string>> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"')) break;
        if (line[i] == '"') ++i;
        word += line[i];
      }
      ++i;
    } else {
      while (i < line.size() && !blank(line[i])) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

EditSession::EditSession(DbfTable& table, int wait_ms)
    : table_(table), wait_ms_(wait_ms), code_page_(table_code_page(table)) {}

std::optional<std::string> EditSession::line(const std::string& text) {
  auto result = line_unsynced(text);
  try {
    if (result) table_.sync();  // "ok" only once the change is on the disk
  } catch (const Fault& f) { return "error: " + std::string(f.message()); }
  return result;
}

std::optional<std::string> EditSession::line_unsynced(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  if (first == text.size() || text[first] == '#') return std::nullopt;  // never parsed
  const auto words = split_words(text);
  return words ? run(*words) : "error: a quote is not closed";
}

std::string EditSession::run(const std::vector<std::string>& w) {
  try {
    if (w.empty()) return "error: an empty command";
    if (w[0] == "set" && w.size() == 4) return ok(set(record(w[1]), w[2], w[3]));
    if (w[0] == "append" && w.size() >= 3 && w.size() % 2 == 1) return ok(append(w));
    if ((w[0] == "delete" || w[0] == "recall") && w.size() == 2)
      return ok(mark(record(w[1]), w[0] == "delete"));
    return "error: usage: set RECNO FIELD VALUE | append FIELD VALUE ... | delete RECNO | "
           "recall RECNO";
  } catch (const Fault& f) {
    table_.unlock();
    return refusal(f);
  }
}

std::vector<std::string> EditSession::line_grouped(const std::string& text) {
  std::vector<std::string> out;
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  if (first == text.size() || text[first] == '#') return out;  // never parsed
  const auto words = split_words(text);
  if (!words) {
    hold("error: a quote is not closed", out);
  } else if (words->size() == 4 && (*words)[0] == "set") {
    join_group(*words, out);
  } else {
    out = flush();
    out.push_back(run(*words));
  }
  return out;
}

// A set line into the group, its record locked and its value put into the batch's copy of
// it; a refusal is held behind the group's lines, or given out at once when none is open.
void EditSession::join_group(const std::vector<std::string>& w, std::vector<std::string>& out) {
  try {
    const std::uint32_t recno = record(w[1]);
    const int i = field(w[2]);
    const Value v = value_for(i, w[3]);
    if (!batch_) batch_ = std::make_unique<ChangeBatch>(table_);
    if (batch_->holds(recno)) put_after(out, flush());  // as if the lines ran one by one
    if (!batch_->try_lock(recno)) {
      put_after(out, flush());  // no record of the group held while waiting for another
      if (!retry_until(system_clock(), wait_ms_, [&] { return batch_->try_lock(recno); }))
        throw Fault(FaultKind::Busy,
                    "record " + std::to_string(recno) + " is locked by another station");
    }
    if (batch_->size() == 1) group_ms_ = table_.clock().now_ms();
    batch_->set(recno, i, v);
    held_.push_back({ok(recno), w});
  } catch (const Fault& f) { hold(refusal(f), out); }
}

void EditSession::hold(std::string result, std::vector<std::string>& out) {
  if (batch_ && !batch_->empty())
    held_.push_back({std::move(result), {}});
  else
    out.push_back(std::move(result));
}

std::vector<std::string> EditSession::flush() {
  if (batch_ && !batch_->empty()) {
    try {
      batch_->commit();
    } catch (const Fault& f) {
      for (Held& h : held_)
        if (!h.words.empty()) h.result = f.kind() == FaultKind::Busy ? refusal(f) : run(h.words);
    }
  }
  std::vector<std::string> out;
  for (Held& h : held_) out.push_back(std::move(h.result));
  held_.clear();
  return out;
}

std::vector<std::string> EditSession::finish() {
  std::vector<std::string> out = flush();
  if (batch_) batch_->finish();
  return out;
}

bool EditSession::group_due() const {
  if (!batch_ || batch_->empty()) return false;
  return batch_->size() >= SyncGroup::kChanges ||
         table_.clock().now_ms() - group_ms_ >= SyncGroup::kMs;
}

std::uint32_t EditSession::record(const std::string& word) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(word.c_str(), &end, 10);
  if (word.empty() || *end || n == 0 || n > table_.record_count())
    throw Fault("no record " + word + " in " + table_.path());
  return static_cast<std::uint32_t>(n);
}

int EditSession::field(const std::string& name) {
  const int i = table_.field_index(name);
  if (i < 0) throw Fault("no field " + name + " in " + table_.path());
  return i;
}

// Text as stored: in the table's code page, every byte kept. A byte the field cannot give
// back (a NUL; in a memo the 0x1A that ends it) or text wider than a character field is
// refused rather than cut.
std::string EditSession::stored_text(const FieldInfo& f, const std::string& utf8) {
  std::string bytes = in_code_page(code_page_, utf8, f.name);
  if (bytes.find('\0') != std::string::npos)
    throw Fault(f.name + ": the byte 0x00 cannot be stored");
  if (f.type == 'M') {
    if (bytes.find('\x1A') != std::string::npos)
      throw Fault(f.name + ": the byte 0x1A cannot be stored in a memo (it ends the memo)");
    return bytes;
  }
  bytes.erase(bytes.find_last_not_of(' ') + 1);  // the blanks the field is padded with
  if (bytes.size() > static_cast<std::size_t>(f.width))
    throw Fault(f.name + ": " + std::to_string(bytes.size()) + " characters do not fit C(" +
                std::to_string(f.width) + ")");
  return bytes;
}

// A number as the field stores it: an optional sign, digits and at most one point, with no
// more decimals than the field keeps (zeros beyond them are fine); anything else, such as
// an exponent or a hexadecimal number, is refused rather than read as something else.
double EditSession::number_for(const FieldInfo& f, const std::string& text) {
  const std::size_t digits_from = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(digits_from, point - digits_from);
  const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
  const auto all_digits = [](const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() && part.empty()) throw Fault(f.name + ": not a number: " + text);
  if (!all_digits(whole) || !all_digits(part)) throw Fault(f.name + ": not a number: " + text);
  const std::size_t kept = part.find_last_not_of('0') + 1;
  if (kept > static_cast<std::size_t>(f.decimals))
    throw Fault(f.name + ": " + text + " has more decimals than " + field_definition(f) + " keeps");
  return std::strtod(text.c_str(), nullptr);
}

// A field is read as the type its value has (value_shape): an I, Y, B or F field as a
// number (a B field's with up to 15 decimals), a T field as its date-time text.
Value EditSession::value_for(int index, const std::string& text) {
  const FieldInfo& stored = table_.fields()[static_cast<std::size_t>(index)];
  FieldInfo f = value_shape(stored);
  if (stored.type == 'B') f.decimals = 15;  // a double keeps the decimals typed
  switch (f.type) {
    case 'N': return Value::number(number_for(f, text));
    case 'D': {
      if (text.empty()) return Value::date(Date());
      const Date d = date_of_text(text);
      if (d.empty()) throw Fault(f.name + ": not a date YYYY-MM-DD or YYYYMMDD: " + text);
      return Value::date(d);
    }
    case 'L':
      if (text == "T" || text == "t" || text == "Y" || text == "y") return Value::logical(true);
      if (text == "F" || text == "f" || text == "N" || text == "n") return Value::logical(false);
      throw Fault(f.name + ": not a logical (T, Y, F or N): " + text);
    case 'M': return Value::memo(stored_text(f, text));
    default: return Value::character(stored_text(f, text));
  }
}

void EditSession::lock(std::uint32_t recno) {
  table_.load(recno);
  if (!retry_until(system_clock(), wait_ms_, [&] { return table_.lock_record(); }))
    throw Fault(FaultKind::Busy,
                "record " + std::to_string(recno) + " is locked by another station");
}

std::uint32_t EditSession::set(std::uint32_t recno, const std::string& name,
                               const std::string& text) {
  const int i = field(name);
  const Value v = value_for(i, text);
  lock(recno);
  table_.replace(i, v);
  table_.unlock();
  return recno;
}

std::uint32_t EditSession::mark(std::uint32_t recno, bool deleted) {
  lock(recno);
  table_.set_deleted(deleted);
  table_.unlock();
  return recno;
}

// The values are read before anything is written, so a bad one adds nothing. The record is
// built whole and written once (append_batch.h): the memo blocks first, then, with the index
// entry made before it as every change makes it, the record with its block numbers.
std::uint32_t EditSession::append(const std::vector<std::string>& w) {
  std::vector<std::pair<int, Value>> values;
  for (std::size_t k = 1; k + 1 < w.size(); k += 2) {
    const int i = field(w[k]);
    values.emplace_back(i, value_for(i, w[k + 1]));
  }
  std::stable_partition(values.begin(), values.end(), [&](const auto& v) {
    return table_.fields()[static_cast<std::size_t>(v.first)].type != 'M';
  });  // a field that does not fit is refused before any memo is written
  AppendBatch batch(table_);
  if (!retry_until(system_clock(), wait_ms_, [&] { return batch.try_lock(); }))
    throw Fault(FaultKind::Busy, "the table's append lock is held by another station");
  std::string record;
  batch.blank(record);
  for (const auto& [i, v] : values) batch.set(record, i, v);
  batch.add(record);
  batch.finish();
  return table_.recno();
}

}  // namespace qv
