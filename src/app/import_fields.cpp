// import_fields.cpp: structure text, structure worked out from values, values of CSV text.
#include "import_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "csv_reader.h"
#include "date.h"
#include "fault.h"
#include "number_format.h"

namespace qv {
namespace {

// The significant digits any decimal number of at most this many has after a trip through a
// double and back.
constexpr std::size_t kExactDigits = 15;

// Only blanks and tabs go, and the result is a view into the caller's text, so it lasts no longer
// than that text does.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for the negative values a
  // plain char can hold for bytes from 0x80 up.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A number as written: sign, integer digits, fraction digits (no exponent, no separators).
struct NumberText {
  bool negative = false;
  std::string_view integer;  // without leading zeros; "" for zero
  std::string_view fraction;  // without trailing zeros
  bool leading_zero = false;  // "007": a code rather than a number
};

// Splits at the first point, checks the digits, then strips the zeros that carry no value.
// "-007.50" gives negative, integer "7", fraction "5" and leading_zero. Both parts are views into
// `s`, so the text must outlive the result.
std::optional<NumberText> number_text(std::string_view s) {
  NumberText n;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    n.negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  // Without the test for npos, npos + 1 would wrap to 0 and a number with no point would have its
  // integer digits taken as its fraction as well.
  std::string_view part = point == std::string_view::npos ? "" : s.substr(point + 1);
  // Refuses "", "-" and "." but lets "5." and ".5" through, since one side of the point is enough.
  if (whole.empty() && part.empty()) return std::nullopt;
  for (char c : whole)
    if (c < '0' || c > '9') return std::nullopt;
  for (char c : part)
    if (c < '0' || c > '9') return std::nullopt;
  // Has to be read before the zeros are stripped below. A lone zero, as in "0" or "0.5", does not
  // count.
  n.leading_zero = whole.size() > 1 && whole[0] == '0';
  while (!whole.empty() && whole[0] == '0') whole.remove_prefix(1);
  while (!part.empty() && part.back() == '0') part.remove_suffix(1);
  n.integer = whole;
  n.fraction = part;
  if (n.integer.empty() && n.fraction.empty()) n.negative = false;  // -0 is 0
  return n;
}

// The field text of a number, right-aligned in `width` with `decimals` places; "" when it
// does not fit.
std::string field_text(const NumberText& n, int width, int decimals) {
  // The fraction has lost its trailing zeros, so 1.50 still fits one decimal place while 1.25 is
  // refused rather than rounded. This check also keeps the padding count at the end from going
  // below zero.
  if (static_cast<int>(n.fraction.size()) > decimals) return "";
  // An empty integer part is written as "0", so it takes one digit. For -12.5 in width 8 with 2
  // decimals the size is 1 + 2 + 3 = 6, giving two blanks and then "-12.50".
  const std::size_t digits = std::max<std::size_t>(n.integer.size(), 1);
  const std::size_t size =
      (n.negative ? 1 : 0) + digits + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  if (size > static_cast<std::size_t>(width)) return "";
  std::string t(static_cast<std::size_t>(width) - size, ' ');
  if (n.negative) t += '-';
  if (n.integer.empty())
    t += '0';
  else
    t += n.integer;
  if (decimals > 0) {
    t += '.';
    t += n.fraction;
    t.append(static_cast<std::size_t>(decimals) - n.fraction.size(), '0');
  }
  return t;
}

// The value of a number's field text (blanks first, then digits a double holds exactly):
// read without going through the general number parser.
double value_of_field_text(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double v = 0;
  // from_chars skips no blanks, hence the loop above, and takes a '-' but no '+', which field_text
  // does not write. It ignores the locale, so the point is read as a point everywhere.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Takes T, Y, F or N in either case, bare or between points as in ".T."; whatever else comes in
// gives no value.
std::optional<bool> logical_of(std::string_view s) {
  if (s.size() == 3 && s[0] == '.' && s[2] == '.') s = s.substr(1, 1);
  if (s.size() != 1) return std::nullopt;
  switch (std::toupper(static_cast<unsigned char>(s[0]))) {
    case 'T':
    case 'Y': return true;
    case 'F':
    case 'N': return false;
  }
  return std::nullopt;
}

// Narrower than logical_of: Y and N do not count here, so a column of them is not guessed to be
// logical, though import_value accepts them for an L field.
bool true_or_false(std::string_view s) {
  if (s.size() == 3 && s[0] == '.' && s[2] == '.') s = s.substr(1, 1);
  return s.size() == 1 && (std::toupper(static_cast<unsigned char>(s[0])) == 'T' ||
                           std::toupper(static_cast<unsigned char>(s[0])) == 'F');
}

// YYYY-MM-DD, or YYYYMMDD when `compact` is allowed; the empty Date when it is neither.
Date date_of(std::string_view s, bool compact) {
  const auto digits = [](std::string_view d) {
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // Both forms are brought to the same eight characters: "2024-03-09" becomes "20240309". There is
  // no terminating NUL, so the view below takes its length from the array.
  char ymd[8];
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    s.copy(ymd, 4, 0);
    s.copy(ymd + 4, 2, 5);
    s.copy(ymd + 6, 2, 8);
  } else if (compact && s.size() == 8) {
    s.copy(ymd, 8);
  } else {
    return Date();
  }
  const std::string_view text(ymd, sizeof ymd);
  if (!digits(text)) return Date();
  return Date::from_dbf(text);
}

// The whole text must be a number: "12x", "" and a value too large for an int all give -1. A
// negative number comes back as it is, so callers test for a range and not just for -1.
int number_of(std::string_view s) {
  int v = -1;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : -1;
}

// Reads one piece such as "qty n(10,2)": the name ends at the first blank or tab, the rest is
// upper-cased and split at the parenthesis into type "N" and size "10,2", giving width 10 and 2
// decimals.
FieldInfo parse_one_field(std::string_view part) {
  part = trim(part);
  const std::size_t gap = part.find_first_of(" \t");
  if (gap == std::string_view::npos)
    throw Fault("\"" + std::string(part) + "\": a field needs a name and a type");
  FieldInfo f;
  const auto name = field_name_of(part.substr(0, gap));
  if (!name) throw Fault("\"" + std::string(part.substr(0, gap)) + "\" is not a field name");
  f.name = *name;
  std::string type = upper(trim(part.substr(gap)));
  std::string size;
  if (const std::size_t open = type.find('('); open != std::string::npos) {
    if (type.back() != ')') throw Fault("\"" + std::string(part) + "\": no closing parenthesis");
    size = type.substr(open + 1, type.size() - open - 2);
    type = std::string(trim(type.substr(0, open)));
  }
  if (type.size() != 1 || std::string_view("CNDLM").find(type[0]) == std::string_view::npos)
    throw Fault("\"" + std::string(part) + "\": the type is one of C N D L M");
  f.type = type[0];
  const std::size_t comma = size.find(',');
  // With no comma, npos makes substr take the whole size. A missing width becomes -1 and is
  // refused below for C and N.
  const int width = size.empty() ? -1 : number_of(trim(std::string_view(size).substr(0, comma)));
  const int decimals =
      comma == std::string::npos ? 0 : number_of(trim(std::string_view(size).substr(comma + 1)));
  // The widths the types D, L and M always have; 0 means that the type needs a width from the
  // text.
  const int fixed = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : 0;
  if (fixed > 0) {
    if (!size.empty())
      throw Fault("\"" + std::string(part) + "\": a " + type + " field has no width");
    f.width = fixed;
    return f;
  }
  // "N(10,)" is refused too, since the empty text after its comma reads as -1 decimals.
  if (width < 1 || decimals < 0 || (f.type == 'C' && comma != std::string::npos))
    throw Fault(
        "\"" + std::string(part) + "\": " +
        (f.type == 'C' ? "a C field needs a width: C(20)" : "an N field needs a width: N(10,2)"));
  f.width = width;
  f.decimals = decimals;
  return f;
}

}  // namespace

// A field name has 1 to 10 characters, a letter first, then letters, digits or '_'. It is returned
// in upper case, which is what lets later comparisons for duplicates be exact.
std::optional<std::string> field_name_of(std::string_view heading) {
  if (heading.empty() || heading.size() > 10 ||
      !std::isalpha(static_cast<unsigned char>(heading[0])))
    return std::nullopt;
  for (char c : heading)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
  return upper(heading);
}

namespace {

// A heading that is not a field name, made into one (not yet unique).
std::string made_field_name(std::string_view heading, std::size_t column) {
  // "2nd price" becomes "2ND_PRICE", then "F2ND_PRICE" since a name must start with a letter. The
  // cut to 10 characters comes last so that the added F is counted.
  std::string name;
  for (const char c : trim(heading)) {
    const auto u = static_cast<unsigned char>(c);
    if ((u & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character: one '_' for it
    name += std::isalnum(u) && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
  }
  if (name.empty()) return "F" + std::to_string(column);
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) name.insert(0, 1, 'F');
  return name.substr(0, 10);
}

bool taken(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

// Works in two passes: headings that are field names already claim them first, then the others get
// made names that avoid those. With "Unit price" before "UNIT_PRICE", the second keeps its name
// and the first becomes "UNIT_PRIC2". Messages are appended to `renamed`, which is not cleared.
std::vector<std::string> field_names_of_headings(const std::vector<std::string>& headings,
                                                 std::vector<std::string>& renamed) {
  std::vector<std::string> names(headings.size());
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const auto name = field_name_of(headings[i]);
    if (!name) continue;
    // Two proper names that are equal, whatever their case, are an error; only made names are
    // numbered apart.
    if (taken(names, *name)) throw Fault(csv_place(1, i + 1) + ": the column " + *name + " twice");
    names[i] = *name;
  }
  for (std::size_t i = 0; i < headings.size(); ++i) {
    // An empty entry marks a column the first pass left unnamed.
    if (!names[i].empty()) continue;
    const std::string made = made_field_name(headings[i], i + 1);
    std::string name = made;
    for (int n = 2; taken(names, name); ++n) {
      const std::string number = std::to_string(n);
      // Each try starts again from `made`, so the numbers do not pile up, and enough of its end is
      // cut to keep the name within 10 characters.
      name = made.substr(0, 10 - number.size()) + number;
    }
    names[i] = name;
    renamed.push_back(csv_place(1, i + 1) + ": \"" + headings[i] + "\" is the field " + name);
  }
  return names;
}

// Accepts the compact form as well, unlike FieldGuess::see, where a column of values like 20240309
// stays a number.
Date date_of_text(std::string_view text) { return date_of(text, true); }

// Writes the notation parse_one_field reads, such as "C(20)", "N(10,2)" or "N(5)" when there are
// no decimals.
std::string type_text(const FieldInfo& f) {
  std::string t(1, f.type);
  if (f.type == 'C') t += "(" + std::to_string(f.width) + ")";
  if (f.type == 'N')
    t += "(" + std::to_string(f.width) +
         (f.decimals > 0 ? "," + std::to_string(f.decimals) : std::string()) + ")";
  return t;
}

// Splits at commas outside parentheses, so the one in "N(10,2)" stays with its field. Blank pieces
// are skipped, which allows a comma at the end.
std::vector<FieldInfo> parse_field_list(std::string_view text) {
  std::vector<FieldInfo> fields;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The loop runs one step past the end and sees a comma there, so the last field is ended like
    // those before it.
    const char c = i < text.size() ? text[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != ',' || depth > 0) continue;
    if (!trim(text.substr(start, i - start)).empty())
      fields.push_back(parse_one_field(text.substr(start, i - start)));
    start = i + 1;
  }
  if (fields.empty()) throw Fault("no fields");
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (fields[i].name == fields[j].name) throw Fault("the field " + fields[i].name + " twice");
  return fields;
}

// Each value can only rule types out; once a flag is false it stays false. A blank value rules out
// nothing but still counts in longest_, which is measured before trimming.
void FieldGuess::see(std::string_view value) {
  longest_ = std::max(longest_, value.size());
  const std::string_view v = trim(value);
  if (v.empty()) return;
  logical_ = logical_ && true_or_false(v);
  date_ = date_ && !date_of(v, false).empty();
  if (!number_) return;
  const auto n = number_text(v);
  // A code like "007" would lose its zeros as a number, and more than 15 digits might not survive
  // a double, so either one ends the column's chance of being numeric.
  if (!n || n->leading_zero || n->integer.size() + n->fraction.size() > 15) {
    number_ = false;
    return;
  }
  // The sign is counted with the integer digits. "-5" needs 2 and "123.45" needs 3 with 2
  // decimals, so field() makes the width 3 + 2 + 1 = 6.
  integer_digits_ =
      std::max(integer_digits_, static_cast<int>(std::max<std::size_t>(1, n->integer.size())) +
                                    (n->negative ? 1 : 0));
  decimals_ = std::max(decimals_, static_cast<int>(n->fraction.size()));
}

FieldInfo FieldGuess::field(const std::string& name) const {
  FieldInfo f;
  f.name = name;
  const bool seen = longest_ > 0;
  const int number_width = integer_digits_ + (decimals_ > 0 ? decimals_ + 1 : 0);
  if (seen && logical_) {
    f.type = 'L';
    f.width = 1;
  } else if (seen && date_) {
    f.type = 'D';
    // The widest integer part and the longest fraction may come from different values, so the
    // joint width can pass 19 though each value has at most 15 digits; the column is then kept as
    // text.
    f.width = 8;
  } else if (seen && number_ && number_width <= 19) {
    f.type = 'N';
    f.width = number_width;
    f.decimals = decimals_;
  } else if (longest_ > 254) {
    f.type = 'M';
    f.width = 10;
  } else {
    // The type stays as FieldInfo sets it, and a column with no text at all still gets width 1.
    f.width = static_cast<int>(std::max<std::size_t>(1, longest_));
  }
  return f;
}

// Returns "" on success, otherwise the message for the user, with `out` and `field_bytes` left
// cleared. When `field_bytes` is given, C, D and L values go there alone, numbers go to both, and
// a memo goes to `out` only. Blank text succeeds and leaves both empty.
std::string import_value(const FieldInfo& f, std::string_view text, Value& out,
                         std::string* field_bytes) {
  out = Value();
  if (field_bytes) field_bytes->clear();
  const auto does_not_fit = [&] {
    return "\"" + std::string(text) + "\" does not fit " + type_text(f);
  };
  // A NUL reads back as the end of the text in other programs: it is never stored.
  if (f.type == 'M' || f.type == 'C')
    if (const std::size_t at = text.find('\0'); at != std::string_view::npos)
      return "the byte 0x00 (at byte " + std::to_string(at + 1) + ") cannot be stored";
  if (f.type == 'M') {
    // A memo's text ends at its first 0x1A: one inside would cut it short.
    if (const std::size_t at = text.find('\x1A'); at != std::string_view::npos)
      return "the byte 0x1A (at byte " + std::to_string(at + 1) +
             ") cannot be stored in a memo (it ends the memo)";
    if (!text.empty()) out = Value::memo(std::string(text));
    return "";
  }
  if (f.type == 'C') {
    std::string_view v = text;
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    // Blanks at the end are dropped before measuring, so "abc  " fits C(3); blanks in front are
    // kept and counted.
    if (v.size() > static_cast<std::size_t>(f.width)) return does_not_fit();
    if (field_bytes)
      field_bytes->assign(v);
    else if (!v.empty())
      out = Value::character(std::string(v));
    return "";
  }
  const std::string_view v = trim(text);
  if (v.empty()) return "";
  if (f.type == 'L') {
    // "?" is taken as a logical value not filled in, the same as blank text.
    if (v == "?") return "";
    const auto b = logical_of(v);
    if (!b) return "\"" + std::string(text) + "\" is not a logical value (T or F)";
    if (field_bytes)
      field_bytes->assign(1, *b ? 'T' : 'F');
    else
      out = Value::logical(*b);
    return "";
  }
  if (f.type == 'D') {
    const Date d = date_of_text(v);
    if (d.empty()) return "\"" + std::string(text) + "\" is not a date (YYYY-MM-DD)";
    if (field_bytes)
      *field_bytes = d.to_dbf();
    else
      out = Value::date(d);
    return "";
  }
  const auto n = number_text(v);
  if (!n) return "\"" + std::string(text) + "\" is not a number";
  std::string want = field_text(*n, f.width, f.decimals);
  // A number that fits has at least one digit, so empty text can only mean that it does not fit.
  if (want.empty()) return does_not_fit();
  // Up to 15 digits a double holds exactly, and gives back as they were; more may be stored
  // changed.
  double value = 0;
  // Counts the field's decimals rather than the fraction's own digits, because `want` is padded to
  // them: 12345678901234 in an N(19,2) field counts as 16 and takes the checked way below.
  if (n->integer.size() + static_cast<std::size_t>(std::max(f.decimals, 0)) <= kExactDigits) {
    value = value_of_field_text(want);
  } else {
    value = parse_number(want).value;
    // Writes the double back as field text and compares. A difference means that digits were lost,
    // and the value is refused instead of being stored changed.
    if (fit_number(value, f.width, f.decimals).value_or("") != want)
      return "\"" + std::string(text) + "\" has more digits than " + type_text(f) +
             " keeps exactly";
  }
  out = Value::number(value, f.width, f.decimals);
  if (field_bytes) *field_bytes = std::move(want);
  return "";
}

}  // namespace qv
