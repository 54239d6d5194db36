// expr_context.h: what an expression sees of the world while it is compiled and evaluated.
//
// The expression layer knows nothing of tables or sessions. The table engine supplies the
// fields and record state of its work areas through DataContext; the session supplies its
// variables (and the variable of an entry field being validated) through VariableScope.
// Invariants:
//  1. Name lookup is without regard to case: implementations compare upper-cased names.
//  2. resolve_field is called when an expression is compiled, field_value on every
//     evaluation; a FieldRef stays valid while the work area it names keeps its table open.
//  3. Nothing here runs a program, opens a file or reaches the network.
//  4. field_shape, field_text, field_number, field_date and field_ymd are fast paths with
//     defaults built on field_value; an engine overrides them to skip building a Value per
//     evaluation. They must agree with field_value (same type, width, decimals, bytes,
//     number and day; field_ymd is field_date(ref).ymd(), {0,0,0} for the empty date).
//  5. record_raw and raw_field are optional (the defaults say "not available"): the bytes of
//     an area's current record as stored (byte 0 the deletion flag) and where a field lies in
//     them. An engine that answers must answer with the very bytes its field_text,
//     field_number, field_date, field_ymd and field_value read; record_raw is empty whenever
//     it cannot promise that (end of file, no record loaded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "date.h"
#include "value.h"

namespace qv {

struct FieldRef {
  int area = 0;  // work area number (1..250)
  int index = -1;  // 0-based field number in that area's table
};

// Where a field lies in its area's raw record (invariant 5), constant while the table stays open.
struct RawField {
  int offset = 0;  // from byte 0 of the record (the deletion flag)
  int width = 0;
  char type = ' ';  // as stored: C N D L M ...
  int decimals = 0;
};

// The type and size of a field, constant while its table stays open.
struct FieldShape {
  ValueType type = ValueType::Undefined;
  int width = 0;
  int decimals = 0;
};

class DataContext {
 public:
  virtual ~DataContext() = default;
  // A field of the current work area (empty alias) or of the area named by `alias` (an
  // alias or, written as a number or letter A..J, an area). nullopt when there is none.
  virtual std::optional<FieldRef> resolve_field(std::string_view alias, std::string_view name) = 0;
  virtual Value field_value(const FieldRef& ref) = 0;

  // Asked once when an expression is compiled.
  virtual FieldShape field_shape(const FieldRef& ref) {
    const Value v = field_value(ref);
    return {v.type(), v.width(), v.decimals()};
  }
  // The bytes of a character field in the current record; may point into `scratch` or
  // into the engine's record buffer (valid until the record pointer moves).
  virtual std::string_view field_text(const FieldRef& ref, std::string& scratch) {
    scratch = field_value(ref).text();
    return scratch;
  }
  // The number held by a numeric field in the current record.
  virtual double field_number(const FieldRef& ref) { return field_value(ref).number(); }
  // The date held by a date field in the current record, and its parts.
  virtual Date field_date(const FieldRef& ref) { return field_value(ref).date_value(); }
  virtual Ymd field_ymd(const FieldRef& ref) { return field_date(ref).ymd(); }

  // Invariant 5: the raw bytes of `area`'s current record (empty: not available), and the
  // place of a field in them (asked once when an expression is compiled).
  virtual std::string_view record_raw(int area) {
    (void)area;
    return {};
  }
  virtual std::optional<RawField> raw_field(const FieldRef& ref) {
    (void)ref;
    return std::nullopt;
  }

  // Record state of the current work area, for RECNO(), RECCOUNT(), DELETED(), EOF(), ...
  virtual double record_number() = 0;
  virtual double record_count() = 0;
  virtual bool deleted() = 0;
  virtual bool eof() = 0;
  virtual bool bof() = 0;
  virtual bool found() = 0;
};

class VariableScope {
 public:
  virtual ~VariableScope() = default;
  // The visible variable of that name, or nullptr; the pointer may be assigned through (a
  // by-reference argument) and stays valid for the evaluation.
  virtual Value* find(std::string_view name) = 0;
};

}  // namespace qv
