// expr_builtins.cpp: the call node of built-in functions and their table.
//
// Each function reads its evaluated arguments through Args, which faults with
// "Argument error: NAME" on a missing or mistyped one, and writes its result into the
// call node's cell.
#include "expr_builtins.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "builtin_args.h"
#include "fault.h"

namespace qv {

struct Builtin {
  std::string_view name;
  int min_args;
  int max_args;
  BuiltinFn fn;
};

namespace {

constexpr std::array kBuiltins = {
    Builtin{"ABS", 1, 1, fn_abs},
    Builtin{"ALLTRIM", 1, 1, fn_alltrim},
    Builtin{"ASC", 1, 1, fn_asc},
    Builtin{"AT", 2, 2, fn_at},
    Builtin{"BOF", 0, 0, fn_bof},
    Builtin{"CDOW", 1, 1, fn_cdow},
    Builtin{"CHR", 1, 1, fn_chr},
    Builtin{"CMONTH", 1, 1, fn_cmonth},
    Builtin{"CTOD", 1, 1, fn_ctod},
    Builtin{"DATE", 0, 0, fn_date},
    Builtin{"DAY", 1, 1, fn_day},
    Builtin{"DELETED", 0, 0, fn_deleted},
    Builtin{"DOW", 1, 1, fn_dow},
    Builtin{"DTOC", 1, 1, fn_dtoc},
    Builtin{"DTOS", 1, 1, fn_dtos},
    Builtin{"EMPTY", 1, 1, fn_empty},
    Builtin{"EOF", 0, 0, fn_eof},
    Builtin{"EXP", 1, 1, fn_exp},
    Builtin{"FOUND", 0, 0, fn_found},
    Builtin{"IIF", 3, 3, nullptr},
    Builtin{"INT", 1, 1, fn_int},
    Builtin{"ISALPHA", 1, 1, fn_isalpha},
    Builtin{"ISDIGIT", 1, 1, fn_isdigit},
    Builtin{"ISLOWER", 1, 1, fn_islower},
    Builtin{"ISUPPER", 1, 1, fn_isupper},
    Builtin{"LASTREC", 0, 0, fn_reccount},
    Builtin{"LEFT", 2, 2, fn_left},
    Builtin{"LEN", 1, 1, fn_len},
    Builtin{"LOG", 1, 1, fn_log},
    Builtin{"LOWER", 1, 1, fn_lower},
    Builtin{"LTRIM", 1, 1, fn_ltrim},
    Builtin{"MAX", 2, 2, fn_max},
    Builtin{"MIN", 2, 2, fn_min},
    Builtin{"MOD", 2, 2, fn_mod},
    Builtin{"MONTH", 1, 1, fn_month},
    Builtin{"PADC", 2, 3, fn_padc},
    Builtin{"PADL", 2, 3, fn_padl},
    Builtin{"PADR", 2, 3, fn_padr},
    Builtin{"RECCOUNT", 0, 0, fn_reccount},
    Builtin{"RECNO", 0, 0, fn_recno},
    Builtin{"REPLICATE", 2, 2, fn_replicate},
    Builtin{"RIGHT", 2, 2, fn_right},
    Builtin{"ROUND", 2, 2, fn_round},
    Builtin{"RTRIM", 1, 1, fn_rtrim},
    Builtin{"SPACE", 1, 1, fn_space},
    Builtin{"SQRT", 1, 1, fn_sqrt},
    Builtin{"STR", 1, 3, fn_str},
    Builtin{"STRZERO", 1, 3, fn_strzero},
    Builtin{"SUBSTR", 2, 3, fn_substr},
    Builtin{"TRIM", 1, 1, fn_rtrim},
    Builtin{"TYPE", 1, 1, fn_type},
    Builtin{"UPPER", 1, 1, fn_upper},
    Builtin{"VAL", 1, 1, fn_val},
    Builtin{"YEAR", 1, 1, fn_year},
};

class BuiltinCall final : public Node {
 public:
  BuiltinCall(const Builtin& fn, std::vector<NodePtr> args)
      : fn_(fn), args_(std::move(args)), values_(args_.size()) {}
  const Cell& eval(const Frame& f) override {
    for (std::size_t i = 0; i < args_.size(); ++i)
      values_[i] = args_[i] ? &args_[i]->eval(f) : nullptr;
    fn_.fn(Args{fn_.name, values_, f}, out_);
    return out_;
  }

