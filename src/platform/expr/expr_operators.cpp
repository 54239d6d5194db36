// expr_operators.cpp: arithmetic, text joining and comparison.
#include "expr_operators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtin_args.h"
#include "expr_flat.h"
#include "fault.h"

namespace qv {

int compare_text(std::string_view left, std::string_view right) {
  const std::size_t n = std::min(left.size(), right.size());
  const int c = n == 0 ? 0 : std::memcmp(left.data(), right.data(), n);
  if (c != 0) return c;
  return left.size() < right.size() ? -1 : 0;
}

namespace {

[[noreturn]] void mismatch() { throw Fault(FaultKind::Type, "Type mismatch"); }

int compare_cells(const Cell& a, const Cell& b) {
  if (a.is_text() && b.is_text()) return compare_text(a.text, b.text);
  if (a.type != b.type) mismatch();
  switch (a.type) {
    case ValueType::Numeric: return compare_numbers(a.number, b.number);
    case ValueType::Date:
      return a.date.day_number() < b.date.day_number() ? -1
                                                       : a.date.day_number() > b.date.day_number();
    case ValueType::Logical: return static_cast<int>(a.logical) - static_cast<int>(b.logical);
    default: mismatch();
  }
}

bool exact_equal(const Cell& a, const Cell& b) {
  if (a.is_text() && b.is_text()) return a.text == b.text;
  return compare_cells(a, b) == 0;
}

void join_texts(const Cell& a, const Cell& b, bool move_blanks, Cell& out) {
  check_text_size(a.text.size() + b.text.size());
  std::string_view left = a.text;
  std::size_t blanks = 0;
  if (move_blanks) {
    const std::size_t end = left.find_last_not_of(' ');
    const std::size_t kept = end == std::string_view::npos ? 0 : end + 1;
    blanks = left.size() - kept;
    left = left.substr(0, kept);
  }
  out.type = ValueType::Character;
  // `out` is never `a` or `b` (each node owns its cell), so it may be rebuilt in place.
  out.text.assign(left.data(), left.size());
  out.text.append(b.text);
  out.text.append(blanks, ' ');
}

Date shift(Date d, double days) {
  if (d.empty()) return d;
  if (!(std::fabs(days) < 1e7)) throw Fault("Numeric overflow");
  return d.plus_days(static_cast<std::int64_t>(std::trunc(days)));
}

void arithmetic(BinaryOp op, const Cell& a, const Cell& b, Cell& out) {
  const double x = a.number, y = b.number;
  const int wider = std::max(a.decimals, b.decimals);
  switch (op) {
    case BinaryOp::Add: out.set_number(x + y, -1, wider); return;
    case BinaryOp::Subtract: out.set_number(x - y, -1, wider); return;
    case BinaryOp::Multiply: out.set_number(x * y, -1, a.decimals + b.decimals); return;
    case BinaryOp::Divide:
      if (y == 0) throw Fault("Division by zero");
      out.set_number(x / y, -1, std::max(2, wider));
      return;
    case BinaryOp::Modulo:
      if (y == 0) throw Fault("Division by zero");
      out.set_number(std::fmod(x, y), -1, wider);
      return;
    case BinaryOp::Power: {
      const double r = std::pow(x, y);
      if (std::isnan(r)) throw Fault("Argument error: **");
      out.set_number(r, -1, std::max(2, wider));
      return;
    }
    default: mismatch();
  }
}

void add_or_subtract(BinaryOp op, const Cell& a, const Cell& b, Cell& out) {
  const bool add = op == BinaryOp::Add;
  if (a.is(ValueType::Numeric) && b.is(ValueType::Numeric)) return arithmetic(op, a, b, out);
  if (a.is_text() && b.is_text()) return join_texts(a, b, !add, out);
  if (a.is(ValueType::Date) && b.is(ValueType::Numeric))
    return out.set_date(shift(a.date, add ? b.number : -b.number));
  if (add && a.is(ValueType::Numeric) && b.is(ValueType::Date))
    return out.set_date(shift(b.date, a.number));
  if (!add && a.is(ValueType::Date) && b.is(ValueType::Date)) {
    if (a.date.empty() || b.date.empty()) return out.set_integer(0);
    return out.set_integer(static_cast<double>(a.date.day_number()) - b.date.day_number());
  }
  mismatch();
}

bool contained(const Cell& a, const Cell& b) {
  if (!a.is_text() || !b.is_text()) mismatch();
  return !a.text.empty() && b.text.find(a.text) != std::string::npos;
}

}  // namespace

void apply_binary(BinaryOp op, const Cell& a, const Cell& b, Cell& out) {
  switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Subtract: return add_or_subtract(op, a, b, out);
    case BinaryOp::Multiply:
    case BinaryOp::Divide:
    case BinaryOp::Modulo:
    case BinaryOp::Power:
      if (!a.is(ValueType::Numeric) || !b.is(ValueType::Numeric)) mismatch();
      return arithmetic(op, a, b, out);
    case BinaryOp::Equal: return out.set_logical(compare_cells(a, b) == 0);
    case BinaryOp::Exact: return out.set_logical(exact_equal(a, b));
    case BinaryOp::NotEqual: return out.set_logical(compare_cells(a, b) != 0);
    case BinaryOp::Less: return out.set_logical(compare_cells(a, b) < 0);
    case BinaryOp::Greater: return out.set_logical(compare_cells(a, b) > 0);
    case BinaryOp::LessEq: return out.set_logical(compare_cells(a, b) <= 0);
    case BinaryOp::GreaterEq: return out.set_logical(compare_cells(a, b) >= 0);
    case BinaryOp::Contained: return out.set_logical(contained(a, b));
  }
  mismatch();
}

