// forwarding_context.h: a DataContext that passes every question on to another context.
//
// Tests wrap a context in it to watch or narrow what an expression asks: GeneralContext keeps
// only the general path, so every field fast path takes its default built on field_value;
// a subclass may override any member to count or change the answers.
// Invariants:
//  1. Names, field values and record state always come from the wrapped context.
//  2. With Paths::All the field fast paths (field_shape, field_text, field_number,
//     field_date, field_ymd) and the raw record (record_raw, raw_field) come from it too;
//     with Paths::General none of them is forwarded and DataContext's defaults answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "expr_context.h"

namespace qv::test {

class ForwardingContext : public DataContext {
 public:
  enum class Paths { All, General };
  explicit ForwardingContext(DataContext& inner, Paths paths = Paths::All)
      : inner_(inner), all_(paths == Paths::All) {}

  std::optional<FieldRef> resolve_field(std::string_view alias, std::string_view name) override {
    return inner_.resolve_field(alias, name);
  }
  Value field_value(const FieldRef& ref) override { return inner_.field_value(ref); }

  FieldShape field_shape(const FieldRef& ref) override {
    return all_ ? inner_.field_shape(ref) : DataContext::field_shape(ref);
  }
  std::string_view field_text(const FieldRef& ref, std::string& scratch) override {
    return all_ ? inner_.field_text(ref, scratch) : DataContext::field_text(ref, scratch);
  }
  double field_number(const FieldRef& ref) override {
    return all_ ? inner_.field_number(ref) : DataContext::field_number(ref);
  }
  Date field_date(const FieldRef& ref) override {
    return all_ ? inner_.field_date(ref) : DataContext::field_date(ref);
  }
  Ymd field_ymd(const FieldRef& ref) override {
    return all_ ? inner_.field_ymd(ref) : DataContext::field_ymd(ref);
  }
  std::string_view record_raw(int area) override {
    return all_ ? inner_.record_raw(area) : DataContext::record_raw(area);
  }
  std::optional<RawField> raw_field(const FieldRef& ref) override {
    return all_ ? inner_.raw_field(ref) : DataContext::raw_field(ref);
  }

  double record_number() override { return inner_.record_number(); }
  double record_count() override { return inner_.record_count(); }
  bool deleted() override { return inner_.deleted(); }
  bool eof() override { return inner_.eof(); }
  bool bof() override { return inner_.bof(); }
  bool found() override { return inner_.found(); }

 private:
  DataContext& inner_;
  bool all_;
};

// The wrapped context's answers through the general path only.
class GeneralContext final : public ForwardingContext {
 public:
  explicit GeneralContext(DataContext& inner) : ForwardingContext(inner, Paths::General) {}
};

}  // namespace qv::test
