// expr_flat.cpp: building and running the flat program of a condition.
#include "expr_flat.h"

#include <bit>
#include <cstring>

#include "dbf_date_parts.h"
#include "dbf_number.h"
#include "expr_operators.h"

namespace qv {
namespace {

// Decides a condition directly on the raw bytes of the current record. FlatBuilder appends one op
// per field relation and puts each And, Or or Not after its operands; finish sizes the stack and
// hands the program over. FlatProgram::run then walks the ops in that order, each relation pushing
// 0 or 1, and returns false when it cannot decide, so that the caller must evaluate another way.
// One run reads one record, so all fields must belong to one area.
unsigned char upper(unsigned char c) {
  return static_cast<unsigned char>(c ^ ((static_cast<unsigned char>(c - 'a') < 26u) << 5));
}

// needle $ hay, or needle $ UPPER(hay) with the bytes of hay upper-cased as compared.
template <bool Fold>
bool found(std::string_view needle, const unsigned char* h, std::size_t n) {
  const std::size_t m = needle.size();
  // An empty needle is never found. Under Fold only the hay is upper-cased, so a needle with a
  // small ASCII letter cannot match.
  if (m == 0 || n < m) return false;
  const unsigned char* w = reinterpret_cast<const unsigned char*>(needle.data());
  if (m <= 2) {  // every place tested, none branched on: the loop runs over whole vectors
    // For a needle of one byte this is 0 and both comparisons look at the same byte, so one loop
    // serves both lengths.
    const std::size_t second = m - 1;
    unsigned char any = 0;
    for (std::size_t i = 0; i + second < n; ++i) {
      const unsigned char a = Fold ? upper(h[i]) : h[i];
      const unsigned char b = Fold ? upper(h[i + second]) : h[i + second];
      any |= static_cast<unsigned char>((a == w[0]) & (b == w[second]));
    }
    return any != 0;
  }
  for (std::size_t i = 0; i + m <= n; ++i) {
    std::size_t j = 0;
    while (j < m && (Fold ? upper(h[i + j]) : h[i + j]) == w[j]) ++j;
    if (j == m) return true;
  }
  return false;
}

bool text_op(const FlatOp& o, const unsigned char* b) {
  const std::string_view v(reinterpret_cast<const char*>(b), o.width);
  if (o.word_test) {  // width >= 8 is checked when built
    std::uint64_t x;
    // The mask drops the bytes past the constant, so = tests a prefix: 'SMITH' compares five bytes
    // and also matches "SMITHSON".
    std::memcpy(&x, b, 8);
    return ((x ^ o.word) & o.mask) == 0 ? o.op == BinaryOp::Equal : o.op == BinaryOp::NotEqual;
  }
  // The whole width counts here, trailing spaces included: a field of 8 bytes equals only a
  // constant of 8 bytes.
  if (o.op == BinaryOp::Exact) return v == std::string_view(o.text);
  return holds(o.op, compare_text(v, o.text));
}

int date_part(const FlatOp& o, const unsigned char* b) {
  const Ymd d = dbf_date_parts(std::string_view(reinterpret_cast<const char*>(b), 8));
  return o.part == 0 ? d.year : o.part == 1 ? d.month : d.day;
}

}  // namespace

bool FlatProgram::run(DataContext& data, bool& result) const {
  const std::string_view raw = data.record_raw(area_);
  // needed_ is the end of the furthest field, so no op reads past the record. An empty record, as
  // at end of file, is refused here too.
  if (raw.size() < needed_) return false;
  const unsigned char* const rec = reinterpret_cast<const unsigned char*>(raw.data());
  // The stack belongs to the program and is written although run is const, so two runs of one
  // program must not overlap.
  unsigned char* const stack = stack_.data();
  int top = 0;
  for (const FlatOp& o : ops_) {
    const unsigned char* const b = rec + o.offset;
    switch (o.kind) {
      case FlatOp::Text: stack[top++] = text_op(o, b); break;
      case FlatOp::Number: {
        double v;
        const char* const at = reinterpret_cast<const char*>(b);
        // One number that is not read exactly gives up the whole run, even if the other side of an
        // Or already holds; result is left untouched.
        if (!exact_number(at, at + o.width, v)) return false;
        stack[top++] = holds(o.op, compare_numbers(v, o.number));
        break;
      }
      case FlatOp::Contains: stack[top++] = found<false>(o.text, b, o.width); break;
      case FlatOp::ContainsUpper: stack[top++] = found<true>(o.text, b, o.width); break;
      case FlatOp::DatePart:
        stack[top++] = holds(o.op, compare_numbers(date_part(o, b), o.number));
        break;
      case FlatOp::Logical: stack[top++] = *b == 'T' || *b == 't' || *b == 'Y' || *b == 'y'; break;
      case FlatOp::And:
        --top;
        // Every entry is 0 or 1, so the bitwise operators act as logical ones. Both operands have
        // already been computed; nothing is skipped.
        stack[top - 1] &= stack[top];
        break;
      case FlatOp::Or:
        --top;
        stack[top - 1] |= stack[top];
        break;
      case FlatOp::Not: stack[top - 1] = !stack[top - 1]; break;
    }
  }
  result = stack[0] != 0;
  return true;
}

bool FlatBuilder::place(FlatOp& op, const FieldRef& ref, char type) {
  const std::optional<RawField> f = data_.raw_field(ref);
  // Offset 0 is the deletion flag, so a field starts at 1 or later. The stored type must be the
  // one the op knows how to read.
  if (!f || f->type != type || f->offset < 1 || f->width < 1) return false;
  if (have_area_ && program_.area_ != ref.area) return false;
  have_area_ = true;
  program_.area_ = ref.area;
  op.offset = static_cast<std::uint32_t>(f->offset);
  op.width = static_cast<std::uint32_t>(f->width);
  // A field at offset 10 with width 8 raises the need to 18 bytes.
  program_.needed_ = std::max(program_.needed_, static_cast<std::size_t>(f->offset) + op.width);
  if (++depth_ > max_depth_) max_depth_ = depth_;
  return true;
}

bool FlatBuilder::text_relation(BinaryOp op, const FieldRef& ref, const std::string& constant) {
  FlatOp o;
  o.kind = FlatOp::Text;
  o.op = op;
  o.text = constant;
  if (!place(o, ref, 'C')) return false;
  const std::size_t n = constant.size();
  // The field must be at least 8 bytes wide because the test loads 8 bytes at once. Empty and
  // longer constants, and the other operators, go through the text comparison.
  o.word_test =
      (op == BinaryOp::Equal || op == BinaryOp::NotEqual) && n >= 1 && n <= 8 && o.width >= 8;
  if (o.word_test) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, constant.data(), n);
    std::memcpy(&o.word, bytes, 8);
    // For 'SMI' the mask is three bytes of 0xFF and five of zero. Word and mask are copied in
    // memory order, as run loads the field, so the byte order of the machine does not matter.
    std::memset(bytes, 0, 8);
    std::memset(bytes, 0xFF, n);
    std::memcpy(&o.mask, bytes, 8);
  }
  program_.ops_.push_back(std::move(o));
  return true;
}