namespace {

class Binary final : public Node {
 public:
  Binary(BinaryOp op, NodePtr l, NodePtr r) : op_(op), l_(std::move(l)), r_(std::move(r)) {}
  const Cell& eval(const Frame& f) override {
    const Cell& a = l_->eval(f);
    const Cell& b = r_->eval(f);
    apply_binary(op_, a, b, out_);
    return out_;
  }

 private:
  BinaryOp op_;
  NodePtr l_, r_;
  Cell out_;
};

bool is_relation(BinaryOp op) {
  return op == BinaryOp::Equal || op == BinaryOp::Exact || op == BinaryOp::NotEqual ||
         op == BinaryOp::Less || op == BinaryOp::Greater || op == BinaryOp::LessEq ||
         op == BinaryOp::GreaterEq;
}

// A character or numeric field compared with a constant of its type, the commonest shape of
// a condition: the field's bytes or number are compared where they lie, without filling a
// cell for the field. The result is that of Binary on the same operands.
class FieldRelation final : public Node {
 public:
  FieldRelation(BinaryOp op, FieldRef ref, ValueType type, NodePtr left, NodePtr right)
      : op_(op),
        ref_(ref),
        type_(type),
        l_(std::move(left)),
        r_(std::move(right)),
        c_(*r_->constant()) {
    // `=` and `<>` against a constant of one to eight bytes: its bytes as one word, and the
    // mask of the bytes that count, for a field of eight bytes or more.
    const std::size_t n = c_.text.size();
    word_test_ = (op == BinaryOp::Equal || op == BinaryOp::NotEqual) && n >= 1 && n <= 8;
    if (word_test_) {
      char bytes[8] = {};
      std::memcpy(bytes, c_.text.data(), n);
      std::memcpy(&word_, bytes, 8);
      std::memset(bytes, 0, 8);
      std::memset(bytes, 0xFF, n);
      std::memcpy(&mask_, bytes, 8);
    }
  }
  const Cell& eval(const Frame& f) override {
    out_.set_logical(test(f));
    return out_;
  }
  bool test(const Frame& f) override {
    if (type_ == ValueType::Numeric)
      return holds(op_, compare_numbers(f.data->field_number(ref_), c_.number));
    const std::string_view v = f.data->field_text(ref_, scratch_);
    if (word_test_ && v.size() >= 8) {
      std::uint64_t x;
      std::memcpy(&x, v.data(), 8);
      return ((x ^ word_) & mask_) == 0 ? op_ == BinaryOp::Equal : op_ == BinaryOp::NotEqual;
    }
    return op_ == BinaryOp::Exact ? v == std::string_view(c_.text)
                                  : holds(op_, compare_text(v, c_.text));
  }
  bool flatten(FlatBuilder& b) const override {
    if (type_ == ValueType::Numeric) return b.number_relation(op_, ref_, c_.number);
    return b.text_relation(op_, ref_, c_.text);
  }

 private:
  BinaryOp op_;
  FieldRef ref_;
  ValueType type_;
  NodePtr l_, r_;  // kept so the tree stays whole
  const Cell& c_;
  bool word_test_ = false;
  std::uint64_t word_ = 0, mask_ = 0;
  std::string scratch_;
  Cell out_;
};

// Any operand compared with a numeric constant (YEAR(SINCE) < 1990): a numeric left side is
// compared in place; any other goes through apply_binary for its usual result or fault.
class NumberRelation final : public Node {
 public:
  NumberRelation(BinaryOp op, NodePtr left, NodePtr right)
      : op_(op), l_(std::move(left)), r_(std::move(right)), c_(*r_->constant()) {}
  const Cell& eval(const Frame& f) override {
    out_.set_logical(test(f));
    return out_;
  }
  bool test(const Frame& f) override {
    const Cell& a = l_->eval(f);
    if (a.is(ValueType::Numeric)) return holds(op_, compare_numbers(a.number, c_.number));
    apply_binary(op_, a, c_, out_);
    return out_.logical;
  }
  bool flatten(FlatBuilder& b) const override {
    int part = 0;
    const FieldRef* ref = l_->date_part_of_field(part);
    return ref && b.date_part_relation(op_, *ref, part, c_.number);
  }

