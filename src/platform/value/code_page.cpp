// code_page.cpp: driver bytes and code pages (code_page.h), conversion through iconv.
#include "code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fault.h"

namespace qv {
namespace {

struct DriverRow {
  int code_page;
  std::array<std::uint8_t, 11> drivers;  // the first is the one written; 0 ends the row
};

const DriverRow kDrivers[] = {
    {437, {0x01, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x18, 0x19, 0x1B}},
    {850, {0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x1A, 0x1D, 0x25, 0x37}},
    {1252, {0x03, 0x57}},
    {865, {0x08, 0x17}},
    {863, {0x1C}},
    {852, {0x1F, 0x22, 0x23, 0x40}},
    {860, {0x24}},
    {866, {0x26}},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

iconv_t open_or_fault(const std::string& to, const std::string& from, int code_page) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Fault("code page " + std::to_string(code_page) + " is not known to this system");
  return cd;
}

// Converts `in` through `cd` into `out`. On a character that cannot be converted, calls
// `on_bad(offset, out)`: true skips one byte and goes on, false stops (the result is false).
template <class OnBad>
bool convert(void* handle, std::string_view in, std::string& out, OnBad on_bad) {
  iconv_t cd = static_cast<iconv_t>(handle);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.clear();
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::string buffer(in.size() * 3 + 16, '\0');
  while (src_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    const std::size_t r = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (!on_bad(in.size() - src_left, out)) return false;  // EILSEQ or EINVAL (cut short)
    ++src;
    --src_left;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

}  // namespace

int code_page_of_driver(std::uint8_t driver) {
  if (driver == 0) return 437;
  for (const DriverRow& row : kDrivers)
    for (std::uint8_t d : row.drivers)
      if (d == driver) return row.code_page;
  return 0;
}

std::uint8_t driver_of_code_page(int code_page) {
  for (const DriverRow& row : kDrivers)
    if (row.code_page == code_page) return row.drivers[0];
  return 0;
}

std::string describe_driver(std::uint8_t driver) {
  const int cp = code_page_of_driver(driver);
  if (cp == 0) return "unknown";
  const std::string text = "code page " + std::to_string(cp);
  if (driver == 0) return "unmarked, taken as " + text;
  if (driver == 0x57) return "current ANSI code page, taken as " + text;
  return text;
}

CodePage::CodePage(int code_page) : number_(code_page) {
  const std::string name = "CP" + std::to_string(code_page);
  to_utf8_ = open_or_fault("UTF-8", name, code_page);
  try {
    from_utf8_ = open_or_fault(name, "UTF-8", code_page);
  } catch (...) {
    ::iconv_close(static_cast<iconv_t>(to_utf8_));
    throw;
  }
  std::string ascii(128, '\0');
  for (std::size_t i = 0; i < ascii.size(); ++i) ascii[i] = static_cast<char>(i);
  std::string there, back;
  const auto refuse = [](std::size_t, std::string&) { return false; };
  ascii_kept_ = convert(from_utf8_, ascii, there, refuse) && there == ascii &&
                convert(to_utf8_, ascii, back, refuse) && back == ascii;
}

namespace {

// Eight bytes at a time: no byte has its high bit set.
bool all_ascii(std::string_view text) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

}  // namespace

CodePage::~CodePage() {
  ::iconv_close(static_cast<iconv_t>(to_utf8_));
  ::iconv_close(static_cast<iconv_t>(from_utf8_));
}

bool CodePage::unchanged_in_utf8(std::string_view bytes) const {
  return ascii_kept_ && all_ascii(bytes);
}

std::string CodePage::to_utf8(std::string_view bytes) const {
  if (unchanged_in_utf8(bytes)) return std::string(bytes);  // what iconv would give
  std::string out;
  // Each undefined byte is replaced and the conversion resumes after it.
  convert(to_utf8_, bytes, out, [](std::size_t, std::string& o) {
    o += kReplacement;
    return true;
  });
  return out;
}

std::optional<std::string> CodePage::from_utf8(std::string_view utf8, std::size_t* bad_at) const {
  if (ascii_kept_ && all_ascii(utf8)) return std::string(utf8);  // what iconv would give
  std::string out;
  const bool ok = convert(from_utf8_, utf8, out, [&](std::size_t at, std::string&) {
    if (bad_at) *bad_at = at;
    return false;
  });
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace qv
