// code_page.cpp: driver bytes and code pages (code_page.h), conversion through iconv.
#include "code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <vector>

#include "fault.h"

namespace qv {
namespace {

// One code page: its number, iconv's name for it, and its driver bytes.
struct PageRow {
  int code_page;
  const char* iconv_name;
  std::array<std::uint8_t, 11> drivers;  // the first is the one written; 0 ends the row
};

const PageRow kPages[] = {
    {437, "CP437", {0x01, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x18, 0x19, 0x1B}},
    {850, "CP850", {0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x1A, 0x1D, 0x25, 0x37}},
    {1252, "CP1252", {0x03, 0x57, 0x58, 0x59}},
    {865, "CP865", {0x08, 0x17, 0x66}},
    {863, "CP863", {0x1C}},
    {852, "CP852", {0x1F, 0x22, 0x23, 0x40, 0x64}},
    {860, "CP860", {0x24}},
    {866, "CP866", {0x26, 0x65}},
    {861, "CP861", {0x67}},
    {737, "CP737", {0x6A}},
    {857, "CP857", {0x6B}},
    {1250, "CP1250", {0xC8}},
    {1251, "CP1251", {0xC9}},
    {1253, "CP1253", {0xCB}},
    {1254, "CP1254", {0xCA}},
    {1255, "CP1255", {0x7D}},
    {1256, "CP1256", {0x7E}},
    {874, "CP874", {0x50, 0x7C}},
    {932, "CP932", {0x13, 0x7B}},
    {936, "CP936", {0x4D, 0x7A}},
    {949, "CP949", {0x4E, 0x79}},
    {950, "CP950", {0x4F, 0x78}},
    {10000, "MACINTOSH", {0x04}},
    {10006, "MAC-GREEK", {0x98}},  // not every iconv has it: CodePage then faults
    {10007, "MAC-CYRILLIC", {0x96}},
    {10029, "MAC-CENTRALEUROPE", {0x97}},
    {28591, "ISO-8859-1", {}},
    {28592, "ISO-8859-2", {}},
    {28593, "ISO-8859-3", {}},
    {28594, "ISO-8859-4", {}},
    {28595, "ISO-8859-5", {}},
    {28596, "ISO-8859-6", {}},
    {28597, "ISO-8859-7", {}},
    {28598, "ISO-8859-8", {}},
    {28599, "ISO-8859-9", {}},
    {28603, "ISO-8859-13", {}},
    {28605, "ISO-8859-15", {}},
    {kUtf8CodePage, "UTF-8", {}},
};

const PageRow* row_of(int code_page) {
  for (const PageRow& row : kPages)
    if (row.code_page == code_page) return &row;
  return nullptr;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

iconv_t open_or_fault(const std::string& to, const std::string& from, int code_page) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Fault("code page " + std::to_string(code_page) + " is not known to this system");
  return cd;
}

// Converts `in` through `cd` into `out`. On a character that cannot be converted, calls
// `on_bad(offset, out)`: it gives the number of bytes to skip before going on, or 0 to stop
// (the result is then false).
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
    const std::size_t skip = std::min(on_bad(in.size() - src_left, out), src_left);
    if (skip == 0) return false;  // EILSEQ or EINVAL (cut short)
    src += skip;
    src_left -= skip;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

// The length of the start of a character that `rest` begins with and does not finish (the
// lead byte of a double-byte character, or the first bytes of a UTF-8 one, followed by the
// end or by a byte that cannot continue it); 0 when its first byte is simply undefined.
std::size_t broken_character(void* handle, std::string_view rest) {
  iconv_t cd = static_cast<iconv_t>(handle);
  std::size_t broken = 0;
  for (std::size_t k = 1; k <= std::min<std::size_t>(4, rest.size()); ++k) {
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(rest.data());
    std::size_t src_left = k;
    char buffer[16];
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    if (::iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1) ||
        errno != EINVAL)
      break;
    broken = k;
  }
  return broken;
}

}  // namespace

int code_page_of_driver(std::uint8_t driver) {
  if (driver == 0) return 437;
  for (const PageRow& row : kPages)
    for (std::uint8_t d : row.drivers)
      if (d == driver) return row.code_page;
  return 0;
}

std::uint8_t driver_of_code_page(int code_page) {
  const PageRow* row = row_of(code_page);
  return row ? row->drivers[0] : 0;
}

bool known_code_page(int code_page) { return row_of(code_page) != nullptr; }

namespace {

// The number `text` spells in full, or -1.
int number_of(std::string_view text) {
  if (text.empty() || text.size() > 5) return -1;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

int code_page_of_name(std::string_view name) {
  std::string n;
  for (const char c : name)
    if (c != ' ' && c != '-' && c != '_')
      n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "UTF8") return kUtf8CodePage;
  std::string_view rest = n;
  for (std::string_view prefix : {"ANSI", "OEM", "CP", "WINDOWS", "IBM", "ISO"})
    if (starts_with(rest, prefix)) {
      rest.remove_prefix(prefix.size());
      break;
    }
  int cp = number_of(rest);
  if (starts_with(rest, "8859")) {  // ISO-8859-n, also written "88591"
    const int part = number_of(rest.substr(4));
    cp = part > 0 ? 28590 + part : -1;
  }
  return cp > 0 && known_code_page(cp) ? cp : 0;
}

std::string code_pages_with_drivers() {
  std::vector<int> pages;
  for (const PageRow& row : kPages)
    if (row.drivers[0] != 0) pages.push_back(row.code_page);
  std::sort(pages.begin(), pages.end());
  std::string text;
  for (int cp : pages) text += (text.empty() ? "" : ", ") + std::to_string(cp);
  return text;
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
  const PageRow* row = row_of(code_page);
  const std::string name = row ? row->iconv_name : "CP" + std::to_string(code_page);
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
  const auto refuse = [](std::size_t, std::string&) { return std::size_t{0}; };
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
  // A character cut short (at the end of a field, or before the next field's bytes) is
  // left out; each undefined byte is replaced, and the conversion resumes after either.
  convert(to_utf8_, bytes, out, [&](std::size_t at, std::string& o) {
    if (const std::size_t cut = broken_character(to_utf8_, bytes.substr(at)); cut > 0) return cut;
    o += kReplacement;
    return std::size_t{1};
  });
  return out;
}

std::optional<std::string> CodePage::from_utf8(std::string_view utf8, std::size_t* bad_at) const {
  if (ascii_kept_ && all_ascii(utf8)) return std::string(utf8);  // what iconv would give
  std::string out;
  const bool ok = convert(from_utf8_, utf8, out, [&](std::size_t at, std::string&) {
    if (bad_at) *bad_at = at;
    return std::size_t{0};
  });
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace qv
