// builtin_date.cpp: date functions and the record state of the current work area.
//
// An empty date gives 0 from YEAR, MONTH, DAY and DOW, the empty text from CDOW and CMONTH,
// "  /  /  " from DTOC and eight blanks from DTOS. CTOD reads MM/DD/YY or MM/DD/YYYY (two-
// digit years in the sliding century window) and gives the empty date for anything else.
#include <array>

#include "builtin_args.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

void fn_date(const Args&, Cell& out) { out.set_date(Date::today()); }
void fn_ctod(const Args& a, Cell& out) { out.set_date(Date::from_mdy(a.text(0))); }
void fn_dtoc(const Args& a, Cell& out) { out.set_text(a.date(0).to_mdy()); }
void fn_dtos(const Args& a, Cell& out) { out.set_text(a.date(0).to_dbf()); }
void fn_year(const Args& a, Cell& out) { out.set_integer(a.date(0).ymd().year); }
void fn_month(const Args& a, Cell& out) { out.set_integer(a.date(0).ymd().month); }
void fn_day(const Args& a, Cell& out) { out.set_integer(a.date(0).ymd().day); }
void fn_dow(const Args& a, Cell& out) { out.set_integer(a.date(0).day_of_week()); }

void fn_cdow(const Args& a, Cell& out) {
  const int d = a.date(0).day_of_week();
  out.set_text(d >= 1 && d <= 7 ? kDays[d - 1] : std::string_view{});
}

void fn_cmonth(const Args& a, Cell& out) {
  const int m = a.date(0).ymd().month;
  out.set_text(m >= 1 && m <= 12 ? kMonths[m - 1] : std::string_view{});
}

void fn_recno(const Args& a, Cell& out) { out.set_integer(a.frame().data->record_number()); }
void fn_reccount(const Args& a, Cell& out) { out.set_integer(a.frame().data->record_count()); }
void fn_deleted(const Args& a, Cell& out) { out.set_logical(a.frame().data->deleted()); }
void fn_eof(const Args& a, Cell& out) { out.set_logical(a.frame().data->eof()); }
void fn_bof(const Args& a, Cell& out) { out.set_logical(a.frame().data->bof()); }
void fn_found(const Args& a, Cell& out) { out.set_logical(a.frame().data->found()); }

}  // namespace qv
