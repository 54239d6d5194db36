// builtin_args.h: how a built-in function reads its arguments, and the functions themselves.
//
// Invariants:
//  1. Every accessor of Args faults with "Argument error: NAME" when the argument is absent
//     or of another type; the `_or` forms give the default for an absent one instead.
//  2. count() converts a number to a whole count without undefined behaviour, however large
//     the number (it is clamped to +-1e9 first).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "expr_cell.h"
#include "expr_tree.h"

namespace qv {

class Args {
 public:
  Args(std::string_view name, std::span<const Cell* const> values, const Frame& frame)
      : name_(name), values_(values), frame_(frame) {}

  [[noreturn]] void fail() const;
  std::size_t size() const { return values_.size(); }
  bool present(std::size_t i) const { return i < values_.size() && values_[i]; }
  const Cell& any(std::size_t i) const;
  const Cell& text_cell(std::size_t i) const;  // character or memo
  std::string_view text(std::size_t i) const { return text_cell(i).text; }
  const Cell& number_cell(std::size_t i) const;
  double number(std::size_t i) const { return number_cell(i).number; }
  long long count(std::size_t i) const;
  long long count_or(std::size_t i, long long fallback) const {
    return present(i) ? count(i) : fallback;
  }
  Date date(std::size_t i) const;
  const Frame& frame() const { return frame_; }

 private:
  std::string_view name_;
  std::span<const Cell* const> values_;
  const Frame& frame_;
};

using BuiltinFn = void (*)(const Args& args, Cell& out);

// Texts (builtin_text.cpp). set_upper and set_lower write the changed copy of `s` into
// `out` (never the cell that `s` lies in), reusing its buffer.
void set_upper(std::string_view s, Cell& out);
void set_lower(std::string_view s, Cell& out);
void fn_at(const Args&, Cell&);
void fn_substr(const Args&, Cell&);
void fn_left(const Args&, Cell&);
void fn_right(const Args&, Cell&);
void fn_upper(const Args&, Cell&);
void fn_lower(const Args&, Cell&);
void fn_rtrim(const Args&, Cell&);
void fn_ltrim(const Args&, Cell&);
void fn_alltrim(const Args&, Cell&);
void fn_space(const Args&, Cell&);
void fn_replicate(const Args&, Cell&);
void fn_padl(const Args&, Cell&);
void fn_padr(const Args&, Cell&);
void fn_padc(const Args&, Cell&);
void fn_len(const Args&, Cell&);
void fn_chr(const Args&, Cell&);
void fn_asc(const Args&, Cell&);
void fn_isalpha(const Args&, Cell&);
void fn_isdigit(const Args&, Cell&);
void fn_isupper(const Args&, Cell&);
void fn_islower(const Args&, Cell&);
void fn_empty(const Args&, Cell&);
void fn_type(const Args&, Cell&);

// Numbers (builtin_number.cpp).
void fn_str(const Args&, Cell&);
void fn_strzero(const Args&, Cell&);
void fn_val(const Args&, Cell&);
void fn_abs(const Args&, Cell&);
void fn_int(const Args&, Cell&);
void fn_round(const Args&, Cell&);
void fn_mod(const Args&, Cell&);
void fn_max(const Args&, Cell&);
void fn_min(const Args&, Cell&);
void fn_sqrt(const Args&, Cell&);
void fn_exp(const Args&, Cell&);
void fn_log(const Args&, Cell&);

// Dates and record state (builtin_date.cpp).
void fn_date(const Args&, Cell&);
void fn_ctod(const Args&, Cell&);
void fn_dtoc(const Args&, Cell&);
void fn_dtos(const Args&, Cell&);
void fn_year(const Args&, Cell&);
void fn_month(const Args&, Cell&);
void fn_day(const Args&, Cell&);
void fn_dow(const Args&, Cell&);
void fn_cdow(const Args&, Cell&);
void fn_cmonth(const Args&, Cell&);
void fn_recno(const Args&, Cell&);
void fn_reccount(const Args&, Cell&);
void fn_deleted(const Args&, Cell&);
void fn_eof(const Args&, Cell&);
void fn_bof(const Args&, Cell&);
void fn_found(const Args&, Cell&);

}  // namespace qv
