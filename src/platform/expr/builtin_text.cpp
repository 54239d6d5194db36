// builtin_text.cpp: the text functions, and EMPTY and TYPE.
//
// Positions are 1-based as in dBase; a start before the text counts from 1 (a negative
// start of SUBSTR counts from the end), a length past the end stops at the end, a count of
// 0 or less gives the empty text. Case functions change ASCII letters only.
#include <algorithm>

#include "builtin_args.h"
#include "expression.h"

namespace qv {
namespace {

// Text built-ins read their arguments through Args and leave one result in the call node's Cell.
// Trims and slices are views into the argument and are copied once, by set_text, which holds the
// result to kMaxText. Functions that build longer text check the size before they allocate. The
// pads share pad, the case functions share change_case, and ASC and the IS tests share first. All
// lengths and positions count bytes.
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only spaces are cut, unlike is_blank: a text that ends in a tab keeps it here, yet EMPTY counts
// the tab as blank.
std::string_view rtrimmed(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view ltrimmed(std::string_view s) {
  const auto start = s.find_first_not_of(' ');
  // The npos case has to be caught, because substr(npos) throws on an empty or all-space text.
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

// Brings a count into 0..size, so that the callers' cast to size_t cannot wrap: for a text of 3
// bytes, -2 gives 0 and 5 gives 3.
long long clamp_len(long long n, std::size_t size) {
  return std::clamp<long long>(n, 0, static_cast<long long>(size));
}

// The byte is returned unsigned, so bytes above 127 read as 128..255 and not as negative numbers.
// An empty text gives 0, which is the answer of ASC and fails every IS test.
unsigned char first(const Args& a) {
  const std::string_view s = a.text(0);
  return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
}

void pad(const Args& a, Cell& out, int where) {  // 0 left, 1 right, 2 centre
  const std::string_view s = a.text(0);
  const long long n = a.count(1);
  char fill = ' ';
  if (a.present(2)) {
    // Only the first byte of the fill text is used; an empty one leaves the space.
    const std::string_view f = a.text(2);
    if (!f.empty()) fill = f[0];
  }
  // This comes before the cast to size_t, where a negative width would turn into a huge one.
  if (n <= 0) return out.set_text({});
  check_text_size(static_cast<std::size_t>(n));
  const std::size_t width = static_cast<std::size_t>(n);
  // A text that is too long is cut: with width 3, "ABCDE" becomes "CDE" under PADL and "ABC" under
  // PADR and PADC.
  if (s.size() >= width)
    return out.set_text(where == 0 ? s.substr(s.size() - width) : s.substr(0, width));
  const std::size_t room = width - s.size();
  // When centring, an odd byte of room goes to the right: "AB" in width 5 has room 3, so 1 fill
  // goes before and 2 after.
  const std::size_t before = where == 0 ? room : where == 1 ? 0 : room / 2;
  std::string r(before, fill);
  r.append(s);
  r.append(room - before, fill);
  out.set_text(r);
}

}  // namespace

void fn_at(const Args& a, Cell& out) {
  const std::string_view needle = a.text(0), hay = a.text(1);
  // find would report an empty needle at place 0, that is position 1; here it counts as not found
  // and gives 0.
  const auto p = needle.empty() ? std::string_view::npos : hay.find(needle);
  out.set_integer(p == std::string_view::npos ? 0.0 : static_cast<double>(p + 1));
}

void fn_substr(const Args& a, Cell& out) {
  const std::string_view s = a.text(0);
  long long start = a.count(1);
  const long long size = static_cast<long long>(s.size());
  // -2 on "ABCDE" gives 5 - 2 + 1 = 4, the "D". A start further back than the text is long is held
  // at 1.
  if (start < 0) start = std::max<long long>(1, size + start + 1);
  if (start == 0) start = 1;
  // Also catches the empty text, where start is at least 1 and size is 0. Past this line rest is
  // at least 1 and substr cannot throw.
  if (start > size) return out.set_text({});
  const long long rest = size - start + 1;
  const long long len = a.present(2) ? std::min(a.count(2), rest) : rest;
  if (len <= 0) return out.set_text({});
  out.set_text(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(len)));
}

void fn_left(const Args& a, Cell& out) {
  const std::string_view s = a.text(0);
  out.set_text(s.substr(0, static_cast<std::size_t>(clamp_len(a.count(1), s.size()))));
}

void fn_right(const Args& a, Cell& out) {
  const std::string_view s = a.text(0);
  const auto n = static_cast<std::size_t>(clamp_len(a.count(1), s.size()));
  // n is at most the size, so the subtraction cannot wrap: RIGHT of "ABCDE" with 2 starts at
  // offset 3.
  out.set_text(s.substr(s.size() - n));
}

namespace {

// Changes the ASCII letters of `s` into `out` without a branch per byte, so that the loop
// runs over whole vectors: `flip` is 0x20 for a letter of the case being changed.
void change_case(std::string_view s, Cell& out, unsigned char from) {
  // The bytes are written straight into out.text, past set_text, so the limit is checked here. `s`
  // must not view out.text, which the resize may move or cut.
  check_text_size(s.size());
  out.type = ValueType::Character;
  out.text.resize(s.size());
  const unsigned char* in = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char* to = reinterpret_cast<unsigned char*>(out.text.data());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The cast makes one comparison test both ends of the range. With from 'a', 'b' gives 1, so
    // flip is 32 and 98 becomes 66, 'B'; '[' (91) wraps to 250 and stays as it is.
    const unsigned char flip =
        static_cast<unsigned char>((static_cast<unsigned char>(in[i] - from) < 26u) << 5);
    to[i] = in[i] ^ flip;
  }
}

}  // namespace

void set_upper(std::string_view s, Cell& out) { change_case(s, out, 'a'); }
void set_lower(std::string_view s, Cell& out) { change_case(s, out, 'A'); }

void fn_upper(const Args& a, Cell& out) { set_upper(a.text(0), out); }
void fn_lower(const Args& a, Cell& out) { set_lower(a.text(0), out); }

void fn_rtrim(const Args& a, Cell& out) { out.set_text(rtrimmed(a.text(0))); }
void fn_ltrim(const Args& a, Cell& out) { out.set_text(ltrimmed(a.text(0))); }
void fn_alltrim(const Args& a, Cell& out) { out.set_text(ltrimmed(rtrimmed(a.text(0)))); }

void fn_space(const Args& a, Cell& out) {
  const long long n = std::max(0LL, a.count(0));
  // Checked before the assign, so a huge count faults instead of asking for the memory.
  check_text_size(static_cast<std::size_t>(n));
  out.type = ValueType::Character;
  out.text.assign(static_cast<std::size_t>(n), ' ');
}

void fn_replicate(const Args& a, Cell& out) {
  const std::string_view s = a.text(0);
  const long long n = std::max(0LL, a.count(1));
  if (s.empty() || n == 0) return out.set_text({});
  // Dividing avoids a product that could overflow. For a text of 10 bytes the quotient is 6553:
  // that many copies make 65530 bytes, and one more faults. The size passed on is one that always
  // throws.
  if (static_cast<unsigned long long>(n) > kMaxText / s.size()) check_text_size(kMaxText + 1);
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (long long i = 0; i < n; ++i) r.append(s);
  out.set_text(r);
}

void fn_padl(const Args& a, Cell& out) { pad(a, out, 0); }
void fn_padr(const Args& a, Cell& out) { pad(a, out, 1); }
void fn_padc(const Args& a, Cell& out) { pad(a, out, 2); }

void fn_len(const Args& a, Cell& out) { out.set_integer(static_cast<double>(a.text(0).size())); }

void fn_chr(const Args& a, Cell& out) {
  // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 255,
  // and 321 becomes 65.
  const char c = static_cast<char>(((a.count(0) % 256) + 256) % 256);
  // The length is given, so CHR(0) yields a text of one zero byte and not an empty one.
  out.set_text(std::string_view(&c, 1));
}

void fn_asc(const Args& a, Cell& out) { out.set_integer(first(a)); }
void fn_isalpha(const Args& a, Cell& out) {
  out.set_logical(is_lower(first(a)) || is_upper(first(a)));
}
void fn_isdigit(const Args& a, Cell& out) { out.set_logical(first(a) >= '0' && first(a) <= '9'); }
void fn_isupper(const Args& a, Cell& out) { out.set_logical(is_upper(first(a))); }
void fn_islower(const Args& a, Cell& out) { out.set_logical(is_lower(first(a))); }

void fn_empty(const Args& a, Cell& out) {
  const Cell& v = a.any(0);
  // Stays true for an undefined value. all_of is true on an empty range, so a text without bytes
  // is empty as well.
  bool empty = true;
  switch (v.type) {
    case ValueType::Character:
    case ValueType::Memo: empty = std::all_of(v.text.begin(), v.text.end(), is_blank); break;
    case ValueType::Numeric: empty = v.number == 0; break;
    case ValueType::Date: empty = v.date.empty(); break;
    case ValueType::Logical: empty = !v.logical; break;
    case ValueType::Undefined: break;
  }
  out.set_logical(empty);
}

// TYPE never fails: a text that cannot be compiled or evaluated, or an argument that is no
// text at all, is "U".
void fn_type(const Args& a, Cell& out) {
  char t = 'U';
  if (a.present(0) && a.any(0).is_text()) {
    const Frame& f = a.frame();
    // The argument has already been evaluated; its text is now taken as an expression of its own,
    // against the data, variables and functions of the calling frame.
    t = type_of(a.text(0), *f.data, f.variables, f.functions);
  }
  out.set_text(std::string_view(&t, 1));
}

}  // namespace qv