 private:
  BinaryOp op_;
  NodePtr l_, r_;
  const Cell& c_;
  Cell out_;
};

// A constant text to look for. found(hay) is needle $ hay; found_upper(hay) is
// needle $ UPPER(hay). A needle of one or two bytes is looked for in one pass over the text
// that tests every place and branches on none, so that it runs over whole vectors (and,
// upper-casing on the fly, builds no copy); a longer one goes through string_view::find,
// over a copy upper-cased into a buffer kept from one evaluation to the next.
class Needle {
 public:
  explicit Needle(const std::string& text) : w_(text) {}
  bool found(std::string_view hay) const {
    if (w_.empty() || hay.size() < w_.size()) return false;
    if (w_.size() <= 2) return short_found<false>(hay);
    return hay.find(w_) != std::string_view::npos;
  }
  bool found_upper(std::string_view hay) {
    check_text_size(hay.size());  // as UPPER itself would
    if (w_.empty() || hay.size() < w_.size()) return false;
    if (w_.size() <= 2) return short_found<true>(hay);
    set_upper(hay, folded_);
    return found(folded_.text);
  }

 private:
  static unsigned char upper(unsigned char c) {
    return static_cast<unsigned char>(c ^ ((static_cast<unsigned char>(c - 'a') < 26u) << 5));
  }
  template <bool Fold>
  bool short_found(std::string_view hay) const {
    const unsigned char* const h = reinterpret_cast<const unsigned char*>(hay.data());
    const std::size_t second = w_.size() - 1;  // 0 for a one-byte needle
    const unsigned char w0 = static_cast<unsigned char>(w_[0]);
    const unsigned char w1 = static_cast<unsigned char>(w_[second]);
    const std::size_t places = hay.size() - second;
    unsigned char any = 0;
    for (std::size_t i = 0; i < places; ++i) {
      const unsigned char a = Fold ? upper(h[i]) : h[i];
      const unsigned char b = Fold ? upper(h[i + second]) : h[i + second];
      any |= static_cast<unsigned char>((a == w0) & (b == w1));
    }
    return any != 0;
  }

  const std::string& w_;
  Cell folded_;
};

// A constant text searched for in any operand: a right side that is not a text faults
// through apply_binary.
class ContainedConstant final : public Node {
 public:
  ContainedConstant(NodePtr left, NodePtr right)
      : l_(std::move(left)), r_(std::move(right)), needle_(l_->constant()->text) {}
  const Cell& eval(const Frame& f) override {
    out_.set_logical(test(f));
    return out_;
  }
  bool test(const Frame& f) override {
    const Cell& b = r_->eval(f);
    if (!b.is_text()) {
      apply_binary(BinaryOp::Contained, *l_->constant(), b, out_);
      return out_.logical;
    }
    return needle_.found(b.text);
  }
  bool flatten(FlatBuilder& b) const override {
    FieldShape shape;
    const FieldRef* ref = r_->field(shape);
    return ref && shape.type == ValueType::Character &&
           b.contains(l_->constant()->text, *ref, false);
  }

 private:
  NodePtr l_, r_;
  Needle needle_;
  Cell out_;
};

// A constant text searched for in UPPER of a character field ('ON' $ UPPER(CITY)): the
// field's bytes are searched where they lie, compared upper-cased.
class ContainedInUpperField final : public Node {
 public:
  ContainedInUpperField(FieldRef ref, NodePtr left, NodePtr right)
      : ref_(ref), l_(std::move(left)), r_(std::move(right)), needle_(l_->constant()->text) {}
  const Cell& eval(const Frame& f) override {
    out_.set_logical(test(f));
    return out_;
  }
  bool test(const Frame& f) override {
    const std::string_view v = f.data->field_text(ref_, scratch_);
    return needle_.found_upper(v);
  }
  bool flatten(FlatBuilder& b) const override {
    return b.contains(l_->constant()->text, ref_, true);
  }

 private:
  FieldRef ref_;
  NodePtr l_, r_;  // kept so the tree stays whole
  Needle needle_;
  std::string scratch_;
  Cell out_;
};

NodePtr shortcut(BinaryOp op, NodePtr& left, NodePtr& right) {
  const Cell* lc = left->constant();
  if (op == BinaryOp::Contained && lc && lc->is_text()) {
    if (const FieldRef* ref = right->upper_of_field())
      return std::make_unique<ContainedInUpperField>(*ref, std::move(left), std::move(right));
    return std::make_unique<ContainedConstant>(std::move(left), std::move(right));
  }
  const Cell* c = right->constant();
  if (!c || !is_relation(op)) return nullptr;
  FieldShape shape;
  const FieldRef* ref = left->field(shape);
  const bool text = ref && shape.type == ValueType::Character && c->is(ValueType::Character);
  const bool number = ref && shape.type == ValueType::Numeric && c->is(ValueType::Numeric);
  if (text || number)
    return std::make_unique<FieldRelation>(op, *ref, shape.type, std::move(left), std::move(right));
  if (c->is(ValueType::Numeric))
    return std::make_unique<NumberRelation>(op, std::move(left), std::move(right));
  return nullptr;
}

}  // namespace

NodePtr make_binary(BinaryOp op, NodePtr left, NodePtr right) {
  const int d = std::max(left->depth, right->depth) + 1;
  check_depth(d);
  NodePtr n = shortcut(op, left, right);
  if (!n) n = std::make_unique<Binary>(op, std::move(left), std::move(right));
  n->depth = d;
  return n;
}

}  // namespace qv
