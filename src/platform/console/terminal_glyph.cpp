// terminal_glyph.cpp: the line glyphs of the box characters and the charset's own characters.
#include "terminal_glyph.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cwchar>
#include <utility>

namespace qv {

namespace {

// One row of the table that line_glyph() searches by code point; several code points may share a
// line, as single and double forms do.
struct LineOf {
  char32_t code_point;
  LineGlyph line;
};

using enum LineGlyph;

// Sorted by code point, for binary search.
constexpr std::array<LineOf, 48> kLines = {{
    {0x2500, kHorizontal},  {0x2502, kVertical},    {0x250C, kTopLeft},     {0x2510, kTopRight},
    {0x2514, kBottomLeft},  {0x2518, kBottomRight}, {0x251C, kTeeRight},    {0x2524, kTeeLeft},
    {0x252C, kTeeDown},     {0x2534, kTeeUp},       {0x253C, kCross},       {0x2550, kHorizontal},
    {0x2551, kVertical},    {0x2552, kTopLeft},     {0x2553, kTopLeft},     {0x2554, kTopLeft},
    {0x2555, kTopRight},    {0x2556, kTopRight},    {0x2557, kTopRight},    {0x2558, kBottomLeft},
    {0x2559, kBottomLeft},  {0x255A, kBottomLeft},  {0x255B, kBottomRight}, {0x255C, kBottomRight},
    {0x255D, kBottomRight}, {0x255E, kTeeRight},    {0x255F, kTeeRight},    {0x2560, kTeeRight},
    {0x2561, kTeeLeft},     {0x2562, kTeeLeft},     {0x2563, kTeeLeft},     {0x2564, kTeeDown},
    {0x2565, kTeeDown},     {0x2566, kTeeDown},     {0x2567, kTeeUp},       {0x2568, kTeeUp},
    {0x2569, kTeeUp},       {0x256A, kCross},       {0x256B, kCross},       {0x256C, kCross},
    {0x2580, kBlock},       {0x2584, kBlock},       {0x2588, kBlock},       {0x258C, kBlock},
    {0x2590, kBlock},       {0x2591, kShade},       {0x2592, kShade},       {0x2593, kShade},
}};

// std::lower_bound needs this order; an entry out of place would make lookups miss, so the build
// stops instead.
static_assert(std::is_sorted(kLines.begin(), kLines.end(), [](const LineOf& a, const LineOf& b) {
  return a.code_point < b.code_point;
}));

// Works on its own copy, so "UTF-8", "utf_8" and "utf8" all compare as "utf8". The cast to
// unsigned char matters because std::tolower is undefined for negative char values.
bool names_utf8(std::string codeset) {
  std::erase_if(codeset, [](char c) { return c == '-' || c == '_'; });
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf8";
}

}  // namespace

LineGlyph line_glyph(char32_t code_point) {
  const auto it =
      std::lower_bound(kLines.begin(), kLines.end(), code_point,
                       [](const LineOf& entry, char32_t cp) { return entry.code_point < cp; });
  // The search gives the first entry not below the code point, so equality must be checked: U+2501
  // lands on U+2502 and yields kNone. Past U+2593 it gives end(), which must not be read.
  return it != kLines.end() && it->code_point == code_point ? it->line : kNone;
}

TerminalCharset::TerminalCharset(const std::string& codeset, bool check_width)
    : utf8_(names_utf8(codeset)), check_width_(check_width) {
  if (utf8_) return;
  const iconv_t cd = iconv_open(codeset.c_str(), "UTF-32LE");
  // iconv_open reports failure as -1, not null. Keeping null then lets holds() fall back to ASCII
  // and the destructor skip the close.
  if (cd != reinterpret_cast<iconv_t>(-1)) to_charset_ = cd;
}

// The converter is fixed here, while wcwidth() in holds() follows the locale current at each call,
// so a later setlocale() can make the two disagree.
TerminalCharset TerminalCharset::of_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return TerminalCharset(codeset != nullptr ? codeset : "", true);
}

TerminalCharset::~TerminalCharset() {
  if (to_charset_ != nullptr) iconv_close(static_cast<iconv_t>(to_charset_));
}

// Emptying the source's descriptor leaves one owner, so it is closed once.
TerminalCharset::TerminalCharset(TerminalCharset&& other) noexcept
    : utf8_(other.utf8_),
      check_width_(other.check_width_),
      to_charset_(std::exchange(other.to_charset_, nullptr)) {}

bool TerminalCharset::holds(char32_t code_point) const {
  if (utf8_) return true;
  if (code_point < 0x20 || code_point == 0x7F) return false;
  // wcwidth() gives -1 for unprintable, 0 for combining and 2 for wide characters; all are
  // refused.
  if (check_width_ && wcwidth(static_cast<wchar_t>(code_point)) != 1) return false;
  if (to_charset_ == nullptr) return code_point < 0x80;  // an unknown charset: ASCII at least
  char in[4];
  // Low byte first whatever the host's byte order, to match UTF-32LE: U+20AC becomes AC 20 00 00.
  for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((code_point >> (8 * i)) & 0xFF);
  char out[16];
  char* ip = in;
  char* op = out;
  std::size_t il = sizeof in, ol = sizeof out;
  const iconv_t cd = static_cast<iconv_t>(to_charset_);
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
  // The descriptor is shared by all calls on this object, so state left by one character, or by a
  // failure, must not reach the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  return ok;
}

TerminalGlyph TerminalCharset::glyph(char32_t code_point) const {
  if (utf8_) return {code_point, kNone};
  // Lines are tested before holds(), so a charset with its own box characters, such as KOI8-R,
  // still gets the terminal's.
  if (const LineGlyph line = line_glyph(code_point); line != kNone) return {U' ', line};
  if (holds(code_point)) return {code_point, kNone};
  if (code_point == 0x00A0) return {U' ', kNone};  // the no-break space
  return {kStandIn, kNone};
}

}  // namespace qv
