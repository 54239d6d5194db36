// memory_context.h: an in-memory table and variable scope for tests, benchmarks and fuzzing.
//
// MemoryTable keeps records the way a .DBF file does, as fixed-width rows of bytes with a
// leading deleted mark, and decodes a field only when an expression asks for it, so that an
// evaluation over it costs what it costs over a real record buffer.
// Invariants:
//  1. Field names are kept upper-cased; resolve_field knows only the current area (alias
//     empty, "FIELD", or the table's own alias) and fields of that table.
//  2. Every row is exactly record_width() bytes; set() pads or cuts to the field's width.
//  3. Positioned past the last record (eof), fields read as blanks of their type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbf_date_parts.h"
#include "dbf_number.h"
#include "expr_context.h"
#include "function_registry.h"
#include "number_format.h"

namespace qv {

struct MemoryField {
  std::string name;
  char type = 'C';  // C N D L M
  int width = 10;
  int decimals = 0;
  int offset = 0;  // within the row, after the deleted mark
};

class MemoryTable : public DataContext {
 public:
  explicit MemoryTable(std::string_view alias = "TEST") : alias_(to_upper_name(alias)) {}

  void add_field(std::string_view name, char type, int width, int decimals = 0) {
    MemoryField f{to_upper_name(name), type,
                  type == 'D'   ? 8
                  : type == 'L' ? 1
                                : width,
                  decimals, row_width_ - 1};
    row_width_ += f.width;
    fields_.push_back(f);
  }
  // A new blank record at the end; the pointer moves to it.
  void append() {
    rows_.append(static_cast<std::size_t>(row_width_), ' ');
    memos_.emplace_back();
    current_ = count() - 1;
  }
  // Stores `text` as the field's bytes (numbers right-aligned, dates YYYYMMDD, logicals T/F).
  void set(std::string_view field, std::string_view text) {
    const MemoryField& f = fields_.at(index_of(field));
    if (f.type == 'M') {
      memos_[current_] = std::string(text);
      return;
    }
    std::string cell(text.substr(0, static_cast<std::size_t>(f.width)));
    if (f.type == 'N') cell.insert(0, f.width - cell.size(), ' ');
    cell.resize(static_cast<std::size_t>(f.width), ' ');
    rows_.replace(row_start() + 1 + f.offset, cell.size(), cell);
  }
  void set_number(std::string_view field, double v) {
    const MemoryField& f = fields_.at(index_of(field));
    set(field, format_number(v, f.width, f.decimals));
  }
  void set_deleted(bool d) { rows_[row_start()] = d ? '*' : ' '; }
  void go(std::size_t record) { current_ = record; }  // 0-based; count() means eof
  std::size_t count() const { return memos_.size(); }
  int record_width() const { return row_width_; }
  void set_found(bool f) { found_ = f; }

  std::optional<FieldRef> resolve_field(std::string_view alias, std::string_view name) override {
    if (!alias.empty() && to_upper_name(alias) != alias_ && to_upper_name(alias) != "FIELD")
      return std::nullopt;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == to_upper_name(name)) return FieldRef{1, static_cast<int>(i)};
    return std::nullopt;
  }

  Value field_value(const FieldRef& ref) override {
    const MemoryField& f = fields_.at(static_cast<std::size_t>(ref.index));
    const std::string_view raw = bytes(f);
    switch (f.type) {
      case 'N': return Value::number(decode_number(raw), f.width, f.decimals);
      case 'D': return Value::date(Date::from_dbf(raw));
      case 'L': return Value::logical(raw == "T" || raw == "t" || raw == "Y" || raw == "y");
      case 'M': return Value::memo(current_ < count() ? memos_[current_] : std::string());
      default: return Value::character(std::string(raw));
    }
  }
  FieldShape field_shape(const FieldRef& ref) override {
    const MemoryField& f = fields_.at(static_cast<std::size_t>(ref.index));
    return {static_cast<ValueType>(f.type), f.width, f.decimals};
  }
  std::string_view field_text(const FieldRef& ref, std::string&) override {
    return bytes(fields_.at(static_cast<std::size_t>(ref.index)));
  }
  double field_number(const FieldRef& ref) override {
    return decode_number(bytes(fields_.at(static_cast<std::size_t>(ref.index))));
  }

  Date field_date(const FieldRef& ref) override {
    const MemoryField& f = fields_.at(static_cast<std::size_t>(ref.index));
    return f.type == 'D' ? Date::from_dbf(bytes(f)) : field_value(ref).date_value();
  }
  Ymd field_ymd(const FieldRef& ref) override {
    const MemoryField& f = fields_.at(static_cast<std::size_t>(ref.index));
    return f.type == 'D' ? dbf_date_parts(bytes(f)) : field_value(ref).date_value().ymd();
  }
  // The row as stored, flag byte first; nothing at eof, where the fields read as blanks.
  std::string_view record_raw(int) override {
    if (current_ >= count()) return {};
    return std::string_view(rows_).substr(row_start(), static_cast<std::size_t>(row_width_));
  }
  std::optional<RawField> raw_field(const FieldRef& ref) override {
    const MemoryField& f = fields_.at(static_cast<std::size_t>(ref.index));
    return RawField{1 + f.offset, f.width, f.type, f.decimals};
  }

  double record_number() override { return static_cast<double>(current_ + 1); }
  double record_count() override { return static_cast<double>(count()); }
  bool deleted() override { return current_ < count() && rows_[row_start()] == '*'; }
  bool eof() override { return current_ >= count(); }
  bool bof() override { return false; }
  bool found() override { return found_; }

 private:
  std::size_t index_of(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == to_upper_name(name)) return i;
    return fields_.size();
  }
  std::size_t row_start() const { return current_ * static_cast<std::size_t>(row_width_); }
  std::string_view bytes(const MemoryField& f) const {
    if (current_ >= count())
      return std::string_view(blanks_).substr(0, static_cast<std::size_t>(f.width));
    return std::string_view(rows_).substr(row_start() + 1 + f.offset,
                                          static_cast<std::size_t>(f.width));
  }

  std::string alias_;
  std::vector<MemoryField> fields_;
  int row_width_ = 1;
  std::string rows_;
  std::vector<std::string> memos_;
  std::size_t current_ = 0;
  bool found_ = false;
  std::string blanks_ = std::string(255, ' ');
};

// Variables by upper-cased name.
class MemoryScope : public VariableScope {
 public:
  Value* find(std::string_view name) override {
    auto it = vars_.find(to_upper_name(name));
    return it == vars_.end() ? nullptr : &it->second;
  }
  void set(std::string_view name, Value v) { vars_[to_upper_name(name)] = std::move(v); }

 private:
  std::map<std::string, Value, std::less<>> vars_;
};

}  // namespace qv