 private:
  const Builtin& fn_;
  std::vector<NodePtr> args_;
  std::vector<const Cell*> values_;
  Cell out_;
};

// IIF(condition, then, else): only the branch chosen is evaluated.
class Iif final : public Node {
 public:
  explicit Iif(std::vector<NodePtr> args) : args_(std::move(args)) {}
  const Cell& eval(const Frame& f) override {
    if (!args_[0]) throw Fault("Argument error: IIF");
    const Cell& c = args_[0]->eval(f);
    if (!c.is(ValueType::Logical)) throw Fault("Argument error: IIF");
    const NodePtr& branch = c.logical ? args_[1] : args_[2];
    if (!branch) throw Fault("Argument error: IIF");
    out_ = branch->eval(f);
    return out_;
  }

 private:
  std::vector<NodePtr> args_;
  Cell out_;
};

// UPPER or LOWER of a character field: the field's bytes are changed straight into the
// result, without first copying them into the field node's cell.
class CaseOfField final : public Node {
 public:
  CaseOfField(bool upper, FieldRef ref, std::vector<NodePtr> args)
      : upper_(upper), ref_(ref), args_(std::move(args)) {}
  const Cell& eval(const Frame& f) override {
    const std::string_view v = f.data->field_text(ref_, scratch_);
    if (upper_)
      set_upper(v, out_);
    else
      set_lower(v, out_);
    return out_;
  }
  const FieldRef* upper_of_field() const override { return upper_ ? &ref_ : nullptr; }

 private:
  bool upper_;
  FieldRef ref_;
  std::vector<NodePtr> args_;  // kept so the tree stays whole
  std::string scratch_;
  Cell out_;
};

// YEAR, MONTH or DAY of a date field, read from the field's parts without a day number.
class PartOfDateField final : public Node {
 public:
  enum Part { Year, Month, Day };
  PartOfDateField(Part part, FieldRef ref, std::vector<NodePtr> args)
      : part_(part), ref_(ref), args_(std::move(args)) {
    out_.set_integer(0);  // the type, width and decimals stay; only the number changes
  }
  const FieldRef* date_part_of_field(int& part) const override {
    part = part_;
    return &ref_;
  }
  const Cell& eval(const Frame& f) override {
    const Ymd d = f.data->field_ymd(ref_);
    out_.number = part_ == Year ? d.year : part_ == Month ? d.month : d.day;
    return out_;
  }

 private:
  Part part_;
  FieldRef ref_;
  std::vector<NodePtr> args_;
  Cell out_;
};

// The fused node for a call of one of the functions above on a field of the right type.
NodePtr fused_call(const Builtin& fn, std::vector<NodePtr>& args) {
  if (args.size() != 1 || !args[0]) return nullptr;
  FieldShape shape;
  const FieldRef* ref = args[0]->field(shape);
  if (!ref) return nullptr;
  const FieldRef r = *ref;
  if (shape.type == ValueType::Character && (fn.fn == fn_upper || fn.fn == fn_lower))
    return std::make_unique<CaseOfField>(fn.fn == fn_upper, r, std::move(args));
  if (shape.type != ValueType::Date) return nullptr;
  if (fn.fn == fn_year)
    return std::make_unique<PartOfDateField>(PartOfDateField::Year, r, std::move(args));
  if (fn.fn == fn_month)
    return std::make_unique<PartOfDateField>(PartOfDateField::Month, r, std::move(args));
  if (fn.fn == fn_day)
    return std::make_unique<PartOfDateField>(PartOfDateField::Day, r, std::move(args));
  return nullptr;
}

}  // namespace

const Builtin* find_builtin(std::string_view upper_name) {
  for (const Builtin& b : kBuiltins)
    if (b.name == upper_name) return &b;
  return nullptr;
}

NodePtr make_builtin_call(const Builtin& fn, std::vector<NodePtr> args) {
  const int count = static_cast<int>(args.size());
  if (count < fn.min_args || count > fn.max_args)
    throw Fault("Argument error: " + std::string(fn.name));
  int depth = 0;
  for (const auto& a : args)
    if (a) depth = std::max(depth, a->depth);
  check_depth(depth + 1);
  NodePtr node;
  if (fn.fn == nullptr)
    node = std::make_unique<Iif>(std::move(args));
  else if (!(node = fused_call(fn, args)))
    node = std::make_unique<BuiltinCall>(fn, std::move(args));
  node->depth = depth + 1;
  return node;
}

}  // namespace qv
