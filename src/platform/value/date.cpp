// date.cpp: Julian day numbers, Gregorian calendar, text forms of dates.
#include "date.h"

#include "dbf_date_parts.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace qv {
namespace {

// Fliegel and Van Flandern's conversion, valid for every Gregorian date with year >= 1.
std::int32_t ymd_to_jdn(int y, int m, int d) {
  // 1 for January and February, otherwise 0: those months count with the year before, which puts
  // the leap day at the end of the year.
  const int a = (14 - m) / 12;
  const int yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  // (153 * mm + 2) / 5 is the number of days before month mm, with March as 0. For 2000-01-01, yy
  // is 6799 and mm is 10: 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

constexpr std::int32_t kFirstDay = 1721426;  // 0001-01-01
constexpr std::int32_t kLastDay = 5373484;  // 9999-12-31

bool all_digits(std::string_view s) {
  // Without this an empty part, as in "1//90", would pass as a number.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Expects digits only; from_mdy also limits them to four, so the sum cannot overflow.
int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

// A day number outside the two limits gives the empty date, not a fault.
Date Date::from_day_number(std::int32_t jdn) {
  Date d;
  if (jdn >= kFirstDay && jdn <= kLastDay) d.jdn_ = jdn;
  return d;
}

Date Date::from_ymd(int y, int m, int day) {
  // Checked before converting, because the arithmetic would roll over: 2001-02-30 would become
  // March 2.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || day < 1 || day > days_in_month(y, m)) return {};
  return from_day_number(ymd_to_jdn(y, m, day));
}

Date Date::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

Date Date::from_dbf(std::string_view text) {
  const Ymd d = dbf_date_parts(text);
  // A year of 0 from dbf_date_parts gives the empty date.
  return d.year ? from_day_number(ymd_to_jdn(d.year, d.month, d.day)) : Date();
}

Date Date::from_mdy(std::string_view text) { return from_mdy(text, century_window_start()); }

Date Date::from_mdy(std::string_view text, int window_start) {
  text = trim(text);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const auto slash = text.find('/');
    if (i < 2 && slash == std::string_view::npos) return {};
    // The third part takes all that is left, so a further slash ends up in it and fails the digit
    // check.
    parts[i] = trim(i < 2 ? text.substr(0, slash) : text);
    if (i < 2) text.remove_prefix(slash + 1);
  }
  for (auto p : parts)
    if (!all_digits(p) || p.size() > 4) return {};
  int year = to_int(parts[2]);
  // The digits written decide, not the value: "05" is placed in the window, "0005" is the year 5.
  if (parts[2].size() <= 2) year = expand_two_digit_year(year, window_start);
  return from_ymd(year, to_int(parts[0]), to_int(parts[1]));
}

Ymd Date::ymd() const {
  if (empty()) return {};
  // Inverse of ymd_to_jdn (Richards' algorithm).
  const std::int64_t a = jdn_ + 32044;
  // Peels off centuries (b), then years (d), then months from March (m): 146097 days make 400
  // years, 1461 make four, and 153 make five months.
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  Ymd r;
  r.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  // m is 10 or 11 for January and February; m / 10 is then 1, which wraps the month and adds the
  // year back.
  r.month = static_cast<int>(m + 3 - 12 * (m / 10));
  r.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return r;
}

int Date::day_of_week() const {
  if (empty()) return 0;
  return static_cast<int>((jdn_ + 1) % 7) + 1;  // JDN 0 was a Monday; +1 makes Sunday 1
}

std::string Date::to_dbf() const {
  if (empty()) return std::string(8, ' ');
  const Ymd v = ymd();
  if (v.year < 0 || v.year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.year, v.month, v.day);
    return buf;
  }
  // YYYYMMDD written digit by digit: a bulk copy writes one for every date it moves.
  const int parts[] = {v.year / 100, v.year % 100, v.month, v.day};
  std::string text(8, '0');
  for (std::size_t i = 0; i < 4; ++i) {
    // Each part fills two places: 1999 is split into 19 and 99, so places 0 to 3 read 1999.
    text[2 * i] = static_cast<char>('0' + parts[i] / 10);
    text[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return text;
}

// The century is lost here: 1905 and 2005 both end in 05, and from_mdy picks one by its window.
std::string Date::to_mdy() const {
  if (empty()) return "  /  /  ";
  const Ymd v = ymd();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", v.month, v.day, v.year % 100);
  return buf;
}

Date Date::plus_days(std::int64_t days) const {
  if (empty()) return {};
  // Summed and checked in 64 bits, since narrowing first could wrap a huge offset into the valid
  // range.
  const std::int64_t target = static_cast<std::int64_t>(jdn_) + days;
  if (target < kFirstDay || target > kLastDay) return {};
  return from_day_number(static_cast<std::int32_t>(target));
}

int century_window_start() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The window covers 100 years from this one: in 2030 it runs from 1950 to 2049.
  return local.tm_year + 1900 - 80;
}

int expand_two_digit_year(int yy, int window_start) {
  const int century = window_start - window_start % 100;
  int year = century + yy;
  // With a window from 1950, 50 stays 1950, but 49 gives 1949, which is too early and becomes
  // 2049.
  if (year < window_start) year += 100;
  return year;
}

}  // namespace qv