bool FlatBuilder::number_relation(BinaryOp op, const FieldRef& ref, double constant) {
  FlatOp o;
  o.kind = FlatOp::Number;
  o.op = op;
  o.number = constant;
  if (!place(o, ref, 'N')) return false;
  program_.ops_.push_back(std::move(o));
  return true;
}

bool FlatBuilder::date_part_relation(BinaryOp op, const FieldRef& ref, int part, double constant) {
  FlatOp o;
  o.kind = FlatOp::DatePart;
  o.op = op;
  o.part = static_cast<std::uint8_t>(part);
  o.number = constant;
  // date_part reads a fixed 8 bytes, so any other width is refused.
  if (!place(o, ref, 'D') || o.width != 8) return false;
  program_.ops_.push_back(std::move(o));
  return true;
}

bool FlatBuilder::contains(const std::string& needle, const FieldRef& ref, bool upper_case) {
  FlatOp o;
  o.kind = upper_case ? FlatOp::ContainsUpper : FlatOp::Contains;
  o.text = needle;
  if (!place(o, ref, 'C')) return false;
  program_.ops_.push_back(std::move(o));
  return true;
}

bool FlatBuilder::logical_field(const FieldRef& ref) {
  FlatOp o;
  o.kind = FlatOp::Logical;
  if (!place(o, ref, 'L') || o.width != 1) return false;
  program_.ops_.push_back(std::move(o));
  return true;
}

void FlatBuilder::join(FlatOp::Kind kind) {
  FlatOp o;
  o.kind = kind;
  // And and Or turn two entries into one; Not rewrites the top. So a .OR. (b .AND. c) peaks at 3,
  // while (a .AND. b) .OR. c needs only 2.
  if (kind != FlatOp::Not) --depth_;
  program_.ops_.push_back(std::move(o));
}

FlatProgram FlatBuilder::finish() {
  // Sized once from the deepest point reached, so run itself allocates nothing.
  program_.stack_.assign(static_cast<std::size_t>(max_depth_) + 1, 0);
  return std::move(program_);
}

}  // namespace qv
