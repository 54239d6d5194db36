// date.h: calendar dates as day numbers, and their text forms.
//
// A Date is a Julian day number; 0 is the empty date (the eight blanks of a .DBF field).
// Invariants:
//  1. A non-empty Date always names a valid Gregorian day (years 1 to 9999).
//  2. Every conversion from text yields either a valid Date or the empty Date, never a fault.
//  3. Day arithmetic on an empty Date leaves it empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

class Date {
 public:
  constexpr Date() = default;
  static Date from_day_number(std::int32_t jdn);
  static Date from_ymd(int year, int month, int day);  // empty when not a valid day
  static Date today();

  // "YYYYMMDD" as stored in a .DBF field and as DTOS gives it; blanks or garbage: empty.
  static Date from_dbf(std::string_view text);
  // "MM/DD/YY" or "MM/DD/YYYY" as typed; a two-digit year lands in the century window that
  // starts at `window_start` (see century_window_start). Anything else: empty.
  static Date from_mdy(std::string_view text, int window_start);
  static Date from_mdy(std::string_view text);

  bool empty() const { return jdn_ == 0; }
  std::int32_t day_number() const { return jdn_; }
  Ymd ymd() const;  // {0,0,0} when empty
  int day_of_week() const;  // 1 = Sunday .. 7 = Saturday; 0 when empty

  std::string to_dbf() const;  // "YYYYMMDD", or eight blanks when empty
  std::string to_mdy() const;  // "MM/DD/YY", or "  /  /  " when empty

  Date plus_days(std::int64_t days) const;  // empty stays empty; out of range gives empty

  friend bool operator==(Date a, Date b) { return a.jdn_ == b.jdn_; }
  friend auto operator<=>(Date a, Date b) { return a.jdn_ <=> b.jdn_; }

 private:
  std::int32_t jdn_ = 0;
};

// The first year of the sliding century window for two-digit years: 80 years before the
// current year, so that in 2026 the years 46..99 are 1946..1999 and 00..45 are 2000..2045.
int century_window_start();
// The four-digit year for a two-digit one in the window [window_start, window_start + 99].
int expand_two_digit_year(int yy, int window_start);

bool is_leap_year(int year);
int days_in_month(int year, int month);

}  // namespace qv
